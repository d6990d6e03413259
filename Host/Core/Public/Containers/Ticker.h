#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include "Templates/SharedPointer.h"

/** Called with the seconds since it last ran; returning false removes it. */
DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

/**
 * Thread-safe ticker: delegates added from any thread run on the thread that calls Tick (the core
 * ticker: the game thread, driven by the engine loop), each at most once per Tick and no sooner than
 * its delay after it last ran.
 */
class CORE_API FTSTicker
{
public:
	struct FElement;
	/** Weak: valid while the delegate is still registered. */
	using FDelegateHandle = TWeakPtr<FElement>;

	/** The process's ticker that the engine loop ticks. */
	static FTSTicker& GetCoreTicker();

	/** Adds Delegate to run every InDelay seconds (every Tick for 0). Any thread. */
	FDelegateHandle AddTicker(const FTickerDelegate& InDelegate, float InDelay = 0.0f);

	/** Removes the delegate of Handle, also from inside a Tick; an expired handle is ignored. Any thread. */
	static void RemoveTicker(FDelegateHandle Handle);

	/** Advances the ticker's clock by DeltaTime and runs every delegate that is due, in the order they were added. */
	void Tick(float DeltaTime);

	struct FElement
	{
		FTSTicker* Owner = nullptr;
		FTickerDelegate Delegate;
		double DelaySeconds = 0.0;
		double FireTime = 0.0;
		double LastFireTime = 0.0;
		bool bRemoved = false;
	};

private:
	void Remove(FElement* Element);

	/** Guards Elements, CurrentTime and every element's bRemoved. */
	mutable FCriticalSection ElementsLock;
	TArray<TSharedPtr<FElement>> Elements;
	double CurrentTime = 0.0;
};
