/*
 * Runs the editor program end to end from a script file and checks what it prints and leaves on
 * disk. Each test writes script text into a fresh temporary folder and starts the program with
 * that folder's Project subfolder. It then asserts on the exit code, on whole lines of the printed
 * transcript, and on files under the project. The fixture keeps one folder per process, named with
 * the pid, and deletes it in TearDown. The cases cover the Subdiv-from-Alembic menu entry and its
 * file dialog, usage errors from dialog-answering commands, and a gated cook whose published
 * sidecar data must exceed 2 GiB.
 */
#include "../CorvaneProgramTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
	/** A fresh project folder and a script file beside it. */
	class SubdivAlembicCookScript : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The pid in the folder name keeps concurrent test processes apart. The remove_all
			// that follows clears anything left behind by an earlier run that had the same pid.
			Root = std::filesystem::temp_directory_path() / ("SubdivAlembicCookScript-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Project");
			// canonical needs the path to exist, so it runs after create_directories. Every
			// expected path built from Root afterwards uses the resolved spelling rather than one
			// that goes through a symlink.
			Root = std::filesystem::canonical(Root);
		}
		virtual void TearDown() override { std::filesystem::remove_all(Root); }

		FProgramResult RunScript(const std::string& Script) const
		{
			const std::filesystem::path Path = Root / "script.txt";
			// Opening with binary and trunc writes the script bytes unchanged and replaces the
			// previous script. The temporary stream closes at the end of this statement, so the
			// file is complete before the program reads it.
			std::ofstream(Path, std::ios::binary | std::ios::trunc) << Script;
			// Both paths are quoted so that a temporary directory containing spaces still reaches
			// the program as a single argument.
			return RunCorvane("--project \"" + (Root / "Project").string() + "\" editor --script \"" + Path.string() + "\"");
		}

		std::filesystem::path Root;
	};
} // namespace

TEST_F(SubdivAlembicCookScript, TheNewContentMenuAsksForACacheThatTheScriptAnswers)
{
	// The folder selection and the dialog answer are set before the run line that triggers the
	// entry, so the queued cancel answers the dialog that entry opens.
	const FProgramResult Result = RunScript("menu ContentBrowser.AddNewContextMenu\n"
											"content-folders /All/Game/Chars\n"
											"file-dialog cancel\n"
											"run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	EXPECT_NE(Out.find("menu ContentBrowser.AddNewContextMenu\n  section ContentBrowserGetContent \"\"\n"
					   "    Corvane_SubdivFromAlembic \"Subdiv from Alembic...\" enabled icon=none "
					   "tooltip=\"Cook a subdivision asset from an Alembic cache.\"\n"),
		std::string::npos)
		<< Out;
	// The dialog is expected to open in the project's AlembicSource folder, and the path in the
	// transcript ends with a slash.
	const std::string CacheDir = (Root / "Project" / "AlembicSource").string() + "/";
	EXPECT_NE(Out.find("file dialog \"Choose an Alembic cache\" in \"" + CacheDir + "\" types \"Alembic caches (*.abc)|*.abc\"\n"
																					"ran Corvane_SubdivFromAlembic\n"),
		std::string::npos)
		<< Out;
	// The cache folder must exist afterwards even though the dialog was cancelled.
	EXPECT_TRUE(std::filesystem::is_directory(CacheDir));
	EXPECT_EQ(Out.find("message box"), std::string::npos) << Out;
	EXPECT_FALSE(std::filesystem::exists(Root / "Project" / "Content" / "Chars")) << "a cancelled dialog publishes nothing";
}

TEST_F(SubdivAlembicCookScript, DialogActionsRefuseArgumentsTheyCannotUse)
{
	struct FCase
	{
		const char* Name;
		const char* Script;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"file dialog without a path", "file-dialog\n", "line 1: usage: file-dialog PATH|cancel\n"},
		{"file dialog with two paths", "file-dialog a.abc b.abc\n", "line 1: usage: file-dialog PATH|cancel\n"},
		{"no folders", "# none\ncontent-folders\n", "line 2: usage: content-folders none|VIRTUAL_PATH [VIRTUAL_PATH ...]\n"},
		{"unknown answer", "message-box maybe\n", "line 1: usage: message-box ok|yes|no|cancel|yes-all|no-all|retry|continue\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Result = RunScript(Case.Script);
		EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
		EXPECT_NE(Result.Output.find(Case.Expected), std::string::npos) << Result.Output;
	}
}

TEST_F(SubdivAlembicCookScript, AOneQuadCacheCookedAtLevelTwelveInTheCookWindowIsPublishedPastTwoGiB)
{
	// This test is skipped unless large-memory tests are enabled, because of the memory and time
	// the skip message states.
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "cooks and publishes 3.6 GB of levels (about 16 GB of memory, minutes); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	std::filesystem::create_directories(Root / "Exports");
	const std::string Cache = WriteQuadCache(Root / "Exports");
	// The indented lines under "when window" form one block tied to the window with that title.
	// They set Subdiv Levels to 12 and click Cook Subdiv before the run line starts the menu
	// entry.
	const FProgramResult Result = RunScript("content-folders /All/Game/Chars\n"
											"file-dialog "
		+ Cache + "\n"
				  "when window \"Cook Zephrel from Alembic\"\n"
				  "  set \"Subdiv Levels\" 12\n"
				  "  window \"Cook Zephrel from Alembic\"\n"
				  "  click \"Cook Subdiv\"\n"
				  "run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	EXPECT_EQ(Result.Output.find("message box"), std::string::npos) << Result.Output;
	// The published asset name expected here combines quad, the level 12 and _Subdiv, inside the
	// Chars folder chosen by content-folders.
	const std::filesystem::path Asset = Root / "Project" / "Content" / "Chars" / "quad_12_Subdiv.uasset";
	ASSERT_TRUE(std::filesystem::is_regular_file(Asset)) << Result.Output;
	// The payloads went to the package's sidecar, "<asset>.ubulk" or "<asset>.<hash>.ubulk".
	std::uintmax_t SidecarBytes = 0;
	// Sizes are summed over every matching file, so the check holds for either sidecar naming form
	// described above.
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Asset.parent_path()))
	{
		const std::string Leaf = Entry.path().filename().string();
		// rfind with position 0 is a prefix test. The trailing dot in the prefix stops other
		// assets whose names merely begin with quad_12_Subdiv from being counted.
		if (Leaf.rfind("quad_12_Subdiv.", 0) == 0 && Entry.path().extension() == ".ubulk")
		{
			SidecarBytes += Entry.file_size();
		}
	}
	// 1 << 31 is 2147483648 bytes, exactly 2 GiB. Shifting an uintmax_t instead of a plain int
	// keeps the shift out of int's sign bit.
	EXPECT_GT(SidecarBytes, std::uintmax_t(1) << 31) << Result.Output;
}
