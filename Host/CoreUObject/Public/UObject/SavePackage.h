#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

/** Options of a package save (the engine's FSavePackageArgs, reduced to what is honoured). */
struct FSavePackageArgs
{
	/** Flags an object directly inside the package needs to be saved as a top-level asset. */
	EObjectFlags TopLevelFlags = RF_Standalone;
	uint32 SaveFlags = 0;
	/** Receives the save's errors besides the log. */
	FOutputDevice* Error = nullptr;
};

enum ESaveFlags : uint32
{
	SAVE_None = 0,
	SAVE_NoError = 1 << 0,
	SAVE_Async = 1 << 6,
};

/** Flags of LoadPackage (the engine's LOAD_*). */
enum ELoadFlags : uint32
{
	LOAD_None = 0,
	LOAD_NoWarn = 1 << 3,
	LOAD_Quiet = 1 << 13,
};
