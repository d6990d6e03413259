/*
 * Drives FScopedSlowTask under a pinned clock and checks what a recording sink receives for each
 * progress frame: its text, the share of the whole job done before it, and its nesting depth. The
 * tests cover immediate and delayed dialogs, and nested tasks splitting the current frame of their
 * parent. They also cover a display opened by an inner task closing with it, disabled tasks, and
 * swapping the global progress sink. The clock override comes before the sink and the tasks, and
 * the tasks close by leaving their scope before the collected frames are compared.
 */
#include "CoreMinimal.h"
#include "Misc/SlowTask.h"
#include "Tests/PlatformTimeTestControl.h"
#include "Tests/SlowTaskCapture.h"

#include <gtest/gtest.h>

namespace
{
	using FSeenFrame = FSlowTaskCapture::FFrame;
	using FRecordingSink = FSlowTaskCapture;

	// Stops at once if the counts differ, so the loop never indexes past Seen. Otherwise it
	// compares text exactly, fraction with float tolerance, and depth, and labels each failure
	// with its frame index.
	void ExpectFrames(const TArray<FSeenFrame>& Seen, std::initializer_list<FSeenFrame> Expected)
	{
		ASSERT_EQ(Seen.Num(), static_cast<int32>(Expected.size()));
		int32 Index = 0;
		for (const FSeenFrame& Frame : Expected)
		{
			SCOPED_TRACE(testing::Message() << "frame " << Index);
			EXPECT_STREQ(TCHAR_TO_UTF8(*Seen[Index].Message), TCHAR_TO_UTF8(*Frame.Message));
			EXPECT_FLOAT_EQ(Seen[Index].OverallFraction, Frame.OverallFraction);
			EXPECT_EQ(Seen[Index].Depth, Frame.Depth);
			++Index;
		}
	}
}

TEST(SlowTask, SinkSeesEveryFrameWithItsTextAndTheShareDoneBeforeIt)
{
	FScopedPlatformTimeOverride Clock(10.0);
	FRecordingSink Sink;
	{
		FScopedSlowTask Task(4.0f, INVTEXT("Working"));
		Task.MakeDialog();
		Task.EnterProgressFrame(1.0f, INVTEXT("step one"));
		Task.EnterProgressFrame(2.0f, INVTEXT("step two"));
		// A frame without text shows the task's own message.
		Task.EnterProgressFrame();
	}
	// With a total of 4 and frames of 1, 2 and 1, the shares done before each frame are 0, 1/4 =
	// 0.25 and 3/4 = 0.75.
	ExpectFrames(Sink.Frames, {{TEXT("step one"), 0.0f, 0}, {TEXT("step two"), 0.25f, 0}, {TEXT("Working"), 0.75f, 0}});
}

