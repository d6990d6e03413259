// A world's timers: first delay and rate, looping with catch-up, clearing, calls for the next tick,
// bindings to objects that are gone, and where the world's tick runs them.

#include "EngineTestFixture.h"
#include "TimerManager.h"
#include "UObject/Package.h"

class TimerManager : public FEngineWorldTest
{
protected:
	// Builds a delegate that appends Name to Calls. The lambda captures this, so it must not
	// outlive the test object.
	FTimerDelegate Record(const FString& Name)
	{
		return FTimerDelegate::CreateLambda([this, Name]() { Calls.Add(Name); });
	}

	TArray<FString> Calls;
};

TEST_F(TimerManager, OneShotRunsOnceWhenItsFirstDelayHasPassed)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	// Rate 0.5, no loop, first delay 0.25, so the call is due at 0.25. After a 0.2 tick, 0.05
	// remains. The next 0.1 tick reaches 0.3 and fires it.
	Timers.SetTimer(Handle, Record(TEXT("A")), 0.5f, false, 0.25f);
	ASSERT_TRUE(Handle.IsValid());
	Timers.Tick(0.2f);
	EXPECT_TRUE(Calls.IsEmpty());
	EXPECT_NEAR(Timers.GetTimerRemaining(Handle), 0.05f, 1e-5f);
	Timers.Tick(0.1f);
	EXPECT_EQ(Calls, TArray<FString>{TEXT("A")});
	EXPECT_FALSE(Timers.TimerExists(Handle));
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls.Num(), 1);
	// Once a one-shot has fired, its handle names no timer, and GetTimerRemaining reports -1.
	EXPECT_EQ(Timers.GetTimerRemaining(Handle), -1.0f);
}

TEST_F(TimerManager, NegativeFirstDelayWaitsOneRate)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	// No first delay is passed, so the default negative value applies and the first call waits one
	// rate of 0.5. A 0.4 tick falls short, and 0.1 more reaches it.
	Timers.SetTimer(Handle, Record(TEXT("A")), 0.5f, false);
	Timers.Tick(0.4f);
	EXPECT_TRUE(Calls.IsEmpty());
	Timers.Tick(0.1f);
	EXPECT_EQ(Calls.Num(), 1);
}

TEST_F(TimerManager, LoopingTimerRunsOnceForEveryPeriodATickCovers)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	Timers.SetTimer(Handle, Record(TEXT("Loop")), 0.25f, true);
	// A 1.0 tick covers four 0.25 periods and fires four times. The next 0.3 tick reaches 1.3,
	// which is past the fifth deadline at 1.25 but short of 1.5.
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls.Num(), 4);
	Timers.Tick(0.3f);
	EXPECT_EQ(Calls.Num(), 5);
	EXPECT_TRUE(Timers.TimerExists(Handle));
}

TEST_F(TimerManager, DueTimersRunInOrderOfTheirTime)
{
	FTimerManager Timers;
	FTimerHandle Late;
	FTimerHandle Early;
	Timers.SetTimer(Late, Record(TEXT("Late")), 0.3f, false);
	// Early is set second but falls due first, so one long tick runs the timers by due time, not
	// by the order they were set.
	Timers.SetTimer(Early, Record(TEXT("Early")), 0.1f, false);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, (TArray<FString>{TEXT("Early"), TEXT("Late")}));
}

TEST_F(TimerManager, ClearingOrAZeroRateStopsTheTimerAndInvalidatesTheHandle)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	Timers.SetTimer(Handle, Record(TEXT("A")), 0.1f, true);
	Timers.ClearTimer(Handle);
	EXPECT_FALSE(Handle.IsValid());
	Timers.SetTimer(Handle, Record(TEXT("B")), 0.1f, false);
	// Setting through the live handle replaces B. The zero rate then sets nothing and leaves the
	// handle invalid.
	Timers.SetTimer(Handle, Record(TEXT("C")), 0.0f, false);
	EXPECT_FALSE(Handle.IsValid());
	Timers.Tick(1.0f);
	EXPECT_TRUE(Calls.IsEmpty());
}

TEST_F(TimerManager, SettingThroughAHandleReplacesItsTimer)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	Timers.SetTimer(Handle, Record(TEXT("First")), 0.1f, false);
	Timers.SetTimer(Handle, Record(TEXT("Second")), 0.1f, false);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, TArray<FString>{TEXT("Second")});
}

TEST_F(TimerManager, NextTickCallsRunOnTheFollowingTickAndThoseTheyQueueWaitAnother)
{
	FTimerManager Timers;
	Timers.SetTimerForNextTick(FTimerDelegate::CreateLambda(
		[this, &Timers]() {
			Calls.Add(TEXT("First"));
			// Queued from inside a next-tick call, Second waits for the following tick rather than
			// running in the current one.
			Timers.SetTimerForNextTick(Record(TEXT("Second")));
		}));
	EXPECT_TRUE(Calls.IsEmpty());
	Timers.Tick(0.0f);
	EXPECT_EQ(Calls, TArray<FString>{TEXT("First")});
	Timers.Tick(0.0f);
	EXPECT_EQ(Calls, (TArray<FString>{TEXT("First"), TEXT("Second")}));
	Timers.Tick(0.0f);
	EXPECT_EQ(Calls.Num(), 2);
}

TEST_F(TimerManager, BindingsToObjectsThatAreGoneDoNotRun)
{
	FTimerManager Timers;
	UObject* Owner = NewObject<UPackage>(nullptr, TEXT("/Temp/TimerOwner"));
	FTimerHandle Handle;
	Timers.SetTimer(Handle, FTimerDelegate::CreateWeakLambda(Owner, [this]() { Calls.Add(TEXT("Timer")); }), 0.1f, false);
	Timers.SetTimerForNextTick(FTimerDelegate::CreateWeakLambda(Owner, [this]() { Calls.Add(TEXT("NextTick")); }));
	// The owner is collected before the tick, so both weak lambdas are unbound and neither call
	// runs.
	Owner->MarkAsGarbage();
	CollectGarbage();
	Timers.Tick(1.0f);
	EXPECT_TRUE(Calls.IsEmpty());
}

TEST_F(TimerManager, WorldTickRunsTheTimersBeforeComponentsTickButNotInATimeOnlyTick)
{
	UWorld* World = MakeWorld();
	SpawnTestActor(World);
	FTimerHandle Handle;
	World->GetTimerManager().SetTimer(Handle,
		FTimerDelegate::CreateLambda([this]() { Calls.Add(FString::Printf(TEXT("Timer after %d ticks"), UTickRecorderComponent::GetTicks().Num())); }),
		0.1f, false);
	// The 0.2 time-only tick passes the 0.1 deadline but runs no timer. The full tick after it
	// runs the timer before any component records a tick.
	World->Tick(LEVELTICK_TimeOnly, 0.2f);
	EXPECT_TRUE(Calls.IsEmpty());
	World->Tick(LEVELTICK_All, 0.2f);
	EXPECT_EQ(Calls, TArray<FString>{TEXT("Timer after 0 ticks")});
	EXPECT_FALSE(UTickRecorderComponent::GetTicks().IsEmpty());
}
