/*
 * Supplies monotonic seconds, 100-nanosecond cycle counts and local wall-clock time, along with a
 * test override set through FPlatformTimeTestControl. While the override is set, Seconds returns
 * the stored value and Cycles64 derives its ticks from that value; Clear returns both to the real
 * monotonic clock. When no override exists yet, AdvanceSeconds starts from the real clock, so the
 * first advance freezes time at now plus the delta.
 */
#include "HAL/PlatformTime.h"
#include "Tests/PlatformTimeTestControl.h"

#include <atomic>
#include <bit>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace
{
	// The set clock is one atomic word (the double's bits); NoOverride, a NaN pattern, means unset.
	constexpr uint64 NoOverride = ~uint64(0);
	std::atomic<uint64> OverrideBits{NoOverride};
	// Makes the load-add-store in AdvanceSeconds atomic as a whole, so concurrent advances all add
	// up; SetSeconds and Clear store without it.
	std::mutex AdvanceMutex;

	double RealSeconds()
	{
		timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return double(Now.tv_sec) + double(Now.tv_nsec) * 1.0e-9;
	}
}

double FPlatformTime::Seconds()
{
	const uint64 Bits = OverrideBits.load(std::memory_order_acquire);
	return Bits == NoOverride ? RealSeconds() : std::bit_cast<double>(Bits);
}

uint64 FPlatformTime::Cycles64()
{
	const uint64 Bits = OverrideBits.load(std::memory_order_acquire);
	if (Bits != NoOverride)
	{
		const double Set = std::bit_cast<double>(Bits);
		// Rounds to the nearest 100 ns tick: a set time of 1.5 s gives 15000000, and zero or a
		// negative time gives 0.
		return Set <= 0.0 ? 0 : static_cast<uint64>(Set * 1.0e7 + 0.5);
	}
	timespec Now;
	clock_gettime(CLOCK_MONOTONIC, &Now);
	// Ten million ticks per second: 2 s and 500 ns gives 20000000 + 5 = 20000005.
	return static_cast<uint64>(Now.tv_sec) * 10000000ull + static_cast<uint64>(Now.tv_nsec) / 100ull;
}

void FPlatformTime::SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	timeval Time;
	gettimeofday(&Time, nullptr);
	tm Local;
	localtime_r(&Time.tv_sec, &Local);
	// tm counts years from 1900 and months from 0, so both are shifted to calendar numbers.
	Year = Local.tm_year + 1900;
	Month = Local.tm_mon + 1;
	DayOfWeek = Local.tm_wday;
	Day = Local.tm_mday;
	Hour = Local.tm_hour;
	Min = Local.tm_min;
	Sec = Local.tm_sec;
	MSec = int32(Time.tv_usec / 1000);
}

void FPlatformTimeTestControl::SetSeconds(double Seconds)
{
	OverrideBits.store(std::bit_cast<uint64>(Seconds), std::memory_order_release);
}

void FPlatformTimeTestControl::AdvanceSeconds(double DeltaSeconds)
{
	std::lock_guard<std::mutex> Lock(AdvanceMutex);
	const uint64 Bits = OverrideBits.load(std::memory_order_acquire);
	const double Current = Bits == NoOverride ? RealSeconds() : std::bit_cast<double>(Bits);
	OverrideBits.store(std::bit_cast<uint64>(Current + DeltaSeconds), std::memory_order_release);
}

void FPlatformTimeTestControl::Clear()
{
	OverrideBits.store(NoOverride, std::memory_order_release);
}

bool FPlatformTimeTestControl::IsSet()
{
	return OverrideBits.load(std::memory_order_acquire) != NoOverride;
}
