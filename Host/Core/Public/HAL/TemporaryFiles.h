#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

/**
 * Temporaries a process writes beside the files they will replace, "<final file>.<process id>-<n>.tmp",
 * and the table of those still being written. Once FPlatformMisc::PlatformInit has run, SIGINT, SIGTERM
 * and SIGHUP delete every file in the table before they end the process, so an interrupted save leaves
 * no temporary behind. A kill -9 still can; the next save beside it removes what a dead process left.
 * Any thread.
 */
namespace UE::FileManager
{
	/** A name for a temporary of FinalFilename that no other writer, thread or process, uses. */
	CORE_API FString MakeTemporaryFilename(const FString& FinalFilename);

	/**
	 * Adds Filename (a full path) to the table before it is created; false when the table is full, and
	 * a signal then leaves that file behind.
	 */
	CORE_API bool AddTemporaryInProgress(const FString& Filename);
	/** Takes Filename out of the table once it was renamed into place or deleted. */
	CORE_API void RemoveTemporaryInProgress(const FString& Filename);

	/**
	 * Writes Bytes to a new temporary of FinalFilename, in the table, flushed to the disk; its name, or
	 * empty with OutError ("cannot write <temporary>: <the system's reason>") and nothing left behind.
	 * The caller renames or deletes it, then takes it out of the table.
	 */
	CORE_API FString WriteTemporaryFile(const FString& FinalFilename, const TArray<uint8>& Bytes, FString& OutError);

	/**
	 * Writes Bytes to Filename whole or not at all: through a temporary renamed over it once on the
	 * disk. False with OutError giving the system's reason; Filename is then as it was.
	 */
	CORE_API bool WriteFileWhole(const FString& Filename, const TArray<uint8>& Bytes, FString& OutError);
}
