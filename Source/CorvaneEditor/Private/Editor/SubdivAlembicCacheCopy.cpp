/*
 * Brings an Alembic cache that lies outside the project into the project, so the cook can use the
 * local copy. PlanAlembicCacheCopy compares the sizes and times of the source and the existing
 * target, and a conflict asks the user through the conflict dialog. The file is written under a
 * fresh sibling name and then moved over the target, so a failure leaves the target as it was.
 * When the caller asks for it, the earlier target is set aside and an FPendingAlembicCacheCopy is
 * returned. Committing that object deletes the set-aside file, while reverting it, or destroying
 * it without a commit, restores that file or removes the copy and the folders made for it.
 */
#include "Editor/SubdivAlembicCacheCopy.h"

#include "Editor/SubdivAlembicConflictDialog.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "SubdivAlembicPath.h"

namespace
{
	/** A name beside Path that no file has yet, so clean-up never deletes a file it did not make. */
	FString MakeFreshSiblingPath(const FString& Path, const TCHAR* Extension)
	{
		// The file name gets a unique part inserted after "<name>." and before the extension, and
		// the result stays in the target's folder. The final move is then a rename within one
		// directory.
		return FPaths::CreateTempFilename(*FPaths::GetPath(Path), *(FPaths::GetCleanFilename(Path) + TEXT(".")), Extension);
	}

	/** The folders MakeDirectory would create for Dir, deepest first. */
	TArray<FString> FindMissingDirectories(const FString& Dir)
	{
		TArray<FString> Missing;
		IFileManager& FileManager = IFileManager::Get();
		// The loop walks up through the parents until it reaches a folder that exists or an empty
		// path. For example, for "A/B/C" where only "A" exists, the result is ["A/B/C", "A/B"], so
		// deleting in order removes children before their parents.
		for (FString Current = Dir; !Current.IsEmpty() && !FileManager.DirectoryExists(*Current); Current = FPaths::GetPath(Current))
		{
			Missing.Add(Current);
		}
		return Missing;
	}
} // namespace

