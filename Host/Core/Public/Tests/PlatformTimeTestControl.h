#pragma once

#include "CoreTypes.h"

/**
 * Test control: replaces FPlatformTime's clock with one the test sets. While set, Seconds and Cycles64
 * return the set value from every thread. Nothing under Source/ includes it.
 */
struct CORE_API FPlatformTimeTestControl
{
	/** Freezes the clock at Seconds. */
	static void SetSeconds(double Seconds);

	/** Moves the set clock on by DeltaSeconds; sets it first from the real clock if none is set. */
	static void AdvanceSeconds(double DeltaSeconds);

	/** Goes back to the real clock. */
	static void Clear();

	static bool IsSet();
};

/** Sets the clock for a scope and restores the real one at its end. */
class FScopedPlatformTimeOverride
{
public:
	explicit FScopedPlatformTimeOverride(double Seconds) { FPlatformTimeTestControl::SetSeconds(Seconds); }
	~FScopedPlatformTimeOverride() { FPlatformTimeTestControl::Clear(); }
	FScopedPlatformTimeOverride(const FScopedPlatformTimeOverride&) = delete;
	FScopedPlatformTimeOverride& operator=(const FScopedPlatformTimeOverride&) = delete;
};
