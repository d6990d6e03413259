/*
 * Keeps a process-wide list of test switches that make chosen file operations fail under a path
 * prefix; the platform file layer consults it through ShouldForceFailure and GetForcedWriteLimit.
 * Each public setter adds one entry holding the operation, the absolute form of the prefix, how
 * many failures remain and how many matching operations pass first. A matching check uses up a
 * skip or a failure, and an entry is removed once its failures are used up, while Reset drops all
 * entries. Every access to the list holds one mutex.
 */
#include "Tests/FileManagerTestControl.h"

#include "HAL/FileManagerTestControlPrivate.h"
#include "Misc/AssertionMacros.h"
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
		// A positive value is the number of failures left. A negative one never reaches zero, so
		// the switch fails every matching operation until Reset.
		int32 RemainingCount;
		/** Matching operations that still succeed before the first failure. */
		int32 RemainingSkips = 0;
		// Byte cap handed to file handles by WriteLimit entries; -1 for the other kinds.
		int64 WriteLimit = -1;
	};

	/** Guards Failures: file operations run on worker threads too. */
	std::mutex FailuresMutex;
	std::vector<FForcedFailure> Failures;

	// A Count of 0 adds nothing. The prefix is made absolute here so it compares against the
	// absolute paths TakeFailure builds.
	void AddFailure(EForcedFailure Operation, const FString& PathPrefix, int32 Count, int32 Skip = 0, int64 WriteLimit = -1)
	{
		if (Count == 0)
		{
			return;
		}
		std::lock_guard Lock(FailuresMutex);
		Failures.push_back({Operation, FPaths::ConvertRelativePathToFull(PathPrefix), Count, Skip, WriteLimit});
	}

	/** Whether a switch makes this operation on either path fail now, counting it. FailuresMutex must be held. */
	bool TakeFailure(EForcedFailure Operation, const TCHAR* Path, const TCHAR* OtherPath, int64* OutWriteLimit = nullptr)
	{
		// An empty list, or null for both paths, means no switch applies.
		if (Failures.empty() || (!Path && !OtherPath))
		{
			return false;
		}
		const FString FullPath = Path ? FPaths::ConvertRelativePathToFull(FString(Path)) : FString();
		const FString OtherFullPath = OtherPath ? FPaths::ConvertRelativePathToFull(FString(OtherPath)) : FString();
		// Entries are checked in the order they were added, and only the first with the same
		// operation and a matching path acts, even when it merely uses up a skip. Example: Count 2
		// and Skip 1 let the first matching call through, fail the next two, then remove the
		// entry.
		for (auto It = Failures.begin(); It != Failures.end(); ++It)
		{
			const bool bMatches = (Path && FPaths::IsUnderDirectory(FullPath, It->PathPrefix)) || (OtherPath && FPaths::IsUnderDirectory(OtherFullPath, It->PathPrefix));
			if (It->Operation == Operation && bMatches)
			{
				if (It->RemainingSkips > 0)
				{
					--It->RemainingSkips;
					return false;
				}
				// The limit is reported only on a call that counts as a failure, not while skips
				// remain.
				if (OutWriteLimit)
				{
					*OutWriteLimit = It->WriteLimit;
				}
				if (It->RemainingCount > 0 && --It->RemainingCount == 0)
				{
					// Erasing invalidates It, which is why the function returns straight after
					// without touching the loop again.
					Failures.erase(It);
				}
				return true;
			}
		}
		return false;
	}
}

bool UE::FileManager::Private::ShouldForceFailure(EForcedFailure Operation, const TCHAR* Path, const TCHAR* OtherPath)
{
	std::lock_guard Lock(FailuresMutex);
	return TakeFailure(Operation, Path, OtherPath);
}

// Returns -1 when no WriteLimit switch applies or the switch is still skipping; otherwise it
// returns the switch's byte cap and uses up one of its counts.
int64 UE::FileManager::Private::GetForcedWriteLimit(const TCHAR* Path)
{
	std::lock_guard Lock(FailuresMutex);
	int64 Limit = -1;
	return TakeFailure(EForcedFailure::WriteLimit, Path, nullptr, &Limit) ? Limit : -1;
}

void FFileManagerTestControl::FailWritesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Write, PathPrefix, Count);
}

void FFileManagerTestControl::FailWritesUnder(const FString& PathPrefix, int32 Count, int32 Skip)
{
	AddFailure(EForcedFailure::Write, PathPrefix, Count, Skip);
}

// The cap must not be negative, because a negative size is what the file handle reads as
// unlimited.
void FFileManagerTestControl::LimitWrittenFilesUnder(const FString& PathPrefix, int64 MaxFileBytes, int32 Count, int32 Skip)
{
	check(MaxFileBytes >= 0);
	AddFailure(EForcedFailure::WriteLimit, PathPrefix, Count, Skip, MaxFileBytes);
}

void FFileManagerTestControl::FailFullFlushesUnder(const FString& PathPrefix, int32 Count, int32 Skip)
{
	AddFailure(EForcedFailure::FullFlush, PathPrefix, Count, Skip);
}

void FFileManagerTestControl::FailOpensForReadUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::OpenForRead, PathPrefix, Count);
}

void FFileManagerTestControl::FailMovesUnder(const FString& PathPrefix, int32 Count)
{
	AddFailure(EForcedFailure::Move, PathPrefix, Count);
}

void FFileManagerTestControl::FailMovesUnder(const FString& PathPrefix, int32 Count, int32 Skip)
{
	AddFailure(EForcedFailure::Move, PathPrefix, Count, Skip);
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

// Drops every switch at once, including those with counts still left.
void FFileManagerTestControl::Reset()
{
	std::lock_guard Lock(FailuresMutex);
	Failures.clear();
}
