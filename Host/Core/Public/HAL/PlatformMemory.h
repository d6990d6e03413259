#pragma once

#include "CoreTypes.h"

/** What does not change while the process runs: the machine's memory and the process's address-space limit. */
struct FPlatformMemoryConstants
{
	/** Bytes of physical memory of the machine. */
	uint64 TotalPhysical = 0;

	/** Bytes of address space the process may map: its RLIMIT_AS, or the whole user address space without one. */
	uint64 TotalVirtual = 0;

	uint64 PageSize = 0;

	/** TotalPhysical in whole GiB, rounded up. */
	uint32 TotalPhysicalGB = 0;
};

/** The memory of the machine and of this process now. */
struct FPlatformMemoryStats : public FPlatformMemoryConstants
{
	/** Bytes the system can still hand out without swapping (MemAvailable). */
	uint64 AvailablePhysical = 0;

	/** Bytes of address space the process can still map under TotalVirtual. */
	uint64 AvailableVirtual = 0;

	/** Resident bytes of the process, and their peak. */
	uint64 UsedPhysical = 0;
	uint64 PeakUsedPhysical = 0;

	/** Mapped bytes of the process, and their peak. */
	uint64 UsedVirtual = 0;
	uint64 PeakUsedVirtual = 0;
};

struct CORE_API FPlatformMemory
{
	static const FPlatformMemoryConstants& GetConstants();

	/** Read afresh on every call; any thread. */
	static FPlatformMemoryStats GetStats();
};
