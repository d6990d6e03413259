/*
 * Tests bringing an Alembic cache chosen outside the project into the project's AlembicSource
 * folder so that a cook can read it from there. PlanAlembicCacheCopy decides between copy, skip
 * and conflict from whether the target exists and from both files' sizes and times.
 * CopyAlembicCacheIntoProject acts on that plan: on a conflict it opens a modal dialog, which the
 * tests answer through queued handlers, and it hands back the path the cook should read, plus an
 * error text on failure. An optional pending-copy out-parameter keeps a fresh or replacing copy
 * undoable until Commit. The fixture builds a per-process project and source file and brings up
 * Slate with the main frame, and TearDown resets every global test control that SetUp or the tests
 * change.
 */
#include "Editor/SubdivAlembicCacheCopy.h"
#include "Editor/SubdivAlembicConflictDialog.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PathsTestControl.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	// Timestamp given to the exported source. The copy must carry it over, so that a later
	// unchanged export matches the copy on both size and time and is skipped.
	const FDateTime SourceTime(2024, 5, 1, 10, 30, 0);
	// Exact warning text expected when an existing project copy is kept. The tests count log
	// entries that match it word for word.
	FString KeptWarning(const FString& TargetPath, const FString& SourcePath)
	{
		return FString::Printf(
			TEXT("Corvane: kept the existing '%s' -- cooking the originally chosen '%s' instead, so its path stays absolute and Migrate will NOT carry the cache"),
			*TargetPath, *SourcePath);
	}

	/** A project folder and, outside it, an exported cache Exports/S50.abc with a known time; Slate and the main frame up. */
	class SubdivAlembicCacheCopyTest : public ::testing::Test
	{
	protected:
		// The temporary root is named after the process id and wiped first, so leftovers from an
		// earlier run cannot create false conflicts. The target mirrors the source's place under
		// the root: Exports/S50.abc outside the project maps to AlembicSource/Exports/S50.abc
		// inside it.
		virtual void SetUp() override
		{
			const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivAlembicCacheCopyTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Project");
			RootDir = UTF8_TO_TCHAR(Root.string().c_str());
			ProjectDir = RootDir / TEXT("Project/");
			FPathsTestControl::SetProjectDir(ProjectDir);
			SourcePath = RootDir / TEXT("Exports/S50.abc");
			TargetPath = ProjectDir + TEXT("AlembicSource/Exports/S50.abc");
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("exported cache, version two"), *SourcePath));
			ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*SourcePath, SourceTime));
			// Slate and the main frame must exist because a conflict opens a modal window parented
			// to the main frame.
			FSlateApplication::Create();
			IMainFrameModule::Get().CreateDefaultMainFrame(false, false);
		}

		virtual void TearDown() override
		{
			// Queued handlers are cleared before Slate shuts down, so an unused handler cannot
			// carry over into the next test. The unattended flag, injected file failures and the
			// project-directory override are reset before the temporary tree is deleted.
			FSlateApplicationTestControl::ClearModalHandlers();
			FSlateApplication::Shutdown();
			FApp::SetUnattended(false);
			FFileManagerTestControl::Reset();
			FPathsTestControl::SetProjectDir(FString());
			IFileManager::Get().DeleteDirectory(*RootDir, false, true);
		}

		/** An earlier project copy that differs from the source: older and shorter. */
		void WriteEarlierCopy()
		{
			// The earlier copy differs from the source in both content length and timestamp, so
			// PlanAlembicCacheCopy reports Conflict for it.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("earlier copy"), *TargetPath));
			ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*TargetPath, FDateTime(2023, 1, 2, 3, 4, 5)));
		}

		static FString ReadText(const FString& Path)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *Path);
			return Text;
		}

		/** Answers the next conflict dialog by clicking the button labelled Label, recording the window's tree. */
		void AnswerWith(const FString& Label)
		{
			// The handler runs when the next modal window opens. It snapshots the widget tree and
			// the window for later checks, then clicks the labelled button. Handlers form a queue,
			// so each AnswerWith call answers one dialog.
			FSlateApplicationTestControl::QueueModalHandler([this, Label](const TSharedRef<SWindow>& Window) {
				DialogTree = FSlateTestDriver::DescribeWidgetTree(Window);
				DialogWindow = Window;
				const TSharedPtr<SWidget> Button = FSlateTestDriver::FindByText(Window, Label);
				ASSERT_TRUE(Button.IsValid());
				EXPECT_TRUE(FSlateTestDriver::Click(Button.ToSharedRef()));
			});
		}

		/** The names of the files in Dir, sorted. */
		static TArray<FString> FilesIn(const FString& Dir)
		{
			TArray<FString> Names;
			// Lists only the files directly inside Dir, not directories, so a leftover temporary
			// copy would appear in the result.
			IFileManager::Get().FindFiles(Names, *(Dir / TEXT("*")), true, false);
			return Names;
		}

		FString RootDir;
		FString ProjectDir;
		FString SourcePath;
		FString TargetPath;
		FString DialogTree;
		// Kept so the test can inspect the window's flags after the modal loop has returned.
		TSharedPtr<SWindow> DialogWindow;
	};
} // namespace

