#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Misc/DateTime.h"
#include "Templates/UniquePtr.h"

/** What a copy of a cache into the project has to do about its target. */
enum class EAlembicCopyPlan : uint8
{
	/** No file at the target. */
	Copy = 0,
	/** The target has the source's size and modification time: an earlier copy of it. */
	Skip = 1,
	/** The target differs in size or in modification time. */
	Conflict = 2,
};

/** The plan for a target, from both files' sizes and times; Copy whenever the target does not exist. */
CORVANEEDITOR_TESTING_API EAlembicCopyPlan PlanAlembicCacheCopy(bool bTargetExists, int64 SourceSize, const FDateTime& SourceTime, int64 TargetSize, const FDateTime& TargetTime);

/**
 * Copies Source beside Target under a name no other file has, then renames the copy over Target,
 * replacing it even when read-only, so a failed copy leaves Target as it was. With OutReplacedPath,
 * a file at Target is first renamed aside to a fresh name given there (empty when Target was free),
 * for FPendingAlembicCacheCopy to put back. The folder of Target must exist. Attributes and times are not copied.
 */
CORVANEEDITOR_TESTING_API bool CopyFileOverTarget(const FString& SourcePath, const FString& TargetPath, FString* OutReplacedPath = nullptr);

/**
 * A cache copy into the project that a cook and its publish have not confirmed yet. The file it replaced
 * stays aside until Commit; Revert, or destruction without Commit, puts that file back, or removes the
 * copy and the folders made for it when Target was free. Game thread.
 */
class CORVANEEDITOR_TESTING_API FPendingAlembicCacheCopy
{
public:
	/** ReplacedPath is where the earlier file was set aside (empty: none); CreatedDirs the folders made for the copy, deepest first. */
	FPendingAlembicCacheCopy(const FString& InTargetPath, const FString& InReplacedPath, const TArray<FString>& InCreatedDirs);
	~FPendingAlembicCacheCopy();
	FPendingAlembicCacheCopy(const FPendingAlembicCacheCopy&) = delete;
	FPendingAlembicCacheCopy& operator=(const FPendingAlembicCacheCopy&) = delete;

	/** Keeps the copy and deletes the file it replaced. */
	void Commit();
	/** Undoes the copy; false when the earlier file could not be put back (it is then left where it was set aside, and logged). */
	bool Revert();

	const FString& GetTargetPath() const { return TargetPath; }

private:
	FString TargetPath;
	FString ReplacedPath;
	TArray<FString> CreatedDirs;
	bool bSettled = false;
};

/**
 * Copies a cache that lies outside the project into the project's cache folder, so the cook stores a
 * relative path, and gives the path to cook. A cache inside the project, a missing source and an
 * existing copy that is kept are cooked where they lie (true, OutCookPath the source). False with a
 * one-line OutError only when the copy was needed and failed; an earlier copy survives a failed one.
 * With OutPendingCopy, a copy that was written is handed over there unconfirmed (null when nothing was
 * written), so the caller can undo it when the cook or the publish fails; without it the copy is final.
 * Game thread (it may ask the user).
 */
CORVANEEDITOR_TESTING_API bool CopyAlembicCacheIntoProject(
	const FString& SourcePath, FString& OutCookPath, FString& OutError, TUniquePtr<FPendingAlembicCacheCopy>* OutPendingCopy = nullptr);
