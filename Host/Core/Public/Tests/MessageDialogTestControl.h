#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/MessageDialog.h"
#include "Templates/Function.h"

/** One message box as it was opened, and how it was answered. */
struct FRecordedMessageDialog
{
	EAppMsgCategory Category = EAppMsgCategory::Warning;
	EAppMsgType::Type Type = EAppMsgType::Ok;
	FText Message;
	FText Title;
	EAppReturnType::Type Answer = EAppReturnType::Ok;
	/** Whether a person (a queued answer) or the default answered. */
	bool bAnsweredByDefault = false;
};

/**
 * Test control of message boxes: every box is recorded, and one shown to a person takes the oldest
 * queued answer. A box shown with no answer queued logs an error and returns its default, as a modal
 * window without a handler does. Nothing under Source/ includes this.
 */
struct CORE_API FMessageDialogTestControl
{
	static void QueueAnswer(EAppReturnType::Type Answer);
	static int32 GetNumQueuedAnswers();
	/** Every box opened since the last Reset, oldest first. */
	static TArray<FRecordedMessageDialog> GetRecorded();
	/** Called with each box as it opens, before it is answered (the editor script prints it). */
	static void SetOpenedObserver(TFunction<void(const FRecordedMessageDialog&)> Observer);
	/** Forgets the record, the queued answers and the observer. */
	static void Reset();
};
