#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct CORE_API FPlatformMisc
{
	/**
	 * The platform's start-up, before the engine's: a write past the process's file-size limit fails
	 * with EFBIG instead of ending the process, and SIGINT, SIGTERM or SIGHUP first delete the
	 * temporaries the process is writing (HAL/TemporaryFiles.h), then end it as they would have.
	 * A signal the process was started ignoring stays ignored. Game thread, once.
	 */
	static void PlatformInit();

	/** The calling thread's last system error code (errno). */
	static uint32 GetLastError();
	/** The system's text for Error, or for GetLastError() when Error is 0, in OutBuffer of BufferCount characters; returns OutBuffer. */
	static const TCHAR* GetSystemErrorMessage(TCHAR* OutBuffer, int32 BufferCount, int32 Error);

	/** Makes FPaths::ProjectDir return InOverrideDir (with a trailing '/' added when missing). */
	static void SetOverrideProjectDir(const FString& InOverrideDir);

	/** The host's start-up call: the calling thread becomes the game thread. */
	static void SetGameThread();

	/** The value of an environment variable, or empty when unset. */
	static FString GetEnvironmentVariable(const TCHAR* VariableName);

	static int32 NumberOfCores();
	static int32 NumberOfCoresIncludingHyperthreads();
};
