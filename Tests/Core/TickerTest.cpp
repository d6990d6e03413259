/*
 * Exercises FTSTicker. A delegate added with a delay is called by Tick once that much time has
 * built up, and it receives the time since it was added or last called. It stays registered while
 * it returns true and is dropped when it returns false or is removed, even by another delegate
 * during the same Tick. Delegates added from another thread are called on the thread that calls
 * Tick.
 */
#include "Containers/Ticker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Ticker, RunsADelegateOnceItsDelayHasPassedAndAgainAfterEachDelay)
{
	FTSTicker Ticker;
	TArray<float> Calls;
	const FTSTicker::FDelegateHandle Handle = Ticker.AddTicker(FTickerDelegate::CreateLambda([&Calls](float DeltaTime) {
		Calls.Add(DeltaTime);
		return true;
	}),
		1.0f);
	EXPECT_TRUE(Handle.IsValid());
	Ticker.Tick(0.5f);
	EXPECT_TRUE(Calls.IsEmpty());
	Ticker.Tick(0.5f);
	ASSERT_EQ(Calls.Num(), 1);
	// The two 0.5 ticks reach the 1.0 delay, so the delegate gets the accumulated 1.0.
	EXPECT_FLOAT_EQ(Calls[0], 1.0f);
	Ticker.Tick(0.25f);
	EXPECT_EQ(Calls.Num(), 1);
	Ticker.Tick(2.0f);
	ASSERT_EQ(Calls.Num(), 2);
	// After the call at 1.0, a tick of 0.25 is not enough; the following 2.0 brings the total
	// since that call to 0.25 + 2.0 = 2.25, which the delegate receives.
	EXPECT_FLOAT_EQ(Calls[1], 2.25f);
}

TEST(Ticker, ADelegateThatReturnsFalseIsRemovedAndItsHandleExpires)
{
	FTSTicker Ticker;
	int32 NumCalls = 0;
	const FTSTicker::FDelegateHandle Handle = Ticker.AddTicker(FTickerDelegate::CreateLambda([&NumCalls](float) {
		++NumCalls;
		return false;
	}));
	Ticker.Tick(0.1f);
	Ticker.Tick(0.1f);
	EXPECT_EQ(NumCalls, 1);
	EXPECT_FALSE(Handle.IsValid());
}

TEST(Ticker, RemovedDelegatesNeverRunAgainAlsoWhenRemovedByAnotherDuringTheSameTick)
{
	FTSTicker Ticker;
	int32 NumSecond = 0;
	FTSTicker::FDelegateHandle Second;
	Ticker.AddTicker(FTickerDelegate::CreateLambda([&Second](float) {
		// The first-added delegate runs before Second in the same Tick and removes it through the
		// static call, so Second must never run.
		FTSTicker::RemoveTicker(Second);
		return true;
	}));
	Second = Ticker.AddTicker(FTickerDelegate::CreateLambda([&NumSecond](float) {
		++NumSecond;
		return true;
	}));
	Ticker.Tick(0.1f);
	EXPECT_EQ(NumSecond, 0);
	EXPECT_FALSE(Second.IsValid());
	// Removing a handle that has already expired is exercised as well.
	FTSTicker::RemoveTicker(Second);
}

TEST(Ticker, TickersAddedFromOtherThreadsRunOnTheTickingThread)
{
	FTSTicker Ticker;
	std::atomic<int32> NumCalls{0};
	std::thread::id CallingThread;
	std::thread Adder([&] {
		for (int32 Index = 0; Index < 50; ++Index)
		{
			Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float) {
				++NumCalls;
				CallingThread = std::this_thread::get_id();
				return false;
			}));
		}
	});
	// Joining before Tick makes sure all 50 delegates are registered; each returns false, so each
	// runs exactly once.
	Adder.join();
	Ticker.Tick(0.0f);
	EXPECT_EQ(NumCalls.load(), 50);
	EXPECT_EQ(CallingThread, std::this_thread::get_id());
}
