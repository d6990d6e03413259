/*
 * Reports how many bytes this process may still take: the smaller of free physical and free
 * virtual memory, capped to int64.
 */
#include "SubdivProcessMemory.h"

#include "HAL/PlatformMemory.h"

#include <limits>

int64 GetSubdivAvailableProcessMemory()
{
	const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
	return static_cast<int64>(FMath::Min<uint64>(FMath::Min(Stats.AvailablePhysical, Stats.AvailableVirtual), uint64(std::numeric_limits<int64>::max())));
}
