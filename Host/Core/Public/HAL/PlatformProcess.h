#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct CORE_API FPlatformProcess
{
	/** The directory of the running executable with a trailing '/', unless a test or host set another. */
	static const TCHAR* BaseDir();

	/** Blocks the calling thread for at least Seconds. */
	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds) { Sleep(Seconds); }

	/** Loads a shared library; null on failure, with the loader's reason logged. The caller frees it with FreeDllHandle. */
	static void* GetDllHandle(const TCHAR* Filename);
	static void FreeDllHandle(void* DllHandle);
	static void* GetDllExport(void* DllHandle, const TCHAR* ProcName);

	/** The reason the last GetDllHandle on this thread failed. */
	static FString GetLastDllError();

	static uint32 GetCurrentProcessId();
	/** Whether a process with this id exists now (it may belong to another user). */
	static bool IsApplicationRunning(uint32 ProcessId);

	/** The name of the running executable, without its directory. */
	static const TCHAR* ExecutableName(bool bRemoveExtension = true);
};
