#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct CORE_API FPlatformMisc
{
	/** Makes FPaths::ProjectDir return InOverrideDir (with a trailing '/' added when missing). */
	static void SetOverrideProjectDir(const FString& InOverrideDir);

	/** The host's start-up call: the calling thread becomes the game thread. */
	static void SetGameThread();

	/** The value of an environment variable, or empty when unset. */
	static FString GetEnvironmentVariable(const TCHAR* VariableName);

	static int32 NumberOfCores();
	static int32 NumberOfCoresIncludingHyperthreads();
};