// Tests the decision on its own. With no existing target, both cases checked plan a copy whatever
// the sizes and times. An existing target with equal size and time is skipped. A one-byte or
// one-hour difference is a conflict. The underlying values of the answer enum are pinned as well,
// from Replace at 0 to KeepAll at 3.
TEST(SubdivAlembicCopyPlan, FollowsExistenceSizeAndTime)
{
	const FDateTime Time(2024, 5, 1, 10, 30, 0);
	const FDateTime HourLater(2024, 5, 1, 11, 30, 0);
	EXPECT_EQ(PlanAlembicCacheCopy(false, 100, Time, 100, Time), EAlembicCopyPlan::Copy);
	EXPECT_EQ(PlanAlembicCacheCopy(false, 100, Time, 7, HourLater), EAlembicCopyPlan::Copy);
	EXPECT_EQ(PlanAlembicCacheCopy(true, 100, Time, 100, Time), EAlembicCopyPlan::Skip);
	EXPECT_EQ(PlanAlembicCacheCopy(true, 100, Time, 100, HourLater), EAlembicCopyPlan::Conflict);
	EXPECT_EQ(PlanAlembicCacheCopy(true, 100, Time, 101, Time), EAlembicCopyPlan::Conflict);
	EXPECT_EQ(static_cast<uint8>(EAlembicConflictAnswer::Replace), 0);
	EXPECT_EQ(static_cast<uint8>(EAlembicConflictAnswer::Keep), 1);
	EXPECT_EQ(static_cast<uint8>(EAlembicConflictAnswer::ReplaceAll), 2);
	EXPECT_EQ(static_cast<uint8>(EAlembicConflictAnswer::KeepAll), 3);
}

TEST_F(SubdivAlembicCacheCopyTest, CacheInsideTheProjectOrEmptyPathIsCookedWhereItLies)
{
	const FString Inside = ProjectDir + TEXT("AlembicSource/Shot.abc");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("inside"), *Inside));
	// The stale starting values show that the function overwrites both outputs rather than leaving
	// them as they were.
	FString CookPath = TEXT("stale");
	FString Error = TEXT("stale");
	EXPECT_TRUE(CopyAlembicCacheIntoProject(Inside, CookPath, Error));
	EXPECT_EQ(CookPath, Inside);
	EXPECT_TRUE(Error.IsEmpty());
	// An empty source path gives an empty cook path and success. Neither case creates the mirrored
	// Exports folder inside the project.
	EXPECT_TRUE(CopyAlembicCacheIntoProject(FString(), CookPath, Error));
	EXPECT_TRUE(CookPath.IsEmpty());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(ProjectDir + TEXT("AlembicSource/Exports"))));
}

