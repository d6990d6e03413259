// corvane's arguments, run as a user types them: an empty path, an asset path outside the project and an argument
// it cannot use are refused by name with exit code 2 before anything starts, never with an abort; work that cannot
// be done (a missing map, a folder where a file belongs, a project folder nothing can be written in) is refused
// with its reason and exit code 1 before the long part of it; a refused command changes no file of the project.

#include "CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
	// Matches a part anywhere in the program's output, because that output also holds log lines
	// and usage text around the message under test.
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/** A project holding the FBX cube cooked at level 1 as /Game/A/Cube and imported as the static mesh /Game/A/Rock, beside cube.fbx. */
	class CorvaneArgumentProgramTest : public ::testing::Test
	{
	protected:
		// Runs once for the whole suite, so every test shares one project and the two assets made
		// here. Each test must leave that project as it found it.
		static void SetUpTestSuite()
		{
			// The process id in the folder name keeps two runs of this test binary from sharing a
			// folder.
			Root = std::filesystem::temp_directory_path() / ("CorvaneArgumentProgramTest-" + std::to_string(getpid()));
			// Clears anything left by an earlier run under the same id, so the project starts
			// empty.
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Project" / "Content");
			// The quotes keep a temporary path with spaces as one argument. The trailing space
			// lets each test append its command straight after it.
			Project = "--project \"" + (Root / "Project").string() + "\" ";
			Fbx = WriteCubeFbx(Root);
			// /Game/A/Cube (a level-1 cook) is the asset that the render, play and call cases
			// name, and /Game/A/Rock (a static mesh) is the one that the bakes name. Because both
			// exist, each later refusal can only come from the argument under test.
			for (const std::string& Args : {"cook fbx \"" + Fbx + "\" --level 1 --asset /Game/A/Cube", "import fbx \"" + Fbx + "\" --static --asset /Game/A/Rock"})
			{
				const FProgramResult Made = RunCorvane(Project + Args);
				// Stops at the first setup command that fails and prints that command with its
				// output, since every test depends on both assets.
				ASSERT_EQ(Made.ExitCode, 0) << Args << "\n"
											<< Made.Output;
			}
		}
		// Removes the project, the FBX and anything the tests wrote beside them under Root.
		static void TearDownTestSuite() { std::filesystem::remove_all(Root); }

		/** Runs each refusal with Prefix; each must leave every file of the project as it was. */
		static void ExpectRefusedAndUnchanged(const std::string& Prefix, std::initializer_list<FProgramRefusal> Refusals)
		{
			// One snapshot is taken before all refusals. Each later comparison is against this
			// same state, so a change made by any refusal fails that refusal and every one after
			// it.
			const std::map<std::string, std::string> Before = ReadTree(Root / "Project");
			for (const FProgramRefusal& Refusal : Refusals)
			{
				// Labels any failure below with the refusal's name, because all the refusals share
				// these same checks.
				SCOPED_TRACE(Refusal.Name);
				// The prefix goes in front of each refusal's arguments. The refusal also carries
				// its expected exit code and message.
				EXPECT_TRUE(IsRefusedAs(Prefix, Refusal));
				// The tree is read as a map of file to contents, so an added, removed or rewritten
				// file all make the maps differ.
				EXPECT_TRUE(ReadTree(Root / "Project") == Before) << "a file of the project changed";
			}
		}

		// All three are static so that SetUpTestSuite can fill them once for every test.
		static std::filesystem::path Root;
		static std::string Project;
		static std::string Fbx;
	};

	// The static members are declared in the class, and these out-of-class definitions give them
	// storage.
	std::filesystem::path CorvaneArgumentProgramTest::Root;
	std::string CorvaneArgumentProgramTest::Project;
	std::string CorvaneArgumentProgramTest::Fbx;

	TEST_F(CorvaneArgumentProgramTest, AnEmptyPathIsRefusedByNameWithExitTwo)
	{
		// The first case passes a second, empty --project after the fixture's valid one, and the
		// empty one is still refused by name. The last case expects exit 0 because an empty string
		// given to a call is an ordinary value.
		ExpectRefusedAndUnchanged(Project, {
											   {"the project", "--project \"\" cook alembic x.abc --level 1 --asset /Game/A/X", 2, "corvane: --project needs a path\n"},
											   {"a map", "--map \"\" list", 2, "corvane: --map needs a map's path, as /Game/Maps/Name\n"},
											   {"an Alembic source", "cook alembic \"\" --level 1 --asset /Game/A/X", 2, "corvane cook: <source> needs a path\n"},
											   {"an FBX source", "cook fbx \"\" --level 1 --asset /Game/A/X", 2, "corvane cook: <source> needs a path\n"},
											   {"a skeletal cook's FBX", "cook skeletal /Game/A/Body --level 1 --asset /Game/A/X --fbx \"\"", 2, "corvane cook: --fbx needs a path\n"},
											   {"an import", "import fbx \"\" --static --asset /Game/A/X", 2, "corvane import: <file> needs a path\n"},
											   {"a bake's FBX", "bake /Game/A/Rock --level 1 --fbx \"\"", 2, "corvane bake: --fbx needs a path\n"},
											   {"a render's image", "render /Game/A/Cube --out \"\"", 2, "corvane render: --out needs a path\n"},
											   {"a play's folder", "play /Game/A/Cube --out \"\"", 2, "corvane play: --out needs a path\n"},
											   {"a script", "editor --script \"\"", 2, "corvane editor: --script needs a path\n"},
											   // A string argument of a call is a value, which may be empty: the function refuses it, and the call ran.
											   {"a call's string argument", "call SubdivCookBPF.CookFromFbx \"\" 1 /Game/A/Cube.Cube", 0, "ReturnValue=False\n"},
										   });

		// The script sits in Root, outside Root/Project, so writing it does not count as a change
		// to the project's snapshot.
		const std::filesystem::path Script = Root / "migrate.txt";
		// The temporary stream is flushed and closed at the end of this statement, before corvane
		// reads the file.
		std::ofstream(Script, std::ios::binary | std::ios::trunc) << "migrate \"\" /Game/A/Cube\n";
		// An empty path inside a script line is reported with its script line number and exit 1,
		// not as a command-line argument with exit 2.
		ExpectRefusedAndUnchanged(Project, {{"a migration's destination", "editor --script \"" + Script.string() + "\"", 1, "line 1: DEST_PROJECT_DIR needs a path\n"}});
	}

	TEST_F(CorvaneArgumentProgramTest, AssetsAreWrittenOnlyUnderTheProjectsGameRoot)
	{
		// The FBX path is quoted because Root may contain spaces.
		const std::string Source = "\"" + Fbx + "\"";
		ExpectRefusedAndUnchanged(Project, {
											   {"a cook into the engine's content", "cook fbx " + Source + " --level 1 --asset /Engine/A", 2, "corvane cook: '/Engine/A' is not an asset path in the project: the project's assets are saved under /Game/\n"},
											   {"a cook into the plug-in's content", "cook fbx " + Source + " --level 1 --asset /Corvane/QaProbe", 2, "corvane cook: '/Corvane/QaProbe' is not an asset path in the project"},
											   {"an import into the engine's content", "import fbx " + Source + " --static --asset /Engine/A", 2, "corvane import: '/Engine/A' is not an asset path in the project"},
											   {"a bake into the plug-in's content", "bake /Game/A/Rock --level 1 --out /Corvane/QaProbe", 2, "corvane bake: '/Corvane/QaProbe' is not an asset path in the project"},
											   {"a bake of a mesh outside the project, which the bake would save", "bake /Engine/Rock --level 1 --out /Game/A/Baked", 2, "corvane bake: '/Engine/Rock' is not an asset path in the project"},
											   {"a call creating its asset in the engine's content", "call --create SubdivCookBPF.CookFromFbx " + Source + " 1 /Engine/A.A", 2, "corvane call: /Engine/A.A cannot be created: --create makes assets of the project, under /Game/\n"},
										   });
		// The engine's content is beside the program's build (Engine/Binaries/<Platform> holds an engine's executable); the
		// plug-in's is in its own folder, where the demo's script lives.
		const std::filesystem::path EngineContent = std::filesystem::path(CORVANE_PROGRAM_PATH).parent_path() / "../../../Engine/Content";
		const std::filesystem::path PluginContent = std::filesystem::path(CORVANE_EDITOR_DEMO_SCRIPT).parent_path() / "../../../Content";
		// ExpectRefusedAndUnchanged only watches the project, so these checks cover the folders
		// outside it that the refused commands named.
		EXPECT_FALSE(std::filesystem::exists(EngineContent / "A.uasset"));
		EXPECT_FALSE(std::filesystem::exists(PluginContent / "QaProbe.uasset"));
	}

	TEST_F(CorvaneArgumentProgramTest, ArgumentsItCannotUseAreRefusedWithExitTwoBeforeAnythingStarts)
	{
		// The image path lies outside the project, so the snapshot below cannot see it, even if a
		// case wrote it.
		const std::string Out = " --out \"" + (Root / "out.png").string() + "\"";
		// This is a plain array rather than ExpectRefusedAndUnchanged because each case also needs
		// the checks that nothing started.
		const FProgramRefusal Refusals[] = {
			{"an unknown command", "nosuch", 2, "corvane: no command 'nosuch'\nusage: corvane "},
			{"a missing --out", "play /Game/A/Cube", 2, "corvane play: --out is needed\nusage: corvane [--project DIR] play <asset>"},
			{"a missing asset", "render" + Out, 2, "corvane render: <asset> is needed\nusage: corvane [--project DIR] render <asset>"},
			{"a missing --level", "cook fbx x.fbx --asset /Game/A/X", 2, "corvane cook: --level is needed\nusage: corvane [--project DIR] cook "},
			{"a map command without a map", "list", 2, "corvane list: runs in a map: --map /Game/Maps/Name is needed\nusage: corvane "},
			{"exec without a command", "exec", 2, "corvane exec: \"COMMAND\" is needed\nusage: corvane "},
			{"a render of a path with a space", "render '/Game/With Space/Cube'" + Out, 2,
				"corvane render: '/Game/With Space/Cube' is not an asset path: Input '/Game/With Space/Cube' contains the invalid character ' '\n"},
			{"a play of a path with a space", "play '/Game/With Space/Cube' --out frames", 2, "corvane play: '/Game/With Space/Cube' is not an asset path"},
			{"a cook of a negative level", "cook fbx x.fbx --level -1 --asset /Game/A/X", 2, "corvane cook: --level takes a whole number from 0, not '-1'\n"},
			{"a bake of a negative level", "bake /Game/A/Rock --level -1", 2, "corvane bake: --level takes a whole number from 0, not '-1'\n"},
			{"a render of a negative level", "render /Game/A/Cube --level -1" + Out, 2, "corvane render: --level takes a whole number from 0, not '-1'\n"},
			{"a play range running backwards", "play /Game/A/Cube --from 5 --to 3 --out frames", 2, "corvane play: --from 5 is after --to 3\n"},
			// The map does not exist: opening it first would refuse the map instead.
			{"a negative frame count", "--map /Game/Maps/Nope tick -1", 2, "corvane tick: FRAMES is a whole number of frames, not '-1'\n"},
			{"a frame too long", "--map /Game/Maps/Nope tick 10 61", 2, "corvane tick: a frame takes 0 to 60 seconds, not '61'\n"},
			{"a map path that is not one", "--map Maps/Nope list", 2, "corvane: --map takes a map's path, as /Game/Maps/Name, not 'Maps/Nope'"},
		};
		const std::map<std::string, std::string> Before = ReadTree(Root / "Project");
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			const FProgramResult Result = RunCorvane(Project + Refusal.Args);
			EXPECT_EQ(Result.ExitCode, Refusal.ExitCode) << Result.Output;
			// Several messages end with the start of the usage text, which ties the refusal to the
			// usage that follows it.
			EXPECT_TRUE(Contains(Result.Output, Refusal.Message)) << Result.Output;
			// Nothing started: no device was sought and no map was opened.
			EXPECT_FALSE(Contains(Result.Output, "LogRHI") || Contains(Result.Output, "GPU work unavailable")) << Result.Output;
			EXPECT_FALSE(Contains(Result.Output, "Opened map")) << Result.Output;
			EXPECT_TRUE(ReadTree(Root / "Project") == Before) << "a file of the project changed";
		}
	}

	TEST_F(CorvaneArgumentProgramTest, WorkThatCannotBeDoneIsRefusedWithExitOneAndItsReasonBeforeItStarts)
	{
		// The folder is named like an Alembic file, so only its being a folder can cause the
		// refusal.
		const std::filesystem::path Folder = Root / "folder.abc";
		std::filesystem::create_directories(Folder);
		const std::filesystem::path AFile = Root / "afile";
		// Only the fact that this is a regular file matters: a project placed under it cannot have
		// its folders made.
		std::ofstream(AFile) << "not a folder";
		// The FBX and the asset are both valid, so the project folder is the only thing that can
		// be refused.
		const std::string Cook = "cook fbx \"" + Fbx + "\" --level 1 --asset /Game/A/Cube";
		ExpectRefusedAndUnchanged(Project, {
											   {"a map not in the project", "--map /Game/Maps/Nope list", 1, "corvane: the map /Game/Maps/Nope is not in the project (no file " + (Root / "Project" / "Content" / "Maps" / "Nope.umap").string() + ")\n"},
											   {"a render into a folder", "render /Game/A/Cube --out \"" + Folder.string() + "\"", 1, "corvane render: cannot write " + Folder.string() + ": it is a folder; --out names the PNG file\n"},
											   {"a folder as the Alembic source", "cook alembic \"" + Folder.string() + "\" --level 1 --asset /Game/A/Y", 1, "corvane cook: " + Folder.string() + " is a folder, not a file\n"},
											   {"a folder as the file to import", "import fbx \"" + Folder.string() + "\" --static --asset /Game/A/Y", 1, "corvane import: " + Folder.string() + " is a folder, not a file\n"},
										   });
		// These cases each use their own project folder, not the fixture's, so they bypass
		// ExpectRefusedAndUnchanged and its snapshot of Root/Project.
		struct FCase
		{
			const char* Name;
			std::string ProjectDir;
			std::string Reason;
		};
		// The second case relies on /proc, where the operating system does not let new files be
		// created.
		const FCase Cases[] = {
			{"a project under a file", (AFile / "Project").string(),
				"corvane cook: cannot write into " + (AFile / "Project" / "Content" / "A").string() + ": " + AFile.string() + " is a file, not a folder\n"},
			{"a project where nothing can be written", "/proc/corvane-project",
				"corvane cook: cannot write into /proc/corvane-project/Content/A: files cannot be made in /proc\n"},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			// No fixture prefix is used here: the case's own --project is the only one given.
			const FProgramResult Result = RunCorvane("--project \"" + Case.ProjectDir + "\" " + Cook);
			EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
			EXPECT_TRUE(Contains(Result.Output, Case.Reason)) << Result.Output;
			// Refused before the cook, which would have read the FBX and logged its progress.
			EXPECT_FALSE(Contains(Result.Output, "CookFromFbx")) << Result.Output;
		}
	}

	TEST_F(CorvaneArgumentProgramTest, AConsoleVariableSetToAValueItCannotTakeFailsTheExec)
	{
		// Each exec gives a bad value first and a valid command second. The exec must fail with
		// exit 1 and never reach the second command.
		const FProgramRefusal Refusals[] = {
			{"not a number", "exec \"r.Corvane.Alembic.PrefetchFrames abc\" \"r.Corvane.FlipNormals 1\"", 1,
				"'abc' is not a valid value for r.Corvane.Alembic.PrefetchFrames; it keeps '2'.\nCommand failed: r.Corvane.Alembic.PrefetchFrames abc\n"},
			{"a negative count of frames", "exec \"r.Corvane.Alembic.PrefetchFrames -5\" \"r.Corvane.FlipNormals 1\"", 1,
				"r.Corvane.Alembic.PrefetchFrames takes 0 or more frames, not -5; it is set to 0 (off)."},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			const FProgramResult Result = RunCorvane(Project + Refusal.Args);
			EXPECT_EQ(Result.ExitCode, Refusal.ExitCode) << Result.Output;
			EXPECT_TRUE(Contains(Result.Output, Refusal.Message)) << Result.Output;
			EXPECT_TRUE(Contains(Result.Output, "Command failed: r.Corvane.Alembic.PrefetchFrames")) << Result.Output;
			// The exec stopped there.
			EXPECT_FALSE(Contains(Result.Output, "r.Corvane.FlipNormals = \"1\"")) << Result.Output;
		}
		// Both values are valid, including 0, the bottom of the accepted range. Both commands
		// therefore run in order, and the later one leaves the variable at 3.
		const FProgramResult Set = RunCorvane(Project + "exec \"r.Corvane.Alembic.PrefetchFrames 0\" \"r.Corvane.Alembic.PrefetchFrames 3\"");
		EXPECT_EQ(Set.ExitCode, 0) << Set.Output;
		EXPECT_TRUE(Contains(Set.Output, "r.Corvane.Alembic.PrefetchFrames = \"3\"")) << Set.Output;
	}
} // namespace
