/*
 * Checks FMessageDialog::Open when no person is present and when one is simulated. Unattended, it
 * must return a fixed answer for each button set and leave queued answers alone. Attended, it
 * takes answers from a queue in the order they were added and records every box.
 * FMessageDialogTestControl holds the queue, the record and an observer as state shared across
 * tests. The fixture resets that state before and after each test, and TearDown also clears both
 * unattended flags so one test's setting cannot carry into the next.
 */
#include "Misc/MessageDialog.h"

#include "CoreGlobals.h"
#include "Misc/App.h"
#include "Tests/LogCapture.h"
#include "Tests/MessageDialogTestControl.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
	class MessageDialogTest : public ::testing::Test
	{
	protected:
		// Resetting in SetUp as well means each test starts with an empty queue and an empty
		// record, whatever ran earlier in the process.
		virtual void SetUp() override { FMessageDialogTestControl::Reset(); }
		virtual void TearDown() override
		{
			FMessageDialogTestControl::Reset();
			// Two separate flags make a run unattended, and each test sets one of them. Both are
			// cleared so that a leftover flag cannot make later dialogs answer by default instead
			// of using the queue.
			FApp::SetUnattended(false);
			GIsRunningUnattendedScript = false;
		}
	};
} // namespace

TEST_F(MessageDialogTest, UnattendedShowsNothingAndGivesTheCautiousAnswerOfEachButtonSet)
{
	struct FCase
	{
		const char* Name;
		EAppMsgType::Type Type;
		EAppReturnType::Type Expected;
	};
	// Each row pairs a button set with the answer expected when nobody is present. Most rows
	// expect the choice that does not go ahead, No or Cancel. A box with only Ok gets Ok, and
	// YesNoYesAll gets Yes.
	const FCase Cases[] = {
		{"Ok", EAppMsgType::Ok, EAppReturnType::Ok},
		{"YesNo", EAppMsgType::YesNo, EAppReturnType::No},
		{"OkCancel", EAppMsgType::OkCancel, EAppReturnType::Cancel},
		{"YesNoCancel", EAppMsgType::YesNoCancel, EAppReturnType::Cancel},
		{"CancelRetryContinue", EAppMsgType::CancelRetryContinue, EAppReturnType::Cancel},
		{"YesNoYesAllNoAll", EAppMsgType::YesNoYesAllNoAll, EAppReturnType::No},
		{"YesNoYesAll", EAppMsgType::YesNoYesAll, EAppReturnType::Yes},
	};
	FApp::SetUnattended(true);
	// A queued answer is for a person; unattended, nobody takes it.
	FMessageDialogTestControl::QueueAnswer(EAppReturnType::Retry);
	FLogCapture Log;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FMessageDialog::Open(Case.Type, FText::FromString(TEXT("Proceed?"))), Case.Expected);
	}
	// The single queued Retry is still there after all seven boxes, which shows that unattended
	// answering never pops the queue.
	EXPECT_EQ(FMessageDialogTestControl::GetNumQueuedAnswers(), 1);
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty());
	const TArray<FRecordedMessageDialog> Recorded = FMessageDialogTestControl::GetRecorded();
	ASSERT_EQ(Recorded.Num(), static_cast<int32>(std::size(Cases)));
	// Index 1 is the YesNo row, so the record keeps the order of the calls and marks an answer
	// given by default.
	EXPECT_TRUE(Recorded[1].bAnsweredByDefault);
	EXPECT_EQ(Recorded[1].Type, EAppMsgType::YesNo);
	EXPECT_EQ(Recorded[1].Message.ToString(), FString(TEXT("Proceed?")));
}

TEST_F(MessageDialogTest, AnUnattendedScriptGetsTheDefaultItNames)
{
	GIsRunningUnattendedScript = true;
	// With GIsRunningUnattendedScript set, the overload that names a default returns it, here Yes.
	// The overload without one falls back to the button set's own default, No for YesNo.
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, EAppReturnType::Yes, FText::FromString(TEXT("Replace?"))), EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Replace?"))), EAppReturnType::No);
}

TEST_F(MessageDialogTest, APersonAnswersInTheOrderQueuedAndEveryBoxIsRecorded)
{
	FMessageDialogTestControl::QueueAnswer(EAppReturnType::Yes);
	FMessageDialogTestControl::QueueAnswer(EAppReturnType::Cancel);
	TArray<FString> SeenBeforeAnswer;
	// The observer runs as each box opens, before its answer is taken. It sees the message and
	// title, and a missing title reads as empty, which gives "Second/".
	FMessageDialogTestControl::SetOpenedObserver([&SeenBeforeAnswer](const FRecordedMessageDialog& Dialog) {
		SeenBeforeAnswer.Add(Dialog.Message.ToString() + TEXT("/") + Dialog.Title.ToString());
	});
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("First")), FText::FromString(TEXT("One"))), EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgCategory::Error, EAppMsgType::YesNoCancel, FText::FromString(TEXT("Second"))), EAppReturnType::Cancel);
	EXPECT_EQ(SeenBeforeAnswer, (TArray<FString>{TEXT("First/One"), TEXT("Second/")}));
	const TArray<FRecordedMessageDialog> Recorded = FMessageDialogTestControl::GetRecorded();
	ASSERT_EQ(Recorded.Num(), 2);
	EXPECT_EQ(Recorded[0].Answer, EAppReturnType::Yes);
	EXPECT_FALSE(Recorded[0].bAnsweredByDefault);
	EXPECT_EQ(Recorded[1].Category, EAppMsgCategory::Error);
	EXPECT_EQ(Recorded[1].Type, EAppMsgType::YesNoCancel);
	// The two boxes took the two queued answers, so the queue ends empty.
	EXPECT_EQ(FMessageDialogTestControl::GetNumQueuedAnswers(), 0);
}

TEST_F(MessageDialogTest, ABoxNobodyAnswersIsAnErrorAndGetsTheDefault)
{
	FLogCapture Log;
	// This run is not unattended and the queue is empty. The box still returns OkCancel's default,
	// Cancel, and the next check requires exactly one error naming the message.
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::OkCancel, FText::FromString(TEXT("Delete it?"))), EAppReturnType::Cancel);
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Message dialog opened with no answer queued: Delete it?")), 1);
	ASSERT_EQ(FMessageDialogTestControl::GetRecorded().Num(), 1);
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded()[0].bAnsweredByDefault);
}