TEST_F(SubdivAlembicCacheCopyTest, MissingSourceIsLeftToTheCook)
{
	const FString Missing = RootDir / TEXT("Exports/Gone.abc");
	FString CookPath;
	FString Error;
	// A missing source is not an error at this stage: the chosen path is passed through unchanged
	// and nothing is copied, leaving the missing file for the cook to report.
	EXPECT_TRUE(CopyAlembicCacheIntoProject(Missing, CookPath, Error));
	EXPECT_EQ(CookPath, Missing);
	EXPECT_FALSE(IFileManager::Get().FileExists(*(ProjectDir + TEXT("AlembicSource/Exports/Gone.abc"))));
}

TEST_F(SubdivAlembicCacheCopyTest, CopiesWithTheSourceTimeAndSkipsTheSameCacheLaterSilently)
{
	FLogCapture Log;
	FString CookPath;
	FString Error;
	// The first call copies the content and the source's timestamp, logs one line, and leaves no
	// '.copying' file behind.
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(CookPath, TargetPath);
	EXPECT_EQ(ReadText(TargetPath), TEXT("exported cache, version two"));
	EXPECT_EQ(IFileManager::Get().GetTimeStamp(*TargetPath), SourceTime);
	EXPECT_EQ(Log.Count(ELogVerbosity::Log, FString::Printf(TEXT("Corvane: copied the Alembic cache into the project: %s -> %s"), *SourcePath, *TargetPath)), 1);
	EXPECT_FALSE(IFileManager::Get().FileExists(*(TargetPath + TEXT(".copying"))));

	Log.Clear();
	FString SecondPath;
	// The second call finds the same size and time and skips. It returns the same cook path, logs
	// nothing and opens no modal window, so repeated cooks stay quiet.
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, SecondPath, Error));
	EXPECT_EQ(SecondPath, TargetPath);
	EXPECT_TRUE(Log.GetEntries().IsEmpty());
	EXPECT_TRUE(FSlateApplication::Get().GetActiveModalWindow() == nullptr);
}

TEST_F(SubdivAlembicCacheCopyTest, KeepingTheExistingCopyCooksTheSourceAndSaysWhy)
{
	WriteEarlierCopy();
	AnswerWith(TEXT("Keep existing"));
	FLogCapture Log;
	FString CookPath;
	FString Error;
	// Keep existing leaves the project copy untouched and returns the outside source as the cook
	// path, together with a warning that the path stays absolute.
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(CookPath, SourcePath);
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_EQ(ReadText(TargetPath), TEXT("earlier copy"));
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, KeptWarning(TargetPath, SourcePath)), 1);

	// The exact widget tree of the conflict dialog: a question naming the file, both paths with
	// their size and modification time, a separator, and the four buttons in the order of the
	// answer enum.
	const FString Expected = FString(TEXT("SWindow \"Alembic Cache Already Exists\"\n"))
		+ TEXT("  SSubdivAlembicConflictDialog\n")
		+ TEXT("    SBox\n")
		+ TEXT("      SBorder\n")
		+ TEXT("        SVerticalBox\n")
		+ TEXT("          STextBlock \"The destination already has a file named \"S50.abc\". What should happen to it?\"\n")
		+ TEXT("          STextBlock \"Source (this project)\"\n")
		+ TEXT("          STextBlock \"") + SourcePath + TEXT("\n27 B, modified 2024-05-01 10:30:00\"\n")
		+ TEXT("          STextBlock \"Already at the destination\"\n")
		+ TEXT("          STextBlock \"") + TargetPath + TEXT("\n12 B, modified 2023-01-02 03:04:05\"\n")
		+ TEXT("          SSeparator\n")
		+ TEXT("          SUniformGridPanel\n")
		+ TEXT("            SButton \"Replace\"\n              SNullWidget\n")
		+ TEXT("            SButton \"Keep existing\"\n              SNullWidget\n")
		+ TEXT("            SButton \"Replace all\"\n              SNullWidget\n")
		+ TEXT("            SButton \"Keep all\"\n              SNullWidget\n");
	EXPECT_EQ(DialogTree, Expected);
	ASSERT_TRUE(DialogWindow.IsValid());
	// The window must size itself to its content, have no minimise or maximise box, be modal, and
	// be parented to the main frame.
	EXPECT_EQ(DialogWindow->GetSizingRule(), ESizingRule::Autosized);
	EXPECT_FALSE(DialogWindow->HasMaximizeBox());
	EXPECT_FALSE(DialogWindow->HasMinimizeBox());
	EXPECT_TRUE(DialogWindow->IsModalWindow());
	EXPECT_EQ(DialogWindow->GetParentWindow(), IMainFrameModule::Get().GetParentWindow());
	EXPECT_TRUE(IMainFrameModule::Get().GetParentWindow().IsValid());
}

