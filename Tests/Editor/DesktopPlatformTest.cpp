/*
 * Drives the desktop platform's open-file dialog through FDesktopPlatformTestControl, whose queued
 * answers and cancels are consumed one per dialog in queue order, and which records each call's
 * arguments and outcome. The fixture resets that control before and after every test so queues,
 * records and availability do not carry over. The tests cover ordering, single versus multiple
 * selection, a dialog with nothing queued, and a system with no platform.
 */
#include "DesktopPlatformModule.h"

#include "Tests/DesktopPlatformTestControl.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
	class DesktopPlatformTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override { FDesktopPlatformTestControl::Reset(); }
		virtual void TearDown() override { FDesktopPlatformTestControl::Reset(); }

		/** Opens a dialog with fixed arguments and the given flags. */
		static bool Open(uint32 Flags, TArray<FString>& OutFilenames)
		{
			IDesktopPlatform* Platform = FDesktopPlatformModule::Get();
			if (!Platform)
			{
				ADD_FAILURE() << "no desktop platform";
				return false;
			}
			// Static so the parent-window pointer stays valid and identical across calls; the
			// tests only check that the recorded handle is non-null.
			static int32 ParentWindow = 0;
			return Platform->OpenFileDialog(&ParentWindow, TEXT("Pick"), TEXT("/tmp/start"), TEXT("a.abc"), TEXT("Alembic caches (*.abc)|*.abc"), Flags,
				OutFilenames);
		}
	};
} // namespace

TEST_F(DesktopPlatformTest, DialogsTakeTheQueuedAnswersInOrderAndRecordTheirArguments)
{
	FDesktopPlatformTestControl::QueueOpenFileAnswer({TEXT("/data/rock.abc")});
	FDesktopPlatformTestControl::QueueCancel();
	// Files starts with a stale entry: a confirmed dialog must replace the array's contents, and
	// the cancel that follows must leave it empty.
	TArray<FString> Files = {TEXT("stale")};
	EXPECT_TRUE(Open(EFileDialogFlags::None, Files));
	EXPECT_EQ(Files, TArray<FString>{TEXT("/data/rock.abc")});
	EXPECT_FALSE(Open(EFileDialogFlags::None, Files));
	EXPECT_TRUE(Files.IsEmpty());

	const TArray<FRecordedFileDialog> Recorded = FDesktopPlatformTestControl::GetRecorded();
	ASSERT_EQ(Recorded.Num(), 2);
	EXPECT_NE(Recorded[0].ParentWindowHandle, nullptr);
	EXPECT_EQ(Recorded[0].DialogTitle, FString(TEXT("Pick")));
	EXPECT_EQ(Recorded[0].DefaultPath, FString(TEXT("/tmp/start")));
	EXPECT_EQ(Recorded[0].DefaultFile, FString(TEXT("a.abc")));
	EXPECT_EQ(Recorded[0].FileTypes, FString(TEXT("Alembic caches (*.abc)|*.abc")));
	// EFileDialogFlags::None is recorded as the raw value 0.
	EXPECT_EQ(Recorded[0].Flags, 0u);
	EXPECT_TRUE(Recorded[0].bConfirmed);
	EXPECT_FALSE(Recorded[1].bConfirmed);
}

TEST_F(DesktopPlatformTest, ASingleSelectionDialogHandsBackOneFileAndAMultipleOneAll)
{
	const TArray<FString> Two = {TEXT("/a.abc"), TEXT("/b.abc")};
	FDesktopPlatformTestControl::QueueOpenFileAnswer(Two);
	FDesktopPlatformTestControl::QueueOpenFileAnswer(Two);
	TArray<FString> Files;
	EXPECT_TRUE(Open(EFileDialogFlags::None, Files));
	// Without the Multiple flag only the first queued path, "/a.abc", comes back even though two
	// were queued; with Multiple both are returned in order.
	EXPECT_EQ(Files, TArray<FString>{TEXT("/a.abc")});
	EXPECT_TRUE(Open(EFileDialogFlags::Multiple, Files));
	EXPECT_EQ(Files, Two);
}

TEST_F(DesktopPlatformTest, ADialogNobodyAnswersIsAnErrorAndCancelled)
{
	FLogCapture Log;
	TArray<FString> Files;
	EXPECT_FALSE(Open(EFileDialogFlags::None, Files));
	// A dialog with nothing queued returns false, logs exactly one error naming its title "Pick",
	// and is still recorded as a call.
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("File dialog 'Pick' opened with no answer queued")), 1);
	EXPECT_EQ(FDesktopPlatformTestControl::GetRecorded().Num(), 1);
}

TEST_F(DesktopPlatformTest, ASystemWithoutADesktopHasNoPlatform)
{
	FDesktopPlatformTestControl::SetAvailable(false);
	EXPECT_EQ(FDesktopPlatformModule::Get(), nullptr);
	// Reset restores availability, so Get returns a platform again after being null.
	FDesktopPlatformTestControl::Reset();
	EXPECT_NE(FDesktopPlatformModule::Get(), nullptr);
}
