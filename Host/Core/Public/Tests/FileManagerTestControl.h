#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Test control: makes file operations under a path fail as the system would fail them (tests run
 * as root, where permissions refuse nothing). A path is under the prefix when it is the prefix or
 * lies inside it, compared as full paths. Count is how many matching operations fail before the
 * switch turns itself off; a negative Count fails them until Reset. Skip, where offered, is how many
 * matching operations still succeed before the first failure. Nothing under Source/ includes it.
 */
struct CORE_API FFileManagerTestControl
{
	/** Opening a file for writing fails: writers are null, SaveArrayToFile returns false. */
	static void FailWritesUnder(const FString& PathPrefix, int32 Count = -1);
	static void FailWritesUnder(const FString& PathPrefix, int32 Count, int32 Skip);
	/**
	 * Files opened for writing under the prefix take at most MaxFileBytes bytes, as on a full disk: a
	 * write past the limit stores what fits and fails. Count and Skip count the files opened.
	 */
	static void LimitWrittenFilesUnder(const FString& PathPrefix, int64 MaxFileBytes, int32 Count = -1, int32 Skip = 0);
	/**
	 * Files opened for writing under the prefix fail a full flush, as a disk that reports a write
	 * error only once the data reaches it. Count and Skip count the files opened.
	 */
	static void FailFullFlushesUnder(const FString& PathPrefix, int32 Count = -1, int32 Skip = 0);
	/** Opening a file for reading fails: readers are null, LoadFileToArray returns false. */
	static void FailOpensForReadUnder(const FString& PathPrefix, int32 Count = -1);
	/** A move whose source or destination is under the prefix fails. */
	static void FailMovesUnder(const FString& PathPrefix, int32 Count = -1);
	static void FailMovesUnder(const FString& PathPrefix, int32 Count, int32 Skip);
	/** A copy whose source or destination is under the prefix fails (COPY_Fail). */
	static void FailCopiesUnder(const FString& PathPrefix, int32 Count = -1);
	/** Deleting a file under the prefix fails. */
	static void FailDeletesUnder(const FString& PathPrefix, int32 Count = -1);

	/** Creating a directory under the prefix fails, so MakeDirectory returns false. */
	static void FailMakeDirectoriesUnder(const FString& PathPrefix, int32 Count = -1);

	/** Turns every switch off. */
	static void Reset();

	/** Resets every switch when it goes out of scope, so a failing test leaves none behind. */
	struct FScopedReset
	{
		FScopedReset() = default;
		~FScopedReset() { Reset(); }
		FScopedReset(const FScopedReset&) = delete;
		FScopedReset& operator=(const FScopedReset&) = delete;
	};
};