TEST_F(SubdivAlembicCacheCopyTest, KeepAllAndClosingTheWindowAlsoKeep)
{
	WriteEarlierCopy();
	AnswerWith(TEXT("Keep all"));
	// The first handler answers Keep all and this second one closes the window without choosing.
	// Both attempts must keep the earlier copy, and both handlers must be used up, which proves
	// that each attempt opened its own dialog.
	FSlateApplicationTestControl::QueueModalHandler([](const TSharedRef<SWindow>& Window) { Window->RequestDestroyWindow(); });
	for (int32 Attempt = 0; Attempt < 2; ++Attempt)
	{
		SCOPED_TRACE(Attempt);
		FString CookPath;
		FString Error;
		ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
		EXPECT_EQ(CookPath, SourcePath);
		EXPECT_EQ(ReadText(TargetPath), TEXT("earlier copy"));
	}
	EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0);
}

TEST_F(SubdivAlembicCacheCopyTest, ReplacingOverwritesEvenAReadOnlyCopy)
{
	// Both Replace and Replace all must overwrite a copy that is read-only for its owner and
	// group, carrying over the source's content and time.
	for (const TCHAR* Label : {TEXT("Replace"), TEXT("Replace all")})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Label));
		WriteEarlierCopy();
		std::filesystem::permissions(TCHAR_TO_UTF8(*TargetPath), std::filesystem::perms::owner_read | std::filesystem::perms::group_read,
			std::filesystem::perm_options::replace);
		ASSERT_TRUE(IFileManager::Get().IsReadOnly(*TargetPath));
		AnswerWith(Label);
		FString CookPath;
		FString Error;
		ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(CookPath, TargetPath);
		EXPECT_EQ(ReadText(TargetPath), TEXT("exported cache, version two"));
		EXPECT_EQ(IFileManager::Get().GetTimeStamp(*TargetPath), SourceTime);
		// Write permission is restored after each pass, so the next WriteEarlierCopy and TearDown
		// can write and delete the file.
		std::filesystem::permissions(TCHAR_TO_UTF8(*TargetPath), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
	}
}

TEST_F(SubdivAlembicCacheCopyTest, UnattendedKeepsTheExistingCopyWithoutAsking)
{
	WriteEarlierCopy();
	// When unattended, the existing copy is kept without a dialog. No handler is queued, so
	// finding no "opened with no handler" error shows that no window was opened.
	FApp::SetUnattended(true);
	EXPECT_FALSE(CanPromptUser());
	FLogCapture Log;
	FString CookPath;
	FString Error;
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(CookPath, SourcePath);
	EXPECT_EQ(ReadText(TargetPath), TEXT("earlier copy"));
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, KeptWarning(TargetPath, SourcePath)), 1);
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("opened with no handler")), 0);

	FApp::SetUnattended(false);
	EXPECT_TRUE(CanPromptUser());
	// CanPromptUser is also false while an unattended script runs and after Slate shuts down. The
	// dialog function then returns Keep without showing anything.
	GIsRunningUnattendedScript = true;
	EXPECT_FALSE(CanPromptUser());
	GIsRunningUnattendedScript = false;
	FSlateApplication::Shutdown();
	EXPECT_FALSE(CanPromptUser());
	EXPECT_EQ(ShowAlembicConflictDialog(TEXT("S50.abc"), SourcePath, TargetPath, 1, 2, SourceTime, SourceTime), EAlembicConflictAnswer::Keep);
}

