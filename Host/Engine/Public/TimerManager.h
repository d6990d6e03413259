#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Engine/TimerHandle.h"

DECLARE_DELEGATE(FTimerDelegate);

/**
 * A world's timers: delegates that run once or repeatedly after a delay in world time, and calls queued
 * for the next tick. Delegates bound to an object that is gone are dropped without running. Game thread.
 */
class ENGINE_API FTimerManager
{
public:
	FTimerManager() = default;
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	/**
	 * Runs Delegate every InRate seconds (once unless bLoop), first after InFirstDelay seconds, or after
	 * InRate when InFirstDelay is negative. A timer already set through InOutHandle is replaced; a rate of
	 * zero or less only clears it.
	 */
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float InRate, bool bLoop, float InFirstDelay = -1.0f);

	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, void (UserClass::*Method)(), float InRate, bool bLoop, float InFirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), InRate, bLoop, InFirstDelay);
	}

	/** Runs Delegate once at the start of the next Tick (a call made during a Tick waits for the one after). */
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& Delegate);

	/** Stops the timer, if it exists, and invalidates the handle. */
	void ClearTimer(FTimerHandle& InHandle);
	/** Whether the timer is set and has not finished. */
	bool TimerExists(FTimerHandle InHandle) const;
	/** Seconds until the timer runs next; -1 when it does not exist. */
	float GetTimerRemaining(FTimerHandle InHandle) const;

	/**
	 * Advances time by DeltaTime: the calls queued for this tick run, then every timer whose time came, in
	 * order of that time; a looping timer runs once for each period DeltaTime covered.
	 */
	void Tick(float DeltaTime);

private:
	struct FTimerData
	{
		uint64 Handle = 0;
		FTimerDelegate Delegate;
		double ExpireTime = 0.0;
		float Rate = 0.0f;
		bool bLoop = false;
		bool bNextTick = false;
	};

	FTimerData* FindTimer(FTimerHandle InHandle);
	const FTimerData* FindTimer(FTimerHandle InHandle) const;
	FTimerHandle AddTimer(FTimerData&& Timer);

	TArray<FTimerData> Timers;
	double InternalTime = 0.0;
	uint64 LastHandle = 0;
	bool bInsideTick = false;
};
