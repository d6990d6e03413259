/*
 * Checks FPlatformTime with the real clock and with an override shared by the whole process. While
 * FScopedPlatformTimeOverride is alive, Seconds and Cycles64 return the set time on any thread,
 * and AdvanceSeconds moves it forward. Leaving the scope clears the override.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "Tests/PlatformTimeTestControl.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PlatformTime, RealClockIsMonotonicAndCyclesAgree)
{
	const double First = FPlatformTime::Seconds();
	const uint64 Cycles = FPlatformTime::Cycles64();
	const double Second = FPlatformTime::Seconds();
	EXPECT_LE(First, Second);
	EXPECT_NEAR(FPlatformTime::ToSeconds64(Cycles), First, 1.0);
}

TEST(PlatformTime, SetClockIsSeenByEveryThreadUntilCleared)
{
	{
		FScopedPlatformTimeOverride Override(100.0);
		EXPECT_EQ(FPlatformTime::Seconds(), 100.0);
		// At 100 seconds the cycle count is 1,000,000,000, so one cycle here is 100 ns. After 0.25
		// s the difference converts back to 250 ms.
		EXPECT_EQ(FPlatformTime::Cycles64(), 1000000000ull);
		FPlatformTimeTestControl::AdvanceSeconds(0.25);
		double SeenOnWorker = 0.0;
		// A separate thread sees the advanced time, so the override is not per thread.
		std::thread([&SeenOnWorker]() { SeenOnWorker = FPlatformTime::Seconds(); }).join();
		EXPECT_EQ(SeenOnWorker, 100.25);
		EXPECT_DOUBLE_EQ(FPlatformTime::ToMilliseconds64(FPlatformTime::Cycles64() - 1000000000ull), 250.0);
	}
	EXPECT_FALSE(FPlatformTimeTestControl::IsSet());
	EXPECT_NE(FPlatformTime::Seconds(), 100.25);
}