TEST_F(SubdivAlembicCacheCopyTest, FailedCopyOverAnEarlierCopyLeavesItWhole)
{
	WriteEarlierCopy();
	AnswerWith(TEXT("Replace"));
	// Failing every copy into the target folder must leave the earlier copy readable as before and
	// no '.copying' file behind.
	FFileManagerTestControl::FailCopiesUnder(FPaths::GetPath(TargetPath));
	FString CookPath;
	FString Error;
	EXPECT_FALSE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("could not copy the cache to %s"), *TargetPath));
	EXPECT_EQ(ReadText(TargetPath), TEXT("earlier copy"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(TargetPath + TEXT(".copying"))));

	// The rename of a finished copy failing leaves the earlier copy too.
	FFileManagerTestControl::Reset();
	FFileManagerTestControl::FailMovesUnder(FPaths::GetPath(TargetPath));
	// A fresh handler is queued because the previous call used up the first one.
	AnswerWith(TEXT("Replace"));
	EXPECT_FALSE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(ReadText(TargetPath), TEXT("earlier copy"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(TargetPath + TEXT(".copying"))));
}

TEST_F(SubdivAlembicCacheCopyTest, AUsersFileNamedLikeTheTemporaryCopySurvivesEveryOutcome)
{
	// A file the user already has under the temporary name must survive whether the copy fails,
	// the rename fails or everything succeeds. On success the folder holds exactly the cache and
	// that file.
	const FString UsersFile = TargetPath + TEXT(".copying");
	struct FCase
	{
		const char* Name;
		TFunction<void()> Arrange;
		bool bCopied;
	};
	const FCase Cases[] = {
		{"the copy fails", [this] { FFileManagerTestControl::FailCopiesUnder(FPaths::GetPath(TargetPath)); }, false},
		{"the rename fails", [this] { FFileManagerTestControl::FailMovesUnder(TargetPath); }, false},
		{"the copy succeeds", [] {}, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FFileManagerTestControl::Reset();
		// Each case starts with no target, so no conflict dialog is raised.
		IFileManager::Get().Delete(*TargetPath);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("the user's own notes"), *UsersFile));
		Case.Arrange();
		FString CookPath;
		FString Error;
		EXPECT_EQ(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error), Case.bCopied) << TCHAR_TO_UTF8(*Error);
		// Injected failures are cleared before reading back, so the checks themselves cannot be
		// failed.
		FFileManagerTestControl::Reset();
		EXPECT_EQ(ReadText(UsersFile), TEXT("the user's own notes"));
		EXPECT_EQ(FilesIn(FPaths::GetPath(TargetPath)), Case.bCopied ? (TArray<FString>{TEXT("S50.abc"), TEXT("S50.abc.copying")}) : TArray<FString>{TEXT("S50.abc.copying")});
	}
}

// With a pending-copy out-parameter, a replacing copy stays undoable. Revert, or destroying the
// pending object without Commit, restores the earlier copy's content and time, while Commit keeps
// the new copy. In all three cases no set-aside file remains in the folder.
TEST_F(SubdivAlembicCacheCopyTest, AReplacedCopyIsPutBackUnlessTheCopyIsCommitted)
{
	const FDateTime EarlierTime(2023, 1, 2, 3, 4, 5);
	struct FCase
	{
		const char* Name;
		TFunction<void(TUniquePtr<FPendingAlembicCacheCopy>&)> Settle;
		bool bKept;
	};
	const FCase Cases[] = {
		{"reverted", [](TUniquePtr<FPendingAlembicCacheCopy>& Copy) { EXPECT_TRUE(Copy->Revert()); }, false},
		{"dropped without a commit", [](TUniquePtr<FPendingAlembicCacheCopy>& Copy) { Copy.Reset(); }, false},
		{"committed", [](TUniquePtr<FPendingAlembicCacheCopy>& Copy) { Copy->Commit(); }, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteEarlierCopy();
		AnswerWith(TEXT("Replace"));
		FString CookPath;
		FString Error;
		TUniquePtr<FPendingAlembicCacheCopy> Copy;
		ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error, &Copy)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Copy.IsValid());
		EXPECT_EQ(CookPath, TargetPath);
		// Until the copy is settled, the target already holds the new bytes, so the cook reads the
		// new cache.
		EXPECT_EQ(ReadText(TargetPath), TEXT("exported cache, version two")) << "the cook reads the new copy";

		Case.Settle(Copy);
		// Resetting after Settle destroys the object in every case, so a Commit or Revert that
		// already happened must survive the destructor running afterwards.
		Copy.Reset();
		EXPECT_EQ(ReadText(TargetPath), Case.bKept ? TEXT("exported cache, version two") : TEXT("earlier copy"));
		EXPECT_EQ(IFileManager::Get().GetTimeStamp(*TargetPath), Case.bKept ? SourceTime : EarlierTime);
		EXPECT_EQ(FilesIn(FPaths::GetPath(TargetPath)), TArray<FString>{TEXT("S50.abc")}) << "nothing set aside is left behind";
	}
}

