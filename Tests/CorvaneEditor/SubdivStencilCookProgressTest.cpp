// Progress a stencil cook reports, level by level, to the slow-task display.

#include "SubdivStencilCookTestSupport.h"

#include "Misc/SlowTask.h"
#include "Tests/PlatformTimeTestControl.h"
#include "Tests/SlowTaskCapture.h"

#include <gtest/gtest.h>

namespace
{
	using FSeenFrame = FSlowTaskCapture::FFrame;
	using FRecordingSink = FSlowTaskCapture;
}

TEST(SubdivStencilCook, ReportsOneProgressFramePerRefinedLevel)
{
	struct FCase
	{
		const char* Name;
		int32 Level;
		// An enclosing task whose display is already open, as a cook dialog has; without it only the cook's own delay opens one.
		bool bEnclosingDisplay;
		bool bCooks;
		TArray<FString> Expected;
	};
	const FCase Cases[] = {
		{"level 3 under an open display", 3, true, true, {TEXT("Cooking level 1 of 3..."), TEXT("Cooking level 2 of 3..."), TEXT("Cooking level 3 of 3...")}},
		{"level 1 under an open display", 1, true, true, {TEXT("Cooking level 1 of 1...")}},
		{"level 0 refines nothing", 0, true, true, {}},
		{"refused level starts no frame", -1, true, false, {}},
		{"quick level 3 cook shows nothing on its own", 3, false, true, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Frozen, so the cook never runs past its own delay.
		FScopedPlatformTimeOverride Clock(50.0);
		FRecordingSink Sink;
		TArray<SubdivCookedLevel> Levels;
		FString Error;
		{
			FScopedSlowTask Enclosing(1.0f, INVTEXT("Cook dialog"), Case.bEnclosingDisplay);
			Enclosing.MakeDialog();
			Enclosing.EnterProgressFrame(1.0f);
			Sink.Frames.Reset();
			EXPECT_EQ(BuildAllLevels(MakeMixedSampleCage(), Case.Level, Levels, Error), Case.bCooks) << TCHAR_TO_UTF8(*Error);
		}
		ASSERT_EQ(Sink.Frames.Num(), Case.Expected.Num());
		for (int32 Index = 0; Index < Case.Expected.Num(); ++Index)
		{
			SCOPED_TRACE(testing::Message() << "frame " << Index);
			EXPECT_STREQ(TCHAR_TO_UTF8(*Sink.Frames[Index].Message), TCHAR_TO_UTF8(*Case.Expected[Index]));
			EXPECT_EQ(Sink.Frames[Index].Depth, 1);
			EXPECT_FLOAT_EQ(Sink.Frames[Index].OverallFraction, static_cast<float>(Index) / static_cast<float>(Case.Level));
		}
	}
}
