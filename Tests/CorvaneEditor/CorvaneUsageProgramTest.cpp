// corvane's usage and help, run as a user runs them: one table of commands gives both, and a command
// line that names no command, or one that cannot run where it is asked to, is refused with the usage.

#include "CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace
{
	// True when Part occurs anywhere in Text; an empty Part always matches.
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/** Every command's first usage line, as the table gives it. */
	const char* const UsageLines[] = {
		"corvane [--project DIR] [--map /Game/Maps/Name] exec \"COMMAND\" [\"COMMAND\" ...]\n",
		"corvane [--project DIR] cook alembic|fbx <source> --level N --asset /Game/Path/Name\n",
		"corvane [--project DIR] cook skeletal /Game/Path/Mesh --level N --asset /Game/Path/Name [--fbx <file>]\n",
		"corvane [--project DIR] import fbx <file> --skeletal|--static --asset /Game/Path/Name [--replace]\n",
		"corvane [--project DIR] bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]\n",
		"corvane [--project DIR] call [--create] <Class>.<Function> [ARGUMENT ...]\n",
		"corvane [--project DIR] render <asset> [--level N] [--frame F] [--size WxH] --out file.png\n",
		"corvane [--project DIR] play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR\n",
		"corvane [--project DIR] editor --script FILE|-\n",
		"corvane [--project DIR] demo\n",
		"corvane --map /Game/Maps/Name list\n",
		"corvane --map /Game/Maps/Name tick FRAMES [SECONDS]\n",
		"corvane [--project DIR] help [COMMAND]\n",
	};
} // namespace

TEST(CorvaneUsageProgram, HelpAndTheUsageListEveryCommandOnce)
{
	// An empty argument string names no command: the usage is printed and the exit code is 2. A
	// help request exits 0.
	const FProgramResult Usage = RunCorvane("");
	EXPECT_EQ(Usage.ExitCode, 2) << Usage.Output;
	const FProgramResult Help = RunCorvane("help");
	EXPECT_EQ(Help.ExitCode, 0) << Help.Output;
	for (const char* Line : UsageLines)
	{
		SCOPED_TRACE(Line);
		EXPECT_TRUE(Contains(Usage.Output, Line)) << Usage.Output;
		EXPECT_TRUE(Contains(Help.Output, Line)) << Help.Output;
		// find and rfind agree only when the line occurs once, so help lists no command twice. The
		// check before this one rules out both being npos.
		EXPECT_EQ(Help.Output.find(Line), Help.Output.rfind(Line)) << Help.Output;
	}
	// In full help each usage line is followed by a description on its own line, indented four
	// spaces.
	EXPECT_TRUE(Contains(Help.Output, "render <asset> [--level N] [--frame F] [--size WxH] --out file.png\n    draws a subdivision asset into a PNG\n"))
		<< Help.Output;

	const FProgramResult One = RunCorvane("help play");
	EXPECT_EQ(One.ExitCode, 0) << One.Output;
	// Help on one command is compared exactly: "usage: ", that command's line (index 7 is play),
	// then its description, and nothing else.
	EXPECT_EQ(One.Output, std::string("usage: ") + UsageLines[7] + "    plays an Alembic-cooked asset into a PNG per frame\n");
}

TEST(CorvaneUsageProgram, HelpAskedForIsOutputOnStdoutAndTheUsageAfterARefusalIsOnStderr)
{
	// As into a pager: standard output goes into a file, standard error stays in the result.
	const std::filesystem::path Stdout = std::filesystem::temp_directory_path() / ("CorvaneUsageProgramTest-" + std::to_string(getpid()) + ".out");
	// Standard output goes to the file, so Help.Output holds only what help wrote on standard
	// error.
	const FProgramResult Help = RunCorvaneWithStdoutTo("help", Stdout);
	EXPECT_EQ(Help.ExitCode, 0) << Help.Output;
	EXPECT_EQ(Help.Output, "") << "help wrote on stderr";
	// The help text written to the file begins with the exec line, the first in the table.
	EXPECT_TRUE(Contains(ReadBytes(Stdout), std::string("usage: ") + UsageLines[0] + "    runs console commands")) << ReadBytes(Stdout);

	const FProgramResult Refused = RunCorvaneWithStdoutTo("frobnicate", Stdout);
	EXPECT_EQ(Refused.ExitCode, 2) << Refused.Output;
	// The refusal message and the full usage both go to standard error.
	EXPECT_TRUE(Contains(Refused.Output, std::string("corvane: no command 'frobnicate'\nusage: ") + UsageLines[0])) << Refused.Output;
	// The file is empty after this second run, so each run starts the file over and a refusal
	// writes nothing to standard output.
	EXPECT_EQ(ReadBytes(Stdout), "");
	std::filesystem::remove(Stdout);
}

TEST(CorvaneUsageProgram, ACommandLineThatNamesNoCommandItCanRunIsRefusedWithTheUsage)
{
	// Each refusal gives a trace name, the arguments, exit code 2 and the expected text. An error
	// in one named command shows that command's usage line, such as play at index 7. No command,
	// an unknown command and map mismatches show the full usage, which starts with the exec line.
	const FProgramRefusal Refusals[] = {
		{"no command", "", 2, std::string("corvane: a command is needed\nusage: ") + UsageLines[0]},
		{"an unknown command", "frobnicate", 2, std::string("corvane: no command 'frobnicate'\nusage: ") + UsageLines[0]},
		{"help on an unknown command", "help frobnicate", 2, std::string("corvane help: no command 'frobnicate'\nusage: ") + UsageLines[0]},
		{"a map command without a map", "tick 3", 2, std::string("corvane tick: runs in a map: --map /Game/Maps/Name is needed\nusage: ") + UsageLines[0]},
		{"a project command in a map", "--map /Game/Maps/Street render /Game/X --out x.png", 2,
			std::string("corvane render: does not run in a map (--map)\nusage: ") + UsageLines[0]},
		{"a missing option", "play /Game/X", 2, std::string("corvane play: --out is needed\nusage: ") + UsageLines[7]},
		{"an option a command does not take", "render /Game/X --out x.png --colour red", 2,
			"corvane render: unexpected argument '--colour'\nusage: corvane [--project DIR] render <asset>"},
		{"a second asset", "play /Game/X /Game/Y --out frames", 2, "corvane play: unexpected argument '/Game/Y'\nusage: corvane [--project DIR] play <asset>"},
		{"an option the editor does not take", "editor --script script.txt --verbose", 2,
			"corvane editor: unexpected argument '--verbose'\nusage: corvane [--project DIR] editor --script FILE|-\n"},
		{"a script without its file", "editor --script", 2, "usage: corvane [--project DIR] editor --script FILE|-\nOne action a line"},
	};
	for (const FProgramRefusal& Refusal : Refusals)
	{
		SCOPED_TRACE(Refusal.Name);
		// SCOPED_TRACE above names the failing case in the test output.
		EXPECT_TRUE(IsRefusedAs("", Refusal));
	}
}
