/*
 * Holds process-wide flags and the thread identities behind IsInGameThread and the
 * rendering-thread checks, plus small platform queries. Each thread caches its gettid value on
 * first use.
 */
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTLS.h"

#include <atomic>
#include <thread>
#include <unistd.h>

bool GIsEditor = false;
bool GIsRunning = false;
bool GIsAutomationTesting = false;
bool GIsRunningUnattendedScript = false;
uint64 GFrameCounter = 0;
bool PRIVATE_GIsRunningCommandlet = false;

// Core is loaded by the process's main thread before any other code runs, so its static initialisation
// names the game thread until the host says otherwise.
uint32 GGameThreadId = FPlatformTLS::GetCurrentThreadId();
uint32 GRenderThreadId = 0;

uint32 FPlatformTLS::GetCurrentThreadId()
{
	static thread_local const uint32 ThreadId = static_cast<uint32>(gettid());
	return ThreadId;
}

bool IsInGameThread()
{
	return FPlatformTLS::GetCurrentThreadId() == GGameThreadId;
}

bool IsInRenderingThread()
{
	// With no render thread registered (id 0), this falls back to the game thread, which
	// IsInActualRenderingThread does not do.
	return GRenderThreadId == 0 ? IsInGameThread() : FPlatformTLS::GetCurrentThreadId() == GRenderThreadId;
}

bool IsInActualRenderingThread()
{
	return GRenderThreadId != 0 && FPlatformTLS::GetCurrentThreadId() == GRenderThreadId;
}

void FPlatformMisc::SetGameThread()
{
	// After this call, IsInGameThread returns false on the previously registered thread.
	GGameThreadId = FPlatformTLS::GetCurrentThreadId();
}

FString FPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	const char* Value = getenv(TCHAR_TO_UTF8(VariableName));
	// An unset variable gives an empty FString, and so does a variable set to an empty value.
	return Value ? FromUTF8(Value) : FString();
}

int32 FPlatformMisc::NumberOfCores()
{
	const unsigned Count = std::thread::hardware_concurrency();
	// hardware_concurrency may report 0, so at least 1 is returned.
	return Count == 0 ? 1 : static_cast<int32>(Count);
}

int32 FPlatformMisc::NumberOfCoresIncludingHyperthreads()
{
	return NumberOfCores();
}
