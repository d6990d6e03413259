// corvane editor --script, run as a user runs it: a script stops at its first failed action, before any later line
// runs and before anything is saved; a file that is not a script is refused; relative paths are the user's; the
// content browser's asset menus open on assets the script selects; stdout keeps its lines whole beside the log.

#include "CorvaneProgramTestSupport.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	/** Quads per side of the grid cache: 144 quads are more than 2^31 faces at level 12, past the cook's 32-bit counts. */
	constexpr int GridQuadsPerSide = 12;

	/**
	 *  +--+--+ ... +
	 *  |  |  |     |   a flat grid of GridQuadsPerSide x GridQuadsPerSide quads in an Alembic cache of one sample,
	 *  +--+--+ ... +   written as Path
	 */
	void WriteGridCache(const std::filesystem::path& Path)
	{
		using namespace Alembic::AbcGeom;
		// Written straight to Path, which the fixture places inside the project.
		OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
		// One sample at 1 s.
		OPolyMesh Mesh(Archive.getTop(), "grid", Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 1.0)));
		// 13 points per side for 12 quads, 169 points in all.
		constexpr int Side = GridQuadsPerSide + 1;
		std::vector<V3f> Points;
		for (int Row = 0; Row < Side; ++Row)
		{
			for (int Column = 0; Column < Side; ++Column)
			{
				// Points lie in the y = 0 plane, with columns along x and rows along z, so a
				// point's index is Row * Side + Column.
				Points.push_back(V3f(float(Column), 0.0f, float(Row)));
			}
		}
		std::vector<int32_t> Counts;
		std::vector<int32_t> Indices;
		for (int Row = 0; Row < GridQuadsPerSide; ++Row)
		{
			for (int Column = 0; Column < GridQuadsPerSide; ++Column)
			{
				// Every face has 4 corners, 144 faces in all. Split into four at each of 12
				// levels, they give 144 × 4^12 = 2,415,919,104 faces, above 2^31 = 2,147,483,648.
				Counts.push_back(4);
				// The quad at Row, Column, corners taken in this order. For Row 0, Column 0 the
				// corners are 0, 13, 14 and 1.
				for (const int Corner : {Row * Side + Column, (Row + 1) * Side + Column, (Row + 1) * Side + Column + 1, Row * Side + Column + 1})
				{
					Indices.push_back(Corner);
				}
			}
		}
		Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(Indices.data(), Indices.size()),
			Int32ArraySample(Counts.data(), Counts.size())));
	}

	// True when Part occurs anywhere in Text.
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/** A fresh project with a static cube /Game/Meshes/Rock, a skeletal cube /Game/Meshes/Body cooked into /Game/Subdiv/Body, and the quad cache. */
	class CorvaneScriptProgramTest : public ::testing::Test
	{
	protected:
		// Runs once before the suite's tests, which all share this project; scripts that must
		// leave it unchanged are checked with ReadTree.
		static void SetUpTestSuite()
		{
			Root = std::filesystem::temp_directory_path() / ("CorvaneScriptProgramTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Project" / "Content");
			// canonical needs the folder to exist, so it comes after create_directories. Root then
			// holds the resolved path, from which the expected messages below are built.
			Root = std::filesystem::canonical(Root);
			Project = "--project \"" + (Root / "Project").string() + "\" ";
			const std::string Cube = WriteCubeFbx(Root);
			// Writes Root/quad.abc.
			WriteQuadCache(Root);
			// Inside the project, so the cook window does not copy it in.
			std::filesystem::create_directories(Root / "Project" / "AlembicSource");
			WriteGridCache(Root / "Project" / "AlembicSource" / "grid.abc");
			// The third command is wrapped in std::string so the braced list has a single element
			// type. The skeletal import must come before the cook that reads /Game/Meshes/Body.
			for (const std::string& Args : {"import fbx \"" + Cube + "\" --static --asset /Game/Meshes/Rock", "import fbx \"" + Cube + "\" --skeletal --asset /Game/Meshes/Body",
					 std::string("cook skeletal /Game/Meshes/Body --level 1 --asset /Game/Subdiv/Body")})
			{
				const FProgramResult Made = RunCorvane(Project + Args);
				// A failed ASSERT returns from SetUpTestSuite alone, leaving the later assets
				// unmade.
				ASSERT_EQ(Made.ExitCode, 0) << Args << "\n"
											<< Made.Output;
			}
		}
		static void TearDownTestSuite() { std::filesystem::remove_all(Root); }

		// Every script is written to the same script.txt, truncated each time. The temporary
		// stream closes at the end of its statement, before the program reads the file.
		static FProgramResult RunScript(const std::string& Script)
		{
			const std::filesystem::path Path = Root / "script.txt";
			std::ofstream(Path, std::ios::binary | std::ios::trunc) << Script;
			return RunCorvane(Project + "editor --script \"" + Path.string() + "\"");
		}

		static std::filesystem::path Root;
		static std::string Project;
	};

	std::filesystem::path CorvaneScriptProgramTest::Root;
	std::string CorvaneScriptProgramTest::Project;

	struct FScriptFailure
	{
		const char* Name;
		std::string Script;
		/** The stop's report, from its line number on. */
		std::string Expected;
	};

	TEST_F(CorvaneScriptProgramTest, TheFirstFailedActionStopsTheScriptBeforeAnyLaterLineRuns)
	{
		const std::string Grid = (Root / "Project" / "AlembicSource" / "grid.abc").string();
		const std::string Gone = (Root / "Project" / "AlembicSource" / "gone.abc").string();
		const FScriptFailure Failures[] = {
			{"a cook refused in the cook window",
				"content-folders /All/Game/Cooked\nfile-dialog \"" + Grid + "\"\nwhen window \"Cook Zephrel from Alembic\"\n  set \"Subdiv Levels\" 12\n  click \"Cook Subdiv\"\n  window\n"
																			"run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\nsave\nactors\n",
				"line 5: CookFromAlembic: BuildAllLevels failed: "},
			{"a cook of a missing cache",
				"file-dialog \"" + Gone + "\"\nwhen window \"Cook Zephrel from Alembic\"\n  click \"Cook Subdiv\"\n  window\n"
										  "run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\nsave\nactors\n",
				"line 3: CookFromAlembic: read failed: Alembic not found: " + Gone + "\n"},
			{"a modal window nobody answers", "file-dialog \"" + Grid + "\"\nrun ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\nsave\nactors\n", "line 2: Modal window 'Cook Zephrel from Alembic' opened with no handler to answer it\n"},
			{"a skeletal cook refused in its window",
				"content-assets /Game/Meshes/Body.Body\nrun ContentBrowser.AssetContextMenu.SkeletalMesh CookSubdiv\nset SObjectPropertyEntryBox /Game/Subdiv/Body.Body\n"
				"set SFilePathPicker /nonexistent/body.fbx\nclick \"Cook Subdiv\"\nsave\nactors\n",
				"line 5: CookFromSkeletalMesh: FBX cage read failed: FBX not found: /nonexistent/body.fbx\n"},
		};
		for (const FScriptFailure& Failure : Failures)
		{
			SCOPED_TRACE(Failure.Name);
			// Taken before each script, so a change made by one case cannot hide in the next.
			const std::map<std::string, std::string> Before = ReadTree(Root / "Project");
			const FProgramResult Result = RunScript(Failure.Script);
			EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
			// The leading newline makes the report start a line of its own.
			EXPECT_TRUE(Contains(Result.Output, "\n" + Failure.Expected)) << Result.Output;
			// Neither a save report nor the actors listing may appear, since both would come from
			// lines after the failure.
			EXPECT_FALSE(Contains(Result.Output, "saved ")) << Result.Output;
			EXPECT_FALSE(Contains(Result.Output, "actors\n")) << Result.Output;
			EXPECT_EQ(ReadTree(Root / "Project"), Before) << Result.Output;
		}
	}

	TEST_F(CorvaneScriptProgramTest, AFileThatIsNotAScriptIsRefusedAndNothingRuns)
	{
		const FScriptFailure Failures[] = {
			{"a NUL byte", std::string("spawn A static M\nactors\n\0actors\n", 32), "corvane editor: cannot run the script '"},
			{"an empty file", "", "': it is empty\n"},
			{"only white space", " \n\t\n", "': it is empty\n"},
			{"binary bytes", "\x89PNG\r\n\x1a\n\xff\xfe", "': it is not UTF-8 text: byte 0\n"},
		};
		for (const FScriptFailure& Failure : Failures)
		{
			SCOPED_TRACE(Failure.Name);
			const FProgramResult Result = RunScript(Failure.Script);
			// Every file that is not a script exits with 2, against 1 for a failed action.
			EXPECT_EQ(Result.ExitCode, 2) << Result.Output;
			EXPECT_TRUE(Contains(Result.Output, Failure.Expected)) << Result.Output;
			EXPECT_FALSE(Contains(Result.Output, "actors\n")) << Result.Output;
		}
		// Failures[0].Expected holds only the shared prefix, so the NUL case's full reason is
		// checked here.
		EXPECT_TRUE(Contains(RunScript(Failures[0].Script).Output, "': it is not text: a NUL byte at byte 24\n"));
	}

	TEST_F(CorvaneScriptProgramTest, RelativeProjectAndScriptPathsAreTakenFromTheCurrentFolder)
	{
		// Work lies under Root and is removed with it at suite teardown.
		const std::filesystem::path Work = Root / "Work";
		std::filesystem::create_directories(Work);
		std::ofstream(Work / "relative.txt", std::ios::binary) << "spawn Rock static /Game/Meshes/Rock.Rock\nactors\n";
		// Used as the launcher, so the program starts in Work and resolves relative paths from
		// there.
		const std::string InWork = "cd \"" + Work.string() + "\" &&";
		// "Mine" becomes Work/Mine, and ../cube.fbx is the cube that setup wrote into Root.
		const FProgramResult Cooked = RunCorvane("--project Mine cook fbx ../cube.fbx --level 1 --asset /Game/Cli/Cube", InWork);
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		EXPECT_TRUE(std::filesystem::exists(Work / "Mine" / "Content" / "Cli" / "Cube.uasset")) << Cooked.Output;

		// ../Project is the fixture's project, and relative.txt is the script in Work.
		const FProgramResult Ran = RunCorvane("--project ../Project editor --script relative.txt", InWork);
		ASSERT_EQ(Ran.ExitCode, 0) << Ran.Output;
		EXPECT_TRUE(Contains(Ran.Output, "actors\n  Rock Actor\n")) << Ran.Output;
	}

	TEST_F(CorvaneScriptProgramTest, AssetMenusOpenOnTheAssetsTheScriptSelects)
	{
		const FProgramResult Opened = RunScript("content-assets /Game/Meshes/Rock.Rock\nrun ContentBrowser.AssetContextMenu.StaticMesh CookSubdiv\nwindows\n");
		ASSERT_EQ(Opened.ExitCode, 0) << Opened.Output;
		EXPECT_TRUE(Contains(Opened.Output, "ran CookSubdiv\n")) << Opened.Output;
		// Exactly one window must be open after the menu entry ran.
		EXPECT_TRUE(Contains(Opened.Output, "windows 1\n")) << Opened.Output;

		// The skeletal cook window's asset picker is set by the asset's path, then the cook runs into it.
		const FProgramResult Cooked = RunScript("content-assets /Game/Meshes/Body.Body\nrun ContentBrowser.AssetContextMenu.SkeletalMesh CookSubdiv\n"
												"set SObjectPropertyEntryBox /Game/Subdiv/Body.Body\nset \"Subdiv Levels\" 2\nclick \"Cook Subdiv\"\n"
												"exec Corvane.DumpAssetSize /Game/Subdiv/Body.Body\n");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		EXPECT_TRUE(Contains(Cooked.Output, "set SObjectPropertyEntryBox = ")) << Cooked.Output;
		EXPECT_TRUE(Contains(Cooked.Output, "\n    2 |")) << "the asset now holds level 2: " << Cooked.Output;

		// Each case must fail at the line it names, before the actors line that follows.
		const FScriptFailure Failures[] = {
			{"no selection", "run ContentBrowser.AssetContextMenu.StaticMesh CookSubdiv\nactors\n",
				"line 1: menu 'ContentBrowser.AssetContextMenu.StaticMesh' opens on selected assets: select them first with content-assets\n"},
			{"a selection of another class", "content-assets /Game/Meshes/Body.Body\nrun ContentBrowser.AssetContextMenu.StaticMesh CookSubdiv\nactors\n",
				"line 2: menu 'ContentBrowser.AssetContextMenu.StaticMesh' opens on StaticMesh assets only, and '/Game/Meshes/Body.Body' is a SkeletalMesh\n"},
			{"an asset that is not saved", "content-assets /Game/Meshes/Nothing.Nothing\nactors\n", "line 1: no saved asset '/Game/Meshes/Nothing.Nothing'\n"},
			{"an asset the picker does not offer",
				"content-assets /Game/Meshes/Body.Body\nrun ContentBrowser.AssetContextMenu.SkeletalMesh CookSubdiv\nset SObjectPropertyEntryBox /Game/Meshes/Rock.Rock\nactors\n",
				"line 3: the asset picker is disabled or does not offer '/Game/Meshes/Rock.Rock'\n"},
		};
		for (const FScriptFailure& Failure : Failures)
		{
			SCOPED_TRACE(Failure.Name);
			const FProgramResult Result = RunScript(Failure.Script);
			EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
			EXPECT_TRUE(Contains(Result.Output, Failure.Expected)) << Result.Output;
			EXPECT_FALSE(Contains(Result.Output, "actors\n")) << Result.Output;
		}
	}

	// A plain TEST, so it does not use the fixture's shared project.
	TEST(CorvaneScriptProgram, ALaterScriptAddsToTheLevelAnEarlierOneSaved)
	{
		// A project of its own: every other script here starts from the fixture's project, whose level this one saves.
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneScriptProgramTest-level-" + std::to_string(getpid()));
		std::filesystem::remove_all(Dir);
		std::filesystem::create_directories(Dir / "Project" / "Content");
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteQuadCache(Dir) + "\" --level 1 --asset /Game/Shots/Plane");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		// Two scripts run one after the other, and the list below must show both A and B in the
		// level.
		for (const char* Label : {"A", "B"})
		{
			SCOPED_TRACE(Label);
			const std::filesystem::path Script = Dir / "place.txt";
			// The script file is rewritten for each label.
			std::ofstream(Script, std::ios::binary | std::ios::trunc) << "place /Game/Shots/Plane.Plane " << Label << "\nsave\n";
			const FProgramResult Placed = RunCorvane(Project + "editor --script \"" + Script.string() + "\"");
			ASSERT_EQ(Placed.ExitCode, 0) << Placed.Output;
			EXPECT_TRUE(Contains(Placed.Output, "saved /Game/Maps/ScriptLevel\n")) << Placed.Output;
		}
		// --map selects the level the scripts saved.
		const FProgramResult Listed = RunCorvane(Project + "--map /Game/Maps/ScriptLevel list");
		ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
		EXPECT_TRUE(Contains(Listed.Output, " \"A\" (SubdivActor)\n")) << Listed.Output;
		EXPECT_TRUE(Contains(Listed.Output, " \"B\" (SubdivActor)\n")) << Listed.Output;
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneScriptProgramTest, LinesOnStandardOutputStayWholeBesideTheLog)
	{
		// Each size report goes to the log on stderr between menus printed on stdout.
		std::string Script;
		// 40 rounds produce 40 size reports, which the lower bound on NumLogLines below relies on.
		for (int Round = 0; Round < 40; ++Round)
		{
			Script += "menu LevelEditor.LevelEditorToolBar.User\nexec Corvane.DumpAssetSize /Game/Subdiv/Body.Body\n";
		}
		const FProgramResult Result = RunScript(Script);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
		std::istringstream Lines(Result.Output);
		int NumLogLines = 0;
		for (std::string Line; std::getline(Lines, Line);)
		{
			const size_t LogAt = Line.find("LogTemp:");
			// A log line must begin its own line; "LogTemp:" found after position 0 means log text
			// was written into a stdout line.
			EXPECT_TRUE(LogAt == std::string::npos || LogAt == 0) << "a log line cut into: " << Line;
			NumLogLines += LogAt == 0 ? 1 : 0;
		}
		// Requiring at least 40 shows the check above saw the reports as whole lines, rather than
		// passing because none were found.
		EXPECT_GE(NumLogLines, 40);
	}
} // namespace
