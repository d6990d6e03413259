/*
 * Runs game-thread timers keyed by handles drawn from an increasing counter. SetTimer replaces
 * whatever timer a handle held, and SetTimerForNextTick queues a one-off call. Tick runs the
 * queued calls first, then advances InternalTime and fires every due timer in expiry order.
 */
#include "TimerManager.h"

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float InRate, bool bLoop, float InFirstDelay)
{
	check(IsInGameThread());
	// The handle's old timer is cleared even when the new rate is not positive, so such a call
	// only stops a timer and leaves the handle invalid.
	ClearTimer(InOutHandle);
	if (InRate <= 0.0f)
	{
		return;
	}
	FTimerData Timer;
	Timer.Delegate = Delegate;
	Timer.Rate = InRate;
	Timer.bLoop = bLoop;
	// A negative first delay means one rate: at InternalTime 10 with rate 2 the timer is due at
	// 12. With a first delay of 0 it is due at 10, so the next tick fires it.
	Timer.ExpireTime = InternalTime + (InFirstDelay >= 0.0f ? InFirstDelay : InRate);
	InOutHandle = AddTimer(MoveTemp(Timer));
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& Delegate)
{
	check(IsInGameThread());
	FTimerData Timer;
	Timer.Delegate = Delegate;
	Timer.bNextTick = true;
	return AddTimer(MoveTemp(Timer));
}

void FTimerManager::ClearTimer(FTimerHandle& InHandle)
{
	check(IsInGameThread());
	if (InHandle.IsValid())
	{
		Timers.RemoveAll([&InHandle](const FTimerData& Timer) { return Timer.Handle == InHandle.Handle; });
	}
	// The handle is invalidated even if no timer matched it.
	InHandle.Invalidate();
}

bool FTimerManager::TimerExists(FTimerHandle InHandle) const
{
	return FindTimer(InHandle) != nullptr;
}

float FTimerManager::GetTimerRemaining(FTimerHandle InHandle) const
{
	const FTimerData* Timer = FindTimer(InHandle);
	if (!Timer)
	{
		// -1 marks a handle with no timer; a next-tick call reports 0.
		return -1.0f;
	}
	return Timer->bNextTick ? 0.0f : static_cast<float>(Timer->ExpireTime - InternalTime);
}

void FTimerManager::Tick(float DeltaTime)
{
	check(IsInGameThread());
	checkf(!bInsideTick, TEXT("A timer manager ticked from inside its own tick"));
	TGuardValue<bool> TickGuard(bInsideTick, true);

	// Queued calls are taken now, so those a call queues wait for the next tick.
	TArray<FTimerData> NextTickCalls;
	for (int32 Index = Timers.Num() - 1; Index >= 0; --Index)
	{
		if (Timers[Index].bNextTick)
		{
			// Walking backwards and inserting at the front keeps the calls in the order they were
			// queued.
			NextTickCalls.Insert(MoveTemp(Timers[Index]), 0);
			Timers.RemoveAt(Index);
		}
	}
	for (const FTimerData& Call : NextTickCalls)
	{
		Call.Delegate.ExecuteIfBound();
	}

	InternalTime += DeltaTime;
	for (;;)
	{
		// The earliest due timer runs first; a delegate may set or clear timers, so the list is searched again each time.
		int32 DueIndex = INDEX_NONE;
		for (int32 Index = 0; Index < Timers.Num(); ++Index)
		{
			const FTimerData& Timer = Timers[Index];
			if (!Timer.bNextTick && Timer.ExpireTime <= InternalTime && (DueIndex == INDEX_NONE || Timer.ExpireTime < Timers[DueIndex].ExpireTime))
			{
				DueIndex = Index;
			}
		}
		if (DueIndex == INDEX_NONE)
		{
			break;
		}
		// The delegate is copied because the call may change or clear the timer list.
		const FTimerDelegate Delegate = Timers[DueIndex].Delegate;
		if (Timers[DueIndex].bLoop && Delegate.IsBound())
		{
			// A looping timer is rescheduled before its call, so one long tick can fire it several
			// times. With rate 2, due at 12 and the time now 17, it fires for 12, 14 and 16, then
			// waits for 18. A looping timer whose delegate is unbound is removed instead.
			Timers[DueIndex].ExpireTime += Timers[DueIndex].Rate;
		}
		else
		{
			Timers.RemoveAt(DueIndex);
		}
		Delegate.ExecuteIfBound();
	}
}

FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle InHandle)
{
	return InHandle.IsValid() ? Timers.FindByPredicate([&InHandle](const FTimerData& Timer) { return Timer.Handle == InHandle.Handle; }) : nullptr;
}

const FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle InHandle) const
{
	return InHandle.IsValid() ? Timers.FindByPredicate([&InHandle](const FTimerData& Timer) { return Timer.Handle == InHandle.Handle; }) : nullptr;
}

FTimerHandle FTimerManager::AddTimer(FTimerData&& Timer)
{
	FTimerHandle Handle;
	// The pre-increment gives every new timer a value no earlier handle had.
	Handle.Handle = ++LastHandle;
	Timer.Handle = Handle.Handle;
	Timers.Add(MoveTemp(Timer));
	return Handle;
}
