#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Misc/DateTime.h"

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
 * Copies Source beside Target first and renames the copy over Target, replacing it even when read-only,
 * so a failed copy leaves Target as it was. The folder of Target must exist. Attributes and times are not copied.
 */
CORVANEEDITOR_TESTING_API bool CopyFileOverTarget(const FString& SourcePath, const FString& TargetPath);

/**
 * Copies a cache that lies outside the project into the project's cache folder, so the cook stores a
 * relative path, and gives the path to cook. A cache inside the project, a missing source and an
 * existing copy that is kept are cooked where they lie (true, OutCookPath the source). False with a
 * one-line OutError only when the copy was needed and failed; an earlier copy survives a failed one.
 * Game thread (it may ask the user).
 */
CORVANEEDITOR_TESTING_API bool CopyAlembicCacheIntoProject(const FString& SourcePath, FString& OutCookPath, FString& OutError);
