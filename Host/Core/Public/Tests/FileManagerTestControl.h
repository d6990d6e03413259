#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Test control: makes file operations under a path fail as the system would fail them (tests run
 * as root, where permissions refuse nothing). A path is under the prefix when it is the prefix or
 * lies inside it, compared as full paths. Count is how many matching operations fail before the
 * switch turns itself off; a negative Count fails them until Reset. Nothing under Source/ includes it.
 */
struct CORE_API FFileManagerTestControl
{
	/** Opening a file for writing fails: writers are null, SaveArrayToFile returns false. */
	static void FailWritesUnder(const FString& PathPrefix, int32 Count = -1);
	/** Opening a file for reading fails: readers are null, LoadFileToArray returns false. */
	static void FailOpensForReadUnder(const FString& PathPrefix, int32 Count = -1);
	/** A move whose source or destination is under the prefix fails. */
	static void FailMovesUnder(const FString& PathPrefix, int32 Count = -1);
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
