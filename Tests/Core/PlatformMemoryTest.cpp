/*
 * Checks FPlatformMemory::GetStats against the running machine. Totals must agree with the
 * constants, each peak must be at least its current value, and available plus used virtual memory
 * must equal the total. One test lowers the address-space limit in a forked child, so this process
 * keeps its own limit. Another test checks that FScopedAvailablePhysicalOverride replaces
 * AvailablePhysical only while it is in scope.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformMemory.h"
#include "Tests/PlatformMemoryTestControl.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(PlatformMemory, StatsDescribeTheMachineAndThisProcess)
{
	const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
	EXPECT_GT(Stats.TotalPhysical, 0u);
	EXPECT_EQ(Stats.TotalPhysical, FPlatformMemory::GetConstants().TotalPhysical);
	EXPECT_GT(Stats.AvailablePhysical, 0u);
	EXPECT_LE(Stats.AvailablePhysical, Stats.TotalPhysical);
	EXPECT_GT(Stats.UsedPhysical, 0u);
	EXPECT_GE(Stats.PeakUsedPhysical, Stats.UsedPhysical);
	// Resident pages are part of the mapped address space, so used virtual memory is at least used
	// physical memory.
	EXPECT_GE(Stats.UsedVirtual, Stats.UsedPhysical);
	EXPECT_GE(Stats.PeakUsedVirtual, Stats.UsedVirtual);
	// The total is reported so that available and used add up exactly, and this holds with or
	// without a limit.
	EXPECT_EQ(Stats.AvailableVirtual + Stats.UsedVirtual, Stats.TotalVirtual);
	EXPECT_GT(Stats.PageSize, 0u);
}

TEST(PlatformMemory, AvailableVirtualIsWhatTheAddressSpaceLimitLeaves)
{
	// The limit is set in a child, which reports through its exit code, so this process keeps its own.
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		const uint64 Used = FPlatformMemory::GetStats().UsedVirtual;
		// The limit is set 256 MiB (256 << 20 bytes) above current use. The total must then equal
		// the limit, and at most 256 MiB can remain available.
		const rlimit Limit = {static_cast<rlim_t>(Used + (uint64(256) << 20)), RLIM_INFINITY};
		if (setrlimit(RLIMIT_AS, &Limit) != 0)
		{
			// Exit code 2 marks a limit that could not be set, which keeps it apart from 1,
			// meaning the stats were wrong.
			_exit(2);
		}
		const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
		const bool bLimited = Stats.TotalVirtual == Limit.rlim_cur && Stats.AvailableVirtual <= (uint64(256) << 20)
			&& Stats.AvailableVirtual + Stats.UsedVirtual == Stats.TotalVirtual;
		// _exit ends the forked copy at once, without running exit handlers or the test
		// framework's teardown a second time.
		_exit(bLimited ? 0 : 1);
	}
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	ASSERT_TRUE(WIFEXITED(Status));
	EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(PlatformMemory, TestControlSetsAvailablePhysicalUntilCleared)
{
	const uint64 System = FPlatformMemory::GetStats().TotalPhysical;
	{
		const FScopedAvailablePhysicalOverride Override(12345);
		EXPECT_EQ(FPlatformMemory::GetStats().AvailablePhysical, 12345u);
	}
	const FPlatformMemoryStats Cleared = FPlatformMemory::GetStats();
	// Once the override's scope ends, the real value returns, and it can be no more than total
	// physical memory.
	EXPECT_NE(Cleared.AvailablePhysical, 12345u);
	EXPECT_LE(Cleared.AvailablePhysical, System);
}
