#include "Editor/SubdivAlembicCacheCopy.h"

#include "Editor/SubdivAlembicConflictDialog.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "SubdivAlembicPath.h"

bool CopyFileOverTarget(const FString& SourcePath, const FString& TargetPath)
{
	IFileManager& FileManager = IFileManager::Get();
	const FString TempPath = TargetPath + TEXT(".copying");
	const bool bCopied = FileManager.Copy(*TempPath, *SourcePath, true, true, false, nullptr, FILEREAD_None, FILEWRITE_None) == COPY_OK;
	if (!bCopied || !FileManager.Move(*TargetPath, *TempPath, true, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	return true;
}

EAlembicCopyPlan PlanAlembicCacheCopy(bool bTargetExists, int64 SourceSize, const FDateTime& SourceTime, int64 TargetSize, const FDateTime& TargetTime)
{
	if (!bTargetExists)
	{
		return EAlembicCopyPlan::Copy;
	}
	return SourceSize == TargetSize && SourceTime == TargetTime ? EAlembicCopyPlan::Skip : EAlembicCopyPlan::Conflict;
}

bool CopyAlembicCacheIntoProject(const FString& SourcePath, FString& OutCookPath, FString& OutError)
{
	check(IsInGameThread());
	OutCookPath = SourcePath;
	OutError.Reset();
	const FString TargetPath = SubdivAlembicPath::MakeProjectLocalCopyTarget(SourcePath);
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
		if (Answer == EAlembicConflictAnswer::Keep || Answer == EAlembicConflictAnswer::KeepAll)
		{
			UE_LOG(LogTemp, Warning,
				TEXT("Corvane: kept the existing '%s' -- cooking the originally chosen '%s' instead, so its path stays absolute and Migrate will NOT carry the cache"),
				*TargetPath, *SourcePath);
			return true;
		}
	}

	const FString TargetDir = FPaths::GetPath(TargetPath);
	if (!FileManager.MakeDirectory(*TargetDir, true))
	{
		OutError = FString::Printf(TEXT("could not create %s"), *TargetDir);
		return false;
	}
	if (!CopyFileOverTarget(SourcePath, TargetPath))
	{
		OutError = FString::Printf(TEXT("could not copy the cache to %s"), *TargetPath);
		return false;
	}
	// Equal size and time let the next cook of the same cache skip the copy.
	FileManager.SetTimeStamp(*TargetPath, SourceTime);
	UE_LOG(LogTemp, Log, TEXT("Corvane: copied the Alembic cache into the project: %s -> %s"), *SourcePath, *TargetPath);
	OutCookPath = TargetPath;
	return true;
}