TEST(SlowTask, DelayedDisplayOpensOnlyOnceTheTaskHasRunLongerThanTheThreshold)
{
	// Each case runs four frames of size 1 against a clock starting at 100. The elapsed time is
	// the running sum of Advances, and the display opens only once that sum is strictly above
	// Threshold.
	struct FCase
	{
		const char* Name;
		bool bDelayed;
		float Threshold;
		// Seconds the clock moves on before each of the four frames.
		double Advances[4];
		// Which frames the sink sees.
		bool Seen[4];
	};
	// In the second case 0.5+0.5 reaches exactly 1.0 at frame 1 and never passes it, so nothing is
	// seen. In the third, 0.5+0.6 gives 1.1 at frame 1, which opens the display for frames 1 to 3.
	// With threshold 0, frame 0 comes at 0 elapsed and stays hidden, while frame 1 at 0.001 is
	// shown.
	const FCase Cases[] = {
		{"quick task shows nothing", true, 1.0f, {0.1, 0.1, 0.1, 0.1}, {false, false, false, false}},
		{"exactly at the threshold is not past it", true, 1.0f, {0.5, 0.5, 0.0, 0.0}, {false, false, false, false}},
		{"opens at the first frame past it and stays open", true, 1.0f, {0.5, 0.6, 0.0, 0.0}, {false, true, true, true}},
		{"zero threshold opens once any time has passed", true, 0.0f, {0.0, 0.001, 0.0, 0.0}, {false, true, true, true}},
		{"no display asked for shows nothing however long", false, 0.0f, {5.0, 5.0, 5.0, 5.0}, {false, false, false, false}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScopedPlatformTimeOverride Clock(100.0);
		FRecordingSink Sink;
		TArray<FString> Expected;
		{
			FScopedSlowTask Task(4.0f, INVTEXT("Delayed"));
			if (Case.bDelayed)
			{
				Task.MakeDialogDelayed(Case.Threshold);
			}
			for (int32 Frame = 0; Frame < 4; ++Frame)
			{
				FPlatformTimeTestControl::AdvanceSeconds(Case.Advances[Frame]);
				const FString Text = FString::Printf(TEXT("frame %d"), Frame);
				Task.EnterProgressFrame(1.0f, FText::FromString(Text));
				if (Case.Seen[Frame])
				{
					Expected.Add(Text);
				}
			}
			// After the four frames the dialog is open exactly when at least one frame was
			// expected to be seen.
			EXPECT_EQ(Task.IsDialogOpen(), !Expected.IsEmpty());
		}
		TArray<FString> SeenTexts;
		for (const FSeenFrame& Frame : Sink.Frames)
		{
			SeenTexts.Add(Frame.Message);
		}
		EXPECT_EQ(SeenTexts, Expected);
	}
}

TEST(SlowTask, NestedTaskSplitsItsParentsFrameAndFallsBackToTheEnclosingText)
{
	FScopedPlatformTimeOverride Clock(0.0);
	FRecordingSink Sink;
	{
		FScopedSlowTask Outer(2.0f, INVTEXT("Outer"));
		Outer.MakeDialog();
		Outer.EnterProgressFrame(1.0f, INVTEXT("first half"));
		{
			FScopedSlowTask Inner(4.0f, INVTEXT("Inner"));
			Inner.EnterProgressFrame(1.0f, INVTEXT("inner one"));
			Inner.EnterProgressFrame(2.0f);
			{
				// Neither this task nor its frame has text: the nearest enclosing text is shown.
				FScopedSlowTask Innermost(1.0f);
				Innermost.EnterProgressFrame(1.0f);
			}
		}
		Outer.EnterProgressFrame(1.0f, INVTEXT("second half"));
	}
	// Outer's first frame covers 0 to 0.5, and Inner's total of 4 splits it, so Inner's second
	// frame starts at 1/4 of 0.5 = 0.125. Innermost adds depth 2 and begins where its parent frame
	// begins, so it also reports 0.125. Outer's second frame starts at 0.5.
	ExpectFrames(Sink.Frames,
		{
			{TEXT("first half"), 0.0f, 0},
			{TEXT("inner one"), 0.0f, 1},
			{TEXT("Inner"), 0.125f, 1},
			{TEXT("Inner"), 0.125f, 2},
			{TEXT("second half"), 0.5f, 0},
		});
}

TEST(SlowTask, DisplayOpenedByANestedTaskClosesWithIt)
{
	FScopedPlatformTimeOverride Clock(0.0);
	FRecordingSink Sink;
	{
		FScopedSlowTask Outer(2.0f, INVTEXT("Outer"));
		// No dialog has been asked for yet, so this frame is not reported.
		Outer.EnterProgressFrame(1.0f, INVTEXT("unseen before"));
		{
			FScopedSlowTask Inner(1.0f, INVTEXT("Inner"));
			Inner.MakeDialog();
			Inner.EnterProgressFrame(1.0f, INVTEXT("inner step"));
		}
		Outer.EnterProgressFrame(1.0f, INVTEXT("unseen after"));
	}
	// Only the inner frame is reported, at depth 1. Once Inner leaves scope the display is gone,
	// and Outer's later frame is not seen either.
	ExpectFrames(Sink.Frames, {{TEXT("inner step"), 0.0f, 1}});
}

TEST(SlowTask, EnclosingTasksDelayOpensTheDisplayForItsNestedFrames)
{
	FScopedPlatformTimeOverride Clock(0.0);
	FRecordingSink Sink;
	{
		FScopedSlowTask Outer(1.0f, INVTEXT("Outer"));
		Outer.MakeDialogDelayed(1.0f);
		Outer.EnterProgressFrame(1.0f, INVTEXT("outer"));
		FScopedSlowTask Inner(2.0f, INVTEXT("Inner"));
		Inner.EnterProgressFrame(1.0f, INVTEXT("quick"));
		FPlatformTimeTestControl::AdvanceSeconds(2.0);
		Inner.EnterProgressFrame(1.0f, INVTEXT("slow"));
	}
	// At time 0 neither Outer's frame nor Inner's first frame is past the one-second delay. After
	// two seconds Inner's second frame is, and since Inner's total of 2 splits Outer's single
	// frame, it starts at 0.5 at depth 1.
	ExpectFrames(Sink.Frames, {{TEXT("slow"), 0.5f, 1}});
}

TEST(SlowTask, DisabledTaskReportsNothingAndDoesNotNest)
{
	FScopedPlatformTimeOverride Clock(0.0);
	FRecordingSink Sink;
	{
		// The false third argument disables the task: its dialog and frame report nothing, and
		// Task below is reported at depth 0 as if Disabled were absent.
		FScopedSlowTask Disabled(1.0f, INVTEXT("Disabled"), false);
		Disabled.MakeDialog();
		Disabled.EnterProgressFrame(1.0f, INVTEXT("never"));
		EXPECT_FALSE(Disabled.IsDialogOpen());
		FScopedSlowTask Task(1.0f, INVTEXT("Task"));
		Task.MakeDialog();
		Task.EnterProgressFrame(1.0f, INVTEXT("seen"));
	}
	ExpectFrames(Sink.Frames, {{TEXT("seen"), 0.0f, 0}});
}

TEST(SlowTask, SettingASinkHandsBackTheOneItReplaces)
{
	int32 FirstCalls = 0;
	int32 SecondCalls = 0;
	// SetProgressSink returns the sink it replaces, so Original keeps whatever was installed
	// before and First ends up holding the sink that counts FirstCalls.
	FSlowTaskProgressSink Original = FSlowTask::SetProgressSink(FSlowTaskProgressSink::CreateLambda([&FirstCalls](const FSlowTaskProgress&) { ++FirstCalls; }));
	FSlowTaskProgressSink First = FSlowTask::SetProgressSink(FSlowTaskProgressSink::CreateLambda([&SecondCalls](const FSlowTaskProgress&) { ++SecondCalls; }));
	{
		FScopedSlowTask Task(1.0f);
		Task.MakeDialog();
		Task.EnterProgressFrame();
	}
	// Putting First back sends the second task's frame to FirstCalls, so each counter ends at 1.
	// Original goes back last so later tests see the former sink.
	FSlowTask::SetProgressSink(MoveTemp(First));
	{
		FScopedSlowTask Task(1.0f);
		Task.MakeDialog();
		Task.EnterProgressFrame();
	}
	FSlowTask::SetProgressSink(MoveTemp(Original));
	EXPECT_EQ(FirstCalls, 1);
	EXPECT_EQ(SecondCalls, 1);
}
