/*
 * Reports failed check and ensure conditions on LogCore. A failed assertion or an out-of-bounds
 * index logs, flushes and aborts the process. A failed ensure logs and bumps an atomic counter
 * that tests read through GetEnsureFailureCount, and execution carries on.
 */
#include "Misc/AssertionMacros.h"

#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "Misc/OutputDevice.h"

#include <atomic>
#include <cstdlib>

namespace
{
	std::atomic<int32> GEnsureFailures{0};
}

void FDebug::AssertFailed(const char* Expression, const char* File, int32 Line, const TCHAR* Message)
{
	UE_LOG(LogCore, Error, TEXT("Assertion failed: %hs [File:%hs] [Line: %d] %s"), Expression, File, Line, Message ? Message : TEXT(""));
	GLog->Flush();
	std::abort();
}

void FDebug::EnsureFailed(const char* Expression, const char* File, int32 Line, const TCHAR* Message)
{
	// Atomic, so ensures failing on several threads at once are all counted.
	++GEnsureFailures;
	UE_LOG(LogCore, Error, TEXT("Ensure condition failed: %hs [File:%hs] [Line: %d] %s"), Expression, File, Line, Message ? Message : TEXT(""));
}

int32 FDebug::GetEnsureFailureCount()
{
	return GEnsureFailures.load();
}

void ArrayIndexOutOfBounds(int32 Index, int32 Num)
{
	UE_LOG(LogCore, Error, TEXT("Array index out of bounds: %d into an array of size %d"), Index, Num);
	GLog->Flush();
	std::abort();
}

void ArrayModifiedDuringIteration()
{
	// Reported as an ensure: it is logged and counted, but execution continues.
	ensureMsgf(false, TEXT("Array has changed during ranged-for iteration!"));
}
