/*
 * Shows message dialogs by answering them from a queue instead of showing any window, and records
 * each one. Every Open overload funnels into the five-argument form, which fills an
 * FRecordedMessageDialog. That form takes a queued answer only when the process is not unattended,
 * and appends the result to the shared recorded list. FMessageDialogTestControl reads and changes
 * the same function-local state to queue answers and inspect what was shown.
 */
#include "Misc/MessageDialog.h"

#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Tests/MessageDialogTestControl.h"
#include "Tests/QueuedDialogAnswers.h"

DEFINE_LOG_CATEGORY_STATIC(LogMessageDialog, Log, All);

namespace
{
	// A function-local static, so the queue and the record exist from the first dialog or
	// test-control call onward.
	TQueuedDialogAnswers<EAppReturnType::Type, FRecordedMessageDialog>& State()
	{
		static TQueuedDialogAnswers<EAppReturnType::Type, FRecordedMessageDialog> Instance;
		return Instance;
	}

	// Ok-only dialogs answer Ok, yes/no kinds answer No, kinds with a cancel choice answer Cancel,
	// and any unlisted type answers Yes.
	EAppReturnType::Type DefaultAnswer(EAppMsgType::Type MessageType)
	{
		switch (MessageType)
		{
		case EAppMsgType::Ok:
			return EAppReturnType::Ok;
		case EAppMsgType::YesNo:
		case EAppMsgType::YesNoYesAllNoAll:
			return EAppReturnType::No;
		case EAppMsgType::OkCancel:
		case EAppMsgType::YesNoCancel:
		case EAppMsgType::CancelRetryContinue:
		case EAppMsgType::YesNoYesAllNoAllCancel:
			return EAppReturnType::Cancel;
		default:
			return EAppReturnType::Yes;
		}
	}
} // namespace

// Overloads without a category use Warning.
EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message)
{
	return Open(EAppMsgCategory::Warning, MessageType, Message);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	return Open(EAppMsgCategory::Warning, MessageType, Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	return Open(MessageCategory, MessageType, DefaultAnswer(MessageType), Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title)
{
	return Open(EAppMsgCategory::Warning, MessageType, DefaultValue, Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue,
	const FText& Message, const FText& Title)
{
	// Only the game thread may open a dialog, so the shared state is not locked here.
	check(IsInGameThread());
	FRecordedMessageDialog Dialog;
	Dialog.Category = MessageCategory;
	Dialog.Type = MessageType;
	Dialog.Message = Message;
	Dialog.Title = Title;
	Dialog.Answer = DefaultValue;
	// The dialog starts as answered by default; it stays that way unless a queued answer replaces
	// it.
	Dialog.bAnsweredByDefault = true;
	auto& Dialogs = State();
	Dialogs.Opened(Dialog);
	// In unattended mode the default answer is kept and the queue is not consumed, so answers
	// queued for a later attended run stay in place.
	if (FApp::IsUnattended() || GIsRunningUnattendedScript)
	{
		UE_LOG(LogMessageDialog, Log, TEXT("Message dialog shown unattended, answered %d: %s"), static_cast<int32>(DefaultValue), *Message.ToString());
	}
	else if (const TOptional<EAppReturnType::Type> Answer = Dialogs.TakeAnswer())
	{
		// A queued answer overrides DefaultValue, and the flag records that it was not the
		// default.
		Dialog.Answer = Answer.GetValue();
		Dialog.bAnsweredByDefault = false;
	}
	else
	{
		// With nothing queued, the call still returns DefaultValue but logs an error.
		UE_LOG(LogMessageDialog, Error, TEXT("Message dialog opened with no answer queued: %s"), *Message.ToString());
	}
	// The dialog is recorded after its answer is settled, so the record holds the value that is
	// returned.
	Dialogs.Recorded.Add(Dialog);
	return Dialog.Answer;
}

void FMessageDialog::Debugf(const FText& Message, const FText& Title)
{
	// An Info Ok dialog whose answer is discarded.
	Open(EAppMsgCategory::Info, EAppMsgType::Ok, Message, Title);
}

void FMessageDialogTestControl::QueueAnswer(EAppReturnType::Type Answer)
{
	// Answers are used one per attended dialog by TakeAnswer.
	State().Queue(Answer);
}

int32 FMessageDialogTestControl::GetNumQueuedAnswers()
{
	return State().NumQueued();
}

TArray<FRecordedMessageDialog> FMessageDialogTestControl::GetRecorded()
{
	return State().Recorded;
}

void FMessageDialogTestControl::SetOpenedObserver(TFunction<void(const FRecordedMessageDialog&)> Observer)
{
	State().Observer = MoveTemp(Observer);
}

void FMessageDialogTestControl::Reset()
{
	State().Reset();
}