bool CopyFileOverTarget(const FString& SourcePath, const FString& TargetPath, FString* OutReplacedPath)
{
	IFileManager& FileManager = IFileManager::Get();
	if (OutReplacedPath)
	{
		OutReplacedPath->Reset();
	}
	const FString TempPath = MakeFreshSiblingPath(TargetPath, TEXT(".copying"));
	// The target is not touched until this copy is complete, and a partial temp file is deleted.
	if (FileManager.Copy(*TempPath, *SourcePath, true, true, false, nullptr, FILEREAD_None, FILEWRITE_None) != COPY_OK)
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	FString ReplacedPath;
	// The old target is set aside only when the caller wants to be able to undo. Otherwise the
	// replacing move below simply overwrites it.
	if (OutReplacedPath && FileManager.FileExists(*TargetPath))
	{
		ReplacedPath = MakeFreshSiblingPath(TargetPath, TEXT(".replaced"));
		if (!FileManager.Move(*ReplacedPath, *TargetPath, false, true, false, true))
		{
			FileManager.Delete(*TempPath, false, true, true);
			return false;
		}
	}
	if (!FileManager.Move(*TargetPath, *TempPath, true, true, false, true))
	{
		if (!ReplacedPath.IsEmpty())
		{
			// After a failed final move, the set-aside file is moved back to the target, so the
			// target keeps its earlier content.
			FileManager.Move(*TargetPath, *ReplacedPath, false, true, false, true);
		}
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	if (OutReplacedPath)
	{
		*OutReplacedPath = ReplacedPath;
	}
	return true;
}

FPendingAlembicCacheCopy::FPendingAlembicCacheCopy(const FString& InTargetPath, const FString& InReplacedPath, const TArray<FString>& InCreatedDirs)
	: TargetPath(InTargetPath)
	, ReplacedPath(InReplacedPath)
	, CreatedDirs(InCreatedDirs)
{
}

FPendingAlembicCacheCopy::~FPendingAlembicCacheCopy()
{
	// A pending copy that is neither committed nor reverted is undone when it is destroyed.
	if (!bSettled)
	{
		Revert();
	}
}

void FPendingAlembicCacheCopy::Commit()
{
	if (bSettled)
	{
		return;
	}
	// Marking the copy settled first makes a later Commit, Revert or destruction do nothing.
	bSettled = true;
	if (!ReplacedPath.IsEmpty())
	{
		IFileManager::Get().Delete(*ReplacedPath, false, true, true);
	}
}

bool FPendingAlembicCacheCopy::Revert()
{
	if (bSettled)
	{
		return true;
	}
	bSettled = true;
	IFileManager& FileManager = IFileManager::Get();
	// An empty ReplacedPath means the target was free, so undoing the copy deletes the copy itself
	// and then the folders made for it.
	if (ReplacedPath.IsEmpty())
	{
		FileManager.Delete(*TargetPath, false, true, true);
		// Only folders left empty go: another cache may have arrived in one meanwhile.
		for (const FString& Dir : CreatedDirs)
		{
			FileManager.DeleteDirectory(*Dir, false, false);
		}
		return true;
	}
	// The set-aside file replaces the copy at the target. On failure it stays under its set-aside
	// name, and Revert reports false.
	if (!FileManager.Move(*TargetPath, *ReplacedPath, true, true, false, true))
	{
		UE_LOG(LogTemp, Error, TEXT("Corvane: could not put the earlier Alembic cache back at %s; it is kept as %s"), *TargetPath, *ReplacedPath);
		return false;
	}
	UE_LOG(LogTemp, Log, TEXT("Corvane: put the earlier Alembic cache back at %s"), *TargetPath);
	return true;
}

EAlembicCopyPlan PlanAlembicCacheCopy(bool bTargetExists, int64 SourceSize, const FDateTime& SourceTime, int64 TargetSize, const FDateTime& TargetTime)
{
	if (!bTargetExists)
	{
		return EAlembicCopyPlan::Copy;
	}
	// Both size and time must match. For example, the same size with a different time gives
	// Conflict.
	return SourceSize == TargetSize && SourceTime == TargetTime ? EAlembicCopyPlan::Skip : EAlembicCopyPlan::Conflict;
}

bool CopyAlembicCacheIntoProject(const FString& SourcePath, FString& OutCookPath, FString& OutError, TUniquePtr<FPendingAlembicCacheCopy>* OutPendingCopy)
{
	check(IsInGameThread());
	// The source is the default cook path, so every early true return cooks the file where it
	// lies.
	OutCookPath = SourcePath;
	OutError.Reset();
	if (OutPendingCopy)
	{
		OutPendingCopy->Reset();
	}
	const FString TargetPath = SubdivAlembicPath::MakeProjectLocalCopyTarget(SourcePath);
	// When MakeProjectLocalCopyTarget gives no target, no copy is made.
	if (TargetPath.IsEmpty())
	{
		return true;
	}

	IFileManager& FileManager = IFileManager::Get();
	// A missing source is reported by the cook that opens it.
	if (!FileManager.FileExists(*SourcePath) || FileManager.DirectoryExists(*SourcePath))
	{
		return true;
	}
	const int64 SourceSize = FileManager.FileSize(*SourcePath);
	const FDateTime SourceTime = FileManager.GetTimeStamp(*SourcePath);

	const bool bTargetExists = FileManager.FileExists(*TargetPath);
	// The placeholders -1 and MinValue are never compared, because a missing target always plans
	// Copy.
	const int64 TargetSize = bTargetExists ? FileManager.FileSize(*TargetPath) : -1;
	const FDateTime TargetTime = bTargetExists ? FileManager.GetTimeStamp(*TargetPath) : FDateTime::MinValue();
	const EAlembicCopyPlan Plan = PlanAlembicCacheCopy(bTargetExists, SourceSize, SourceTime, TargetSize, TargetTime);
	if (Plan == EAlembicCopyPlan::Skip)
	{
		OutCookPath = TargetPath;
		return true;
	}
	if (Plan == EAlembicCopyPlan::Conflict)
	{
		const EAlembicConflictAnswer Answer = ShowAlembicConflictDialog(
			FPaths::GetCleanFilename(TargetPath), SourcePath, TargetPath, SourceSize, TargetSize, SourceTime, TargetTime);
		// Keep and KeepAll cook the source path. Replace and ReplaceAll fall through to the copy.
		// The dialog also answers Keep when no prompt can be shown.
		if (Answer == EAlembicConflictAnswer::Keep || Answer == EAlembicConflictAnswer::KeepAll)
		{
			UE_LOG(LogTemp, Warning,
				TEXT("Corvane: kept the existing '%s' -- cooking the originally chosen '%s' instead, so its path stays absolute and Migrate will NOT carry the cache"),
				*TargetPath, *SourcePath);
			return true;
		}
	}

	const FString TargetDir = FPaths::GetPath(TargetPath);
	// The missing folders are recorded before MakeDirectory creates them, so that only those
	// folders are removed after a failed copy or a revert.
	const TArray<FString> CreatedDirs = FindMissingDirectories(TargetDir);
	if (!FileManager.MakeDirectory(*TargetDir, true))
	{
		OutError = FString::Printf(TEXT("could not create %s"), *TargetDir);
		return false;
	}
	FString ReplacedPath;
	// A set-aside name is requested only when a pending copy is wanted. Without one, the copy
	// replaces any earlier target for good.
	if (!CopyFileOverTarget(SourcePath, TargetPath, OutPendingCopy ? &ReplacedPath : nullptr))
	{
		for (const FString& Dir : CreatedDirs)
		{
			FileManager.DeleteDirectory(*Dir, false, false);
		}
		OutError = FString::Printf(TEXT("could not copy the cache to %s"), *TargetPath);
		return false;
	}
	// Equal size and time let the next cook of the same cache skip the copy.
	FileManager.SetTimeStamp(*TargetPath, SourceTime);
	UE_LOG(LogTemp, Log, TEXT("Corvane: copied the Alembic cache into the project: %s -> %s"), *SourcePath, *TargetPath);
	OutCookPath = TargetPath;
	if (OutPendingCopy)
	{
		*OutPendingCopy = MakeUnique<FPendingAlembicCacheCopy>(TargetPath, ReplacedPath, CreatedDirs);
	}
	return true;
}
