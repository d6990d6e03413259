#include "Tests/FileManagerTestControl.h"

#include "HAL/FileManagerTestControlPrivate.h"
#include "Misc/Paths.h"

#include <mutex>
#include <vector>

namespace
{
	using UE::FileManager::Private::EForcedFailure;

	struct FForcedFailure
	{
		EForcedFailure Operation;
		FString PathPrefix;
		int32 RemainingCount;
	};

	/** Guards Failures: file operations run on worker threads too. */
	std::mutex FailuresMutex;
	std::vector<FForcedFailure> Failures;

	void AddFailure(EForcedFailure Operation, const FString& PathPrefix, int32 Count)
	{
		if (Count == 0)
		{
			return;
		}
		std::lock_guard Lock(FailuresMutex);
		Failures.push_back({Operation, FPaths::ConvertRelativePathToFull(PathPrefix), Count});
	}
}

bool UE::FileManager::Private::ShouldForceFailure(EForcedFailure Operation, const TCHAR* Path)
{
	std::lock_guard Lock(FailuresMutex);
	if (Failures.empty() || !Path)
	{
		return false;
	}
	const FString FullPath = FPaths::ConvertRelativePathToFull(FString(Path));
	for (auto It = Failures.begin(); It != Failures.end(); ++It)
	{
		if (It->Operation == Operation && FPaths::IsUnderDirectory(FullPath, It->PathPrefix))
		{
			if (It->RemainingCount > 0 && --It->RemainingCount == 0)
			{
				Failures.erase(It);
			}
			return true;
		}
	}
	return false;
}

void FFileManagerTestControl::FailWritesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Write, PathPrefix, Count);
}

void FFileManagerTestControl::FailOpensForReadUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::OpenForRead, PathPrefix, Count);
}

void FFileManagerTestControl::FailMovesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Move, PathPrefix, Count);
}

void FFileManagerTestControl::FailCopiesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Copy, PathPrefix, Count);
}

void FFileManagerTestControl::FailDeletesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Delete, PathPrefix, Count);
}

void FFileManagerTestControl::FailMakeDirectoriesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::MakeDirectory, PathPrefix, Count);
}

void FFileManagerTestControl::Reset()
{
	std::lock_guard Lock(FailuresMutex);
	Failures.clear();
}
