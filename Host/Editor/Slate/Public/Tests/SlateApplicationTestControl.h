#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

class SWindow;

/** Answers for modal windows: each modal window that opens takes the oldest queued handler. */
struct SLATE_API FSlateApplicationTestControl
{
	using FModalHandler = TFunction<void(const TSharedRef<SWindow>&)>;

	static void QueueModalHandler(FModalHandler Handler);
	static int32 GetNumQueuedModalHandlers();
	static void ClearModalHandlers();
	/** Called with each window as it opens, before any handler runs (the editor script prints it). */
	static void SetWindowOpenedObserver(FModalHandler Observer);
};
