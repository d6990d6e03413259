/*
 * Frees, in the editor and after a debounced delay, the subdivision levels that no registered
 * component draws. RequestSweep pushes a shared deadline forward and adds one core ticker.
 * SweepTick polls until that deadline passes, then clears the ticker and runs Sweep, which gathers
 * live components and assets for SweepAssets. SweepAssets keeps, for each asset, the highest
 * effective level among its components and releases the levels above it, flushing rendering once
 * before the first release. Shutdown blocks later requests, while ResetForTests stops a pending
 * sweep but still accepts new ones.
 */
#include "SubdivLevelResidency.h"

#include "Containers/Ticker.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformTime.h"
#include "RenderingThread.h"
#include "SubdivComponent.h"
#include "SubdivConsoleVariables.h"
#include "SubdivInfo.h"
#include "UObject/UObjectIterator.h"

#include <atomic>

namespace
{
	/** Guards SweepTicker, SweepDeadline and bShutdown. */
	FCriticalSection ResidencyLock;
	FTSTicker::FDelegateHandle SweepTicker;
	double SweepDeadline = 0.0;
	bool bShutdown = false;
	/** Read by any thread that creates render state; set only by the test scope. */
	std::atomic<bool> bHookScopeActive{false};

	/** Objects of the sweep: no class defaults, nothing still being constructed or loaded. */
	constexpr EObjectFlags SweepExclusionFlags = EObjectFlags(RF_ClassDefaultObject | RF_NeedInitialization | RF_NeedLoad | RF_NeedPostLoad);

	/** Takes the pending ticker out; latches bShutdown to bLatch. The ticker is removed outside the lock. */
	void StopSweeps(bool bLatch)
	{
		FTSTicker::FDelegateHandle Pending;
		{
			FScopeLock Lock(&ResidencyLock);
			// The handle is moved out under the lock and removed after the lock is left, so
			// RemoveTicker is never called while ResidencyLock is held.
			Pending = MoveTemp(SweepTicker);
			SweepTicker.Reset();
			bShutdown = bLatch;
		}
		if (Pending.IsValid())
		{
			FTSTicker::RemoveTicker(Pending);
		}
	}
}

void FSubdivLevelResidency::RequestSweep()
{
	if (!GIsEditor || IsRunningCommandlet() || CVarCorvaneAutoReleaseLevels.GetValueOnAnyThread() == 0)
	{
		return;
	}
	FScopeLock Lock(&ResidencyLock);
	if (bShutdown)
	{
		return;
	}
	// Each request moves the deadline to now plus SweepDelaySeconds, so a burst of requests yields
	// one sweep after the last one; with a 2 s delay, requests at 10.0 s and 10.4 s sweep at or
	// after 12.4 s.
	SweepDeadline = FPlatformTime::Seconds() + SweepDelaySeconds;
	if (!SweepTicker.IsValid())
	{
		SweepTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&FSubdivLevelResidency::SweepTick), SweepTickSeconds);
	}
}

bool FSubdivLevelResidency::SweepTick(float DeltaTime)
{
	(void)DeltaTime;
	{
		FScopeLock Lock(&ResidencyLock);
		// Returning true keeps the ticker firing every SweepTickSeconds until the deadline passes.
		// The handle is cleared under the lock before Sweep runs, so a request made during the
		// sweep adds a fresh ticker.
		if (FPlatformTime::Seconds() < SweepDeadline)
		{
			return true;
		}
		SweepTicker.Reset();
	}
	Sweep();
	return false;
}

bool FSubdivLevelResidency::IsSweepPending()
{
	FScopeLock Lock(&ResidencyLock);
	return SweepTicker.IsValid();
}

bool FSubdivLevelResidency::ShouldHooksRequestSweep()
{
	// Outside automation tests the hooks always request sweeps; during tests they do so only while
	// an FSubdivSweepHookTestScope is alive.
	return bHookScopeActive.load() || !GIsAutomationTesting;
}

void FSubdivLevelResidency::Shutdown()
{
	StopSweeps(true);
}

void FSubdivLevelResidency::ResetForTests()
{
	StopSweeps(false);
}

int64 FSubdivLevelResidency::Sweep()
{
	if (!ensure(IsInGameThread()))
	{
		return 0;
	}
	TArray<USubdivComponent*> Components;
	// Only valid, registered components count toward what is kept, so the levels of an
	// unregistered component can be freed.
	for (TObjectIterator<USubdivComponent> It(SweepExclusionFlags); It; ++It)
	{
		if (IsValid(*It) && It->IsRegistered())
		{
			Components.Add(*It);
		}
	}
	TArray<USubdivInfo*> Assets;
	for (TObjectIterator<USubdivInfo> It(SweepExclusionFlags); It; ++It)
	{
		Assets.Add(*It);
	}
	return SweepAssets(Components, Assets, [] { FlushRenderingCommands(); });
}

void FSubdivLevelResidency::ComputeKeepLevels(const TArray<USubdivComponent*>& Components, TMap<USubdivInfo*, int32>& OutKeep)
{
	OutKeep.Reset();
	for (const USubdivComponent* Component : Components)
	{
		if (!IsValid(Component) || !Component->SubdivInfo)
		{
			continue;
		}
		// FindOrAdd starts a new entry at 0, so the kept level is the maximum over the asset's
		// components: levels 1 and 3 keep 3.
		int32& Keep = OutKeep.FindOrAdd(Component->SubdivInfo.Get());
		Keep = FMath::Max(Keep, Component->GetEffectiveSubdivLevel());
	}
}

int64 FSubdivLevelResidency::SweepAssets(const TArray<USubdivComponent*>& Components, const TArray<USubdivInfo*>& Assets, TFunctionRef<void()> FlushRendering)
{
	check(IsInGameThread());
	TMap<USubdivInfo*, int32> Keep;
	ComputeKeepLevels(Components, Keep);
	int64 Released = 0;
	bool bFlushed = false;
	for (USubdivInfo* Asset : Assets)
	{
		if (!IsValid(Asset))
		{
			continue;
		}
		const int32* Found = Keep.Find(Asset);
		// An asset that no component uses keeps only level 0.
		const int32 KeepLevel = Found ? *Found : 0;
		if (!Asset->HasReleasableLevels(KeepLevel))
		{
			continue;
		}
		// No render command may still read the arrays that go.
		if (!bFlushed)
		{
			// Rendering is flushed at most once per sweep, and only when some asset has levels to
			// release.
			FlushRendering();
			bFlushed = true;
		}
		Released += Asset->ReleaseLevelsAbove(KeepLevel);
	}
	return Released;
}

void FSubdivLevelResidency::ReleaseUnusedLevelsCommand()
{
	const int64 Released = Sweep();
	// The released byte count is logged in megabytes of 1048576 bytes.
	UE_LOG(LogTemp, Display, TEXT("Corvane.ReleaseUnusedLevels: %.2f MB bo'shatildi"), double(Released) / 1048576.0);
}

FSubdivSweepHookTestScope::FSubdivSweepHookTestScope()
{
	bHookScopeActive = true;
}

FSubdivSweepHookTestScope::~FSubdivSweepHookTestScope()
{
	bHookScopeActive = false;
}
