/*
 * Runs delegates on a clock owned by each ticker, with one shared instance available through
 * GetCoreTicker. AddTicker schedules an element DelaySeconds past the current clock, and Tick
 * advances the clock and fires every element that is due. A false result or an unbound delegate
 * removes the element; otherwise it is due again a full delay after the tick in which it fired.
 * ElementsLock guards element state but is released while delegates run.
 */
#include "Containers/Ticker.h"

#include "Math/UnrealMath.h"

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker CoreTicker;
	return CoreTicker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& InDelegate, float InDelay)
{
	TSharedPtr<FElement> Element = MakeShared<FElement>();
	Element->Owner = this;
	Element->Delegate = InDelegate;
	// A negative delay clamps to 0, which makes the element due on every Tick.
	Element->DelaySeconds = FMath::Max(double(InDelay), 0.0);
	FScopeLock Lock(&ElementsLock);
	Element->FireTime = CurrentTime + Element->DelaySeconds;
	Element->LastFireTime = CurrentTime;
	Elements.Add(Element);
	return Element;
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	if (const TSharedPtr<FElement> Element = Handle.Pin())
	{
		Element->Owner->Remove(Element.Get());
	}
}

void FTSTicker::Remove(FElement* Element)
{
	FScopeLock Lock(&ElementsLock);
	// The flag lets a Tick that already holds this element in its due list skip it.
	Element->bRemoved = true;
	Elements.RemoveAll([Element](const TSharedPtr<FElement>& Entry) { return Entry.Get() == Element; });
}

void FTSTicker::Tick(float DeltaTime)
{
	TArray<TSharedPtr<FElement>> Due;
	double Now = 0.0;
	{
		FScopeLock Lock(&ElementsLock);
		CurrentTime += double(DeltaTime);
		Now = CurrentTime;
		for (const TSharedPtr<FElement>& Element : Elements)
		{
			if (Element->FireTime <= Now)
			{
				Due.Add(Element);
			}
		}
	}
	// Delegates run outside the lock: they may add or remove tickers, their own included.
	for (const TSharedPtr<FElement>& Element : Due)
	{
		{
			FScopeLock Lock(&ElementsLock);
			if (Element->bRemoved)
			{
				continue;
			}
		}
		// For example, an element added at clock 1.0 with delay 0.5 and ticked in steps of 0.3
		// fires at 1.6 with 0.6 elapsed, then falls due again at 2.1.
		const float SinceLast = float(Now - Element->LastFireTime);
		const bool bKeep = Element->Delegate.IsBound() && Element->Delegate.Execute(SinceLast);
		if (!bKeep)
		{
			Remove(Element.Get());
			continue;
		}
		FScopeLock Lock(&ElementsLock);
		Element->LastFireTime = Now;
		Element->FireTime = Now + Element->DelaySeconds;
	}
}
