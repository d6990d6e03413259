#pragma once

#include "CoreTypes.h"

/**
 * Process clocks. Seconds and Cycles64 are monotonic and share one source, so they agree with each
 * other; a cycle is 100 ns. Tests may replace the source with a clock they set (PlatformTimeTestControl.h).
 */
struct CORE_API FPlatformTime
{
	/** Seconds since an arbitrary fixed point; never goes backwards unless a test sets it so. */
	static double Seconds();

	/** The same clock in 100 ns cycles. */
	static uint64 Cycles64();

	/** The low 32 bits of Cycles64: wraps, so only differences over short spans mean anything. */
	static uint32 Cycles() { return static_cast<uint32>(Cycles64()); }

	static double GetSecondsPerCycle() { return 1.0e-7; }
	static double GetSecondsPerCycle64() { return 1.0e-7; }

	static double ToSeconds(uint32 Cycles) { return GetSecondsPerCycle() * double(Cycles); }
	static double ToSeconds64(uint64 Cycles) { return GetSecondsPerCycle64() * double(Cycles); }
	static double ToMilliseconds(uint32 Cycles) { return ToSeconds(Cycles) * 1000.0; }
	static double ToMilliseconds64(uint64 Cycles) { return ToSeconds64(Cycles) * 1000.0; }

	/** Wall-clock seconds of the current second, for logs; not monotonic. */
	static void SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
};
