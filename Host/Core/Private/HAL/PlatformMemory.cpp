/*
 * Reports Linux memory figures from /proc and from system limits. Constants such as total RAM,
 * page size and usable address space are read once and cached, while GetStats reads them again
 * along with current availability and this process's resident and virtual usage. Available
 * physical memory can be replaced by a test override, which is clear while it holds zero.
 */
#include "HAL/PlatformMemory.h"

#include "Tests/PlatformMemoryTestControl.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
	/** 0 while the test control is clear. */
	std::atomic<uint64> GAvailablePhysicalOverride{0};

	/** x86-64 and AArch64 Linux give a process 128 TiB of user address space. */
	constexpr uint64 UserAddressSpaceBytes = uint64(1) << 47;

	/** The value of each named line of a /proc file that gives kB ("MemAvailable:  123 kB"), in bytes; 0 for lines not found. */
	void ReadProcKilobytes(const char* Path, const char* const* Keys, uint64* OutBytes, int32 NumKeys)
	{
		// All outputs start at 0, so keys that are never found, or a file that cannot be opened,
		// report 0.
		std::fill(OutBytes, OutBytes + NumKeys, 0);
		FILE* File = std::fopen(Path, "r");
		if (File == nullptr)
		{
			return;
		}
		char Line[256];
		while (std::fgets(Line, sizeof(Line), File) != nullptr)
		{
			for (int32 Key = 0; Key < NumKeys; ++Key)
			{
				const size_t KeyLength = std::strlen(Keys[Key]);
				unsigned long long Kilobytes = 0;
				// The key must be followed directly by ':', so it cannot match a longer name that
				// merely starts with it; sscanf skips the spaces before the number. A later
				// matching line overwrites an earlier one.
				if (std::strncmp(Line, Keys[Key], KeyLength) == 0 && Line[KeyLength] == ':'
					&& std::sscanf(Line + KeyLength + 1, "%llu", &Kilobytes) == 1)
				{
					OutBytes[Key] = uint64(Kilobytes) * 1024;
				}
			}
		}
		std::fclose(File);
	}

	FPlatformMemoryConstants ReadConstants()
	{
		FPlatformMemoryConstants Constants;
		const char* const Keys[] = {"MemTotal"};
		ReadProcKilobytes("/proc/meminfo", Keys, &Constants.TotalPhysical, 1);
		Constants.PageSize = static_cast<uint64>(sysconf(_SC_PAGESIZE));
		// Rounds up to whole GiB: 15.6 GiB reports 16, and exactly 16 GiB stays 16.
		Constants.TotalPhysicalGB = static_cast<uint32>((Constants.TotalPhysical + (uint64(1) << 30) - 1) >> 30);
		Constants.TotalVirtual = UserAddressSpaceBytes;
		rlimit Limit;
		// An address-space rlimit can lower TotalVirtual but never raises it above the 128 TiB
		// user space.
		if (getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
		{
			Constants.TotalVirtual = std::min<uint64>(Limit.rlim_cur, UserAddressSpaceBytes);
		}
		return Constants;
	}
}

const FPlatformMemoryConstants& FPlatformMemory::GetConstants()
{
	// Read once, on the first call.
	static const FPlatformMemoryConstants Constants = ReadConstants();
	return Constants;
}

FPlatformMemoryStats FPlatformMemory::GetStats()
{
	FPlatformMemoryStats Stats;
	// The limit is read again: a process may lower its own RLIMIT_AS after start-up.
	static_cast<FPlatformMemoryConstants&>(Stats) = ReadConstants();
	uint64 MemAvailable = 0;
	const char* const MemKeys[] = {"MemAvailable"};
	ReadProcKilobytes("/proc/meminfo", MemKeys, &MemAvailable, 1);
	const uint64 Override = GAvailablePhysicalOverride.load();
	Stats.AvailablePhysical = Override != 0 ? Override : MemAvailable;

	// Resident size, peak resident size, virtual size and peak virtual size, in that order,
	// matching the Status slots below.
	const char* const StatusKeys[] = {"VmRSS", "VmHWM", "VmSize", "VmPeak"};
	uint64 Status[4];
	ReadProcKilobytes("/proc/self/status", StatusKeys, Status, 4);
	Stats.UsedPhysical = Status[0];
	Stats.PeakUsedPhysical = Status[1];
	Stats.UsedVirtual = Status[2];
	Stats.PeakUsedVirtual = Status[3];
	// Clamped to 0 instead of wrapping around when usage reaches or exceeds TotalVirtual.
	Stats.AvailableVirtual = Stats.TotalVirtual > Stats.UsedVirtual ? Stats.TotalVirtual - Stats.UsedVirtual : 0;
	return Stats;
}

void FPlatformMemoryTestControl::SetAvailablePhysical(uint64 Bytes)
{
	// Clamped to at least 1 byte because 0 means the override is cleared, so
	// SetAvailablePhysical(0) stores 1.
	GAvailablePhysicalOverride.store(std::max<uint64>(Bytes, 1));
}

void FPlatformMemoryTestControl::Clear()
{
	GAvailablePhysicalOverride.store(0);
}
