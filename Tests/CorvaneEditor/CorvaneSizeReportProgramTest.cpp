// corvane exec "Corvane.DumpAssetSize ...", run as a user runs it: the size table of a cooked asset,
// and the warnings for a request without exactly one path or with a path that does not load.

#include "CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}
} // namespace

TEST(CorvaneSizeReportProgram, PrintsTheSizeTableOfACookedAssetAndWarnsOnBadPaths)
{
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneSizeReportProgramTest-" + std::to_string(getpid()));
	std::filesystem::remove_all(Dir);
	std::filesystem::create_directories(Dir / "Project" / "Content");
	const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
	const FProgramResult Cooked = RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 2 --asset /Game/Cli/Cube");
	ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;

	const FProgramResult Report = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /All/Game/Cli/Cube.Cube\"");
	ASSERT_EQ(Report.ExitCode, 0) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "DumpAssetSize /Game/Cli/Cube.Cube (format v2)\n")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "level |    stencil |   refs |   geometry |      jami |    xotira | holat\n")) << Report.Output;
	// The cube's cage has 8 points and 6 quads; level 1 has 26 points, level 2 has 98.
	EXPECT_TRUE(Contains(Report.Output, "\n    0 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "\n    1 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "\n    2 |")) << Report.Output;
	EXPECT_FALSE(Contains(Report.Output, "\n    3 |")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "JAMI: ")) << Report.Output;
	EXPECT_TRUE(Contains(Report.Output, "refs L2/L1 = ")) << Report.Output;

	const FProgramResult Missing = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /Game/Cli/Nothing.Nothing\"");
	EXPECT_TRUE(Contains(Missing.Output, "DumpAssetSize: SubdivInfo yuklanmadi: /Game/Cli/Nothing.Nothing")) << Missing.Output;
	const FProgramResult TwoPaths = RunCorvane(Project + "exec \"Corvane.DumpAssetSize /Game/Cli/Cube.Cube /Game/Cli/Cube.Cube\"");
	EXPECT_TRUE(Contains(TwoPaths.Output, "DumpAssetSize: aynan bitta asset yo'li kerak")) << TwoPaths.Output;
	EXPECT_FALSE(Contains(TwoPaths.Output, "JAMI: ")) << TwoPaths.Output;
	std::filesystem::remove_all(Dir);
}