TEST_F(SubdivAlembicCacheCopyTest, AFirstCopyThatIsRevertedLeavesNoCopyAndNoFolderItMade)
{
	FString CookPath;
	FString Error;
	TUniquePtr<FPendingAlembicCacheCopy> Copy;
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error, &Copy)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Copy.IsValid());
	EXPECT_EQ(ReadText(TargetPath), TEXT("exported cache, version two"));
	// Reverting a first copy deletes the file and also the AlembicSource folder that the copy
	// created.
	EXPECT_TRUE(Copy->Revert());
	EXPECT_FALSE(IFileManager::Get().FileExists(*TargetPath));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(ProjectDir + TEXT("AlembicSource"))));

	// A copy that was skipped, as the same cache copied earlier, hands nothing over to undo.
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	// The call before this one made the copy again, so this call finds an identical target and
	// skips, and leaves Copy empty.
	ASSERT_TRUE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error, &Copy));
	EXPECT_FALSE(Copy.IsValid());
	EXPECT_EQ(ReadText(TargetPath), TEXT("exported cache, version two"));
}

TEST_F(SubdivAlembicCacheCopyTest, AFailedFirstCopyLeavesNoFolderBehind)
{
	// Here the copies are failed by the source's folder rather than the target's. The folders made
	// for the target must still be removed, and no pending object is handed back.
	FFileManagerTestControl::FailCopiesUnder(RootDir / TEXT("Exports"));
	FString CookPath;
	FString Error;
	TUniquePtr<FPendingAlembicCacheCopy> Copy;
	EXPECT_FALSE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error, &Copy));
	EXPECT_FALSE(Copy.IsValid());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(ProjectDir + TEXT("AlembicSource"))));
}

TEST_F(SubdivAlembicCacheCopyTest, FolderThatCannotBeMadeIsReported)
{
	// Creating directories is failed under AlembicSource. The error names the target's folder, and
	// no file appears.
	FFileManagerTestControl::FailMakeDirectoriesUnder(ProjectDir + TEXT("AlembicSource"));
	FString CookPath;
	FString Error;
	EXPECT_FALSE(CopyAlembicCacheIntoProject(SourcePath, CookPath, Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("could not create %s"), *FPaths::GetPath(TargetPath)));
	EXPECT_FALSE(IFileManager::Get().FileExists(*TargetPath));
}

TEST(SubdivAlembicFileFacts, ShowsPathSizeAndTime)
{
	const FDateTime Time(2025, 12, 31, 23, 59, 7);
	// A size of -1 prints '?', 1536 bytes prints 1.5 KiB (1536 / 1024), and 0 prints '0 B'. The
	// time is always written as year-month-day followed by hours, minutes and seconds.
	EXPECT_EQ(FormatFileFacts(TEXT("/p/a.abc"), -1, Time).ToString(), TEXT("/p/a.abc\n?, modified 2025-12-31 23:59:07"));
	EXPECT_EQ(FormatFileFacts(TEXT("/p/a.abc"), 1536, Time).ToString(), TEXT("/p/a.abc\n1.5 KiB, modified 2025-12-31 23:59:07"));
	EXPECT_EQ(FormatFileFacts(TEXT("/p/a.abc"), 0, Time).ToString(), TEXT("/p/a.abc\n0 B, modified 2025-12-31 23:59:07"));
}
