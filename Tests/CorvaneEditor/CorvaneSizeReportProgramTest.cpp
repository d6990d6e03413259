// corvane exec "Corvane.DumpAssetSize ...", run as a user runs it: the size table of a cooked asset,
// and the warnings for a request without exactly one path or with a path that does not load.

#include "CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	// True when Part occurs anywhere in Text; an empty Part always matches, because find of an
	// empty string returns 0.
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}
} // namespace

TEST(CorvaneSizeReportProgram, PrintsTheSizeTableOfACookedAssetAndWarnsOnBadPaths)
{
	// The process id keeps this directory apart from other test processes, and remove_all clears
	// anything left by an earlier run with the same id.
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneSizeReportProgramTest-" + std::to_string(getpid()));
	std::filesystem::remove_all(Dir);
	std::filesystem::create_directories(Dir / "Project" / "Content");
	// The prefix ends in a space so a command can be appended straight on, and the quotes keep a
	// temporary path with spaces as one argument.
	const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
	// Cooking at level 2 is what gives the report exactly rows 0 to 2. ASSERT stops the test here,
	// since every later request needs this asset.
	const FProgramResult Cooked = RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 2 --asset /Game/Cli/Cube");
	ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;

	// The request uses the content-browser form with a leading /All/. The header at the next check
	// shows /Game/Cli/Cube.Cube, so that prefix is dropped before the asset loads.
	const FProgramResult Report = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /All/Game/Cli/Cube.Cube\"");
	ASSERT_EQ(Report.ExitCode, 0) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "DumpAssetSize /Game/Cli/Cube.Cube (format v2)\n")) << Report.Output;
	// Matching the header and the rows including their line breaks pins where each line starts and
	// ends, not just the words.
	EXPECT_TRUE(Contains(Report.Output, "level |    stencil |   refs |   geometry |      jami |    xotira | holat\n")) << Report.Output;
	// The cube's cage has 8 points and 6 quads; level 1 has 26 points, level 2 has 98.
	EXPECT_TRUE(Contains(Report.Output, "\n    0 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "\n    1 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "\n    2 |")) << Report.Output;
	// No row for level 3: the table stops at the cooked level, 2.
	EXPECT_FALSE(Contains(Report.Output, "\n    3 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "JAMI: ")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "refs L2/L1 = ")) << Report.Output;

	// Only the warning text is checked here. The exit code of a failed load is checked in the next
	// test.
	const FProgramResult Missing = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /Game/Cli/Nothing.Nothing\"");
	EXPECT_TRUE(Contains(Missing.Output, "DumpAssetSize: SubdivInfo yuklanmadi: /Game/Cli/Nothing.Nothing")) << Missing.Output;
	const FProgramResult TwoPaths = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /Game/Cli/Cube.Cube /Game/Cli/Cube.Cube\"");
	EXPECT_TRUE(Contains(TwoPaths.Output, "DumpAssetSize: aynan bitta asset yo'li kerak")) << TwoPaths.Output;
	// With two paths no table is printed at all, so the count check comes before any load.
	EXPECT_FALSE(Contains(TwoPaths.Output, "JAMI: ")) << TwoPaths.Output;
	// An ASSERT failing above returns before this line and leaves Dir behind until a later run
	// with the same process id.
	std::filesystem::remove_all(Dir);
}

TEST(CorvaneSizeReportProgram, AcceptsThePackagePathOfAnAssetAndFailsWhenNoTableIsPrinted)
{
	// A different directory name from the first test, so the two tests never share files when run
	// in one process.
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneSizeReportPaths-" + std::to_string(getpid()));
	std::filesystem::remove_all(Dir);
	std::filesystem::create_directories(Dir / "Project" / "Content");
	const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
	ASSERT_EQ(RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 1 --asset /Game/Cli/Cube").ExitCode, 0);
	// A static mesh placed beside the cooked asset gives the "a mesh" case a real package that
	// loads but is not a SubdivInfo.
	ASSERT_EQ(RunCorvane(Project + "import fbx \"" + WriteCubeFbx(Dir) + "\" --static --asset /Game/Meshes/Rock").ExitCode, 0);
	// Snapshot of every file in the project. Each case is compared with it, so DumpAssetSize must
	// write nothing, whether it succeeds or fails.
	const std::map<std::string, std::string> Before = ReadTree(Dir / "Project");

	// One run: its trace name, the console command, the exit code expected, and text the output
	// must contain.
	struct FCase
	{
		const char* Name;
		const char* Command;
		int ExitCode;
		const char* Expected;
	};
	// A package path without an object name resolves to Cube.Cube. Only a folder named exactly All
	// is stripped, so /Allx is looked up as given and echoed unchanged.
	const FCase Cases[] = {
		{"a package path", "Corvane.DumpAssetSize /Game/Cli/Cube", 0, "DumpAssetSize /Game/Cli/Cube.Cube (format v2)\n"},
		{"a content-browser package path", "Corvane.DumpAssetSize /All/Game/Cli/Cube", 0, "DumpAssetSize /Game/Cli/Cube.Cube (format v2)\n"},
		{"a folder whose name starts with All", "Corvane.DumpAssetSize /Allx/Game/Cli/Cube.Cube", 1,
			"DumpAssetSize: SubdivInfo yuklanmadi: /Allx/Game/Cli/Cube.Cube\n"},
		{"a missing asset", "Corvane.DumpAssetSize /Game/Cli/Nothing.Nothing", 1, "DumpAssetSize: SubdivInfo yuklanmadi: /Game/Cli/Nothing.Nothing\n"},
		{"a mesh", "Corvane.DumpAssetSize /Game/Meshes/Rock.Rock", 1, "DumpAssetSize: SubdivInfo yuklanmadi: /Game/Meshes/Rock.Rock\n"},
		{"no path", "Corvane.DumpAssetSize", 1, "DumpAssetSize: aynan bitta asset yo'li kerak\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A second console command follows each case. The class default object's name appears in
		// the output only if that second command ran.
		const FProgramResult Result = RunCorvane(Project + "exec \"" + Case.Command + "\" \"obj dump /Script/Corvane.Default__SubdivInfo\"");
		EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Output;
		EXPECT_TRUE(Contains(Result.Output, Case.Expected)) << Result.Output;
		// A failed command stops the ones after it.
		EXPECT_EQ(Contains(Result.Output, "Default__SubdivInfo"), Case.ExitCode == 0) << Result.Output;
		EXPECT_EQ(ReadTree(Dir / "Project"), Before);
	}
	std::filesystem::remove_all(Dir);
}
