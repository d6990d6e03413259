// corvane editor --script, run as a user runs it: undoing and redoing a conversion, saving the level
// and what it made, console commands, and the window actions refusing what names nothing.

#include "../CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	/** A fresh project folder for one test, removed when the test ends. */
	class FEditorScriptProject
	{
	public:
		explicit FEditorScriptProject(const char* Name)
			: Dir(std::filesystem::temp_directory_path() / (std::string("CorvaneEditorScriptTest-") + Name + "-" + std::to_string(getpid())))
		{
			std::filesystem::remove_all(Dir);
			std::filesystem::create_directories(Dir / "Project" / "Content");
		}
		~FEditorScriptProject() { std::filesystem::remove_all(Dir); }

		/** Runs Script through `corvane editor` in the project. */
		FProgramResult RunScript(const std::string& Script) const
		{
			const std::filesystem::path Path = Dir / "script.txt";
			std::ofstream(Path, std::ios::binary | std::ios::trunc) << Script;
			return RunScriptFile(Path);
		}
		FProgramResult RunScriptFile(const std::filesystem::path& Path) const
		{
			return RunCorvane(ProjectArgument() + "editor --script \"" + Path.string() + "\"");
		}

		std::string ProjectArgument() const { return "--project \"" + (Dir / "Project").string() + "\" "; }
		std::filesystem::path Content() const { return Dir / "Project" / "Content"; }
		const std::filesystem::path& GetDir() const { return Dir; }

	private:
		std::filesystem::path Dir;
	};

	/** The part of Output from the line Start up to the next line that does not start with two spaces. */
	std::string Listing(const std::string& Output, const std::string& Start, size_t From = 0)
	{
		const size_t At = Output.find(Start, From);
		if (At == std::string::npos)
		{
			return std::string();
		}
		size_t End = At + Start.size();
		while (End < Output.size() && Output.compare(End, 2, "  ") == 0)
		{
			End = Output.find('\n', End);
			End = End == std::string::npos ? Output.size() : End + 1;
		}
		return Output.substr(At, End - At);
	}

	/** Every tree of the window titled Title that Output prints, in order. */
	std::vector<std::string> PrintedTrees(const std::string& Output, const std::string& Title)
	{
		const std::string Start = "SWindow \"" + Title + "\"\n";
		std::vector<std::string> Trees;
		for (size_t At = Output.find(Start); At != std::string::npos; At = Output.find(Start, At + Start.size()))
		{
			Trees.push_back(Listing(Output, Start, At));
		}
		return Trees;
	}

	/** The value lines of a printed tree ("SCheckBox value=checked"), in tree order, without indent or the words disabled and hidden. */
	std::vector<std::string> FieldValues(const std::string& Tree)
	{
		std::vector<std::string> Values;
		std::istringstream Lines(Tree);
		for (std::string Line; std::getline(Lines, Line);)
		{
			if (Line.find(" value=") == std::string::npos)
			{
				continue;
			}
			Line.erase(0, Line.find_first_not_of(' '));
			for (const std::string& State : {std::string(" hidden"), std::string(" disabled")})
			{
				if (Line.size() >= State.size() && Line.compare(Line.size() - State.size(), State.size(), State) == 0)
				{
					Line.erase(Line.size() - State.size());
				}
			}
			Values.push_back(Line);
		}
		return Values;
	}
} // namespace

TEST(CorvaneEditorScript, UndoAndRedoOfAConversionFromTheActorContextMenuSwapTheActorsBackAndForth)
{
	const FEditorScriptProject Project("convert");
	const FProgramResult Result = Project.RunScript("spawn-legacy Surface\n"
													"spawn Rock static RockMesh\n"
													"select Surface Rock\n"
													"run LevelEditor.ActorContextMenu ConvertToSubdivActor\n"
													"actors\n"
													"undo\n"
													"actors\n"
													"menu LevelEditor.ActorContextMenu\n"
													"redo\n"
													"actors\n"
													"save\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	const size_t Converted = Out.find("ran ConvertToSubdivActor\n");
	ASSERT_NE(Converted, std::string::npos) << Out;
	EXPECT_EQ(Listing(Out, "actors\n", Converted), "actors\n  Rock Actor selected\n  Surface SubdivActor selected\n") << Out;
	const size_t Undone = Out.find("undid \"Convert to Subdiv Actor\"\n", Converted);
	ASSERT_NE(Undone, std::string::npos) << Out;
	// The legacy actor is back where it was in the level, and selected as it was; the entry is offered again.
	EXPECT_EQ(Listing(Out, "actors\n", Undone), "actors\n  Surface Actor selected\n  Rock Actor selected\n") << Out;
	EXPECT_NE(Out.find("    ConvertToSubdivActor \"Convert to Subdiv Actor\" enabled", Undone), std::string::npos) << Out;
	const size_t Redone = Out.find("redid\n", Undone);
	ASSERT_NE(Redone, std::string::npos) << Out;
	EXPECT_EQ(Listing(Out, "actors\n", Redone), "actors\n  Rock Actor selected\n  Surface SubdivActor selected\n") << Out;

	// Saved for real: the map and the mesh the script made, which the saved map opens with.
	EXPECT_NE(Out.find("saved /Game/Maps/ScriptLevel\nsaved /Game/ScriptMeshes/RockMesh\n", Redone), std::string::npos) << Out;
	EXPECT_TRUE(std::filesystem::exists(Project.Content() / "Maps" / "ScriptLevel.umap"));
	EXPECT_TRUE(std::filesystem::exists(Project.Content() / "ScriptMeshes" / "RockMesh.uasset"));
	const FProgramResult Listed = RunCorvane(Project.ProjectArgument() + "--map /Game/Maps/ScriptLevel list");
	ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
	EXPECT_NE(Listed.Output.find("\"Surface\" (SubdivActor)\n"), std::string::npos) << Listed.Output;
	EXPECT_NE(Listed.Output.find("\"Rock\" (Actor)\n"), std::string::npos) << Listed.Output;
	EXPECT_EQ(Listed.Output.find("cannot find"), std::string::npos) << Listed.Output;
}

TEST(CorvaneEditorScript, ConsoleCommandsRunInTheEditorLevel)
{
	const FEditorScriptProject Project("exec");
	const FProgramResult Released = Project.RunScript("exec Corvane.ReleaseUnusedLevels\nactors\n");
	EXPECT_EQ(Released.ExitCode, 0) << Released.Output;
	EXPECT_NE(Released.Output.find("actors\n"), std::string::npos) << Released.Output;
	const FProgramResult Unknown = Project.RunScript("actors\nexec Corvane.NoSuchCommand 3\nactors\n");
	EXPECT_EQ(Unknown.ExitCode, 1) << Unknown.Output;
	EXPECT_NE(Unknown.Output.find("line 2: 'Corvane.NoSuchCommand 3' failed\n"), std::string::npos) << Unknown.Output;
}

TEST(CorvaneEditorScript, WindowActionsRefuseWhatNamesNoWindowWithTheLineNumber)
{
	const FEditorScriptProject Project("windows");
	struct FCase
	{
		const char* Name;
		const char* Script;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"print without a window", "actors\nwindow\n", "line 2: no window is open\n"},
		{"print an unknown window", "window \"Cook Subdiv\"\n", "line 1: no window titled 'Cook Subdiv' is open\n"},
		{"click without a window", "click Cook\n", "line 1: no window is open\n"},
		{"set without a value", "set Level\n", "line 1: usage: set LABEL VALUE\n"},
		{"close without a window", "# none\nclose\n", "line 2: no window is open\n"},
		{"a block never answered", "actors\nwhen window \"Cook Subdiv\"\n  set Level 3\n  click Cook\nactors\n", "line 2: no modal window 'Cook Subdiv' opened\n"},
		{"a block without a title", "when window\n", "line 1: usage: when window TITLE"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Result = Project.RunScript(Case.Script);
		EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
		EXPECT_NE(Result.Output.find(Case.Expected), std::string::npos) << Result.Output;
	}
	// A block's lines run only when its window opens: the actions after it still run.
	const FProgramResult Unanswered = Project.RunScript("when window Dialog\n  click Cook\nactors\n");
	EXPECT_NE(Unanswered.Output.find("actors\n"), std::string::npos) << Unanswered.Output;
	EXPECT_EQ(Unanswered.Output.find("clicked"), std::string::npos) << Unanswered.Output;
}

TEST(CorvaneEditorScript, TheDemosEditorScriptCooksTheCacheFromTheMenuPlacesItUndoesAndRedoesItAndReportsItsSize)
{
	const FEditorScriptProject Project("demo");
	// A small cache under the demo cache's name in the project's AlembicSource folder stands in for it.
	const std::filesystem::path CacheDir = Project.GetDir() / "Project" / "AlembicSource";
	std::filesystem::create_directories(CacheDir);
	std::filesystem::rename(WriteMovingCubeCache(CacheDir), CacheDir / "WavyTorus.abc");
	// The cube stands in for the demo's imported spider as well.
	const FProgramResult Imported = RunCorvane(Project.ProjectArgument() + "import fbx \"" + WriteCubeFbx(Project.GetDir()) + "\" --static --asset /Game/Demo/Meshes/SpiderStatic");
	ASSERT_EQ(Imported.ExitCode, 0) << Imported.Output;

	const FProgramResult Result = Project.RunScriptFile(CORVANE_EDITOR_DEMO_SCRIPT);
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	// The menu's file dialog was answered with the cache, and the modal cook window set to level 2 and cooked.
	const size_t CookWindow = Out.find("SWindow \"Cook Zephrel from Alembic\"\n");
	ASSERT_NE(CookWindow, std::string::npos) << Out;
	EXPECT_NE(Out.find("set Subdiv Levels = 2\n", CookWindow), std::string::npos) << Out;
	EXPECT_NE(Out.find("SSpinBox<int32> value=2\n", CookWindow), std::string::npos) << Out;
	EXPECT_NE(Out.find("ran Corvane_SubdivFromAlembic\n", CookWindow), std::string::npos) << Out;
	EXPECT_TRUE(std::filesystem::exists(Project.Content() / "Demo" / "WavyTorus_2_Subdiv.uasset"));

	const size_t Placed = Out.find("placed Torus SubdivActor\n");
	ASSERT_NE(Placed, std::string::npos) << Out;
	EXPECT_EQ(Listing(Out, "actors\n", Placed), "actors\n  Torus SubdivActor selected\n") << Out;
	// A subdiv actor is neither mesh the selection cook takes.
	EXPECT_NE(Out.find("    CookSubdivSkeletalFromSelection \"Cook SKM\" disabled", Placed), std::string::npos) << Out;
	EXPECT_NE(Out.find("details Torus\n  category Zephrel \"Zephrel\"\n", Placed), std::string::npos) << Out;
	EXPECT_NE(Out.find("DumpAssetSize /Game/Demo/WavyTorus_2_Subdiv.WavyTorus_2_Subdiv (format v2)\n"), std::string::npos) << Out;
	EXPECT_NE(Out.find("\n    2 |"), std::string::npos) << Out;
	const size_t Undone = Out.find("undid \"Create Actor\"\nactors\nredid\n", Placed);
	ASSERT_NE(Undone, std::string::npos) << Out;
	EXPECT_EQ(Listing(Out, "actors\n", Undone + std::string("undid \"Create Actor\"\nactors\nredid\n").size()), "actors\n  Torus SubdivActor selected\n") << Out;
	// The cook window bakes the placed spider's mesh and points the placed actor at the bake (the log
	// line is on stderr, which is not ordered with stdout).
	EXPECT_NE(Out.find("Cooked SpiderStatic_1_Subdiv; swapped 1 placed instance(s)."), std::string::npos) << Out;
	EXPECT_NE(Out.find("clicked Cook Subdiv\nwindows 0\n", Undone), std::string::npos) << Out;
	EXPECT_TRUE(std::filesystem::exists(Project.Content() / "Demo" / "Meshes" / "SpiderStatic_1_Subdiv.uasset"));
	EXPECT_NE(Out.find("saved /Game/Maps/ScriptLevel\n", Undone), std::string::npos) << Out;
	// Migrated into a second project folder inside the first, the cache carried along.
	const std::filesystem::path Migrated = Project.GetDir() / "Project" / "Saved" / "MigratedProject";
	EXPECT_NE(Out.find("migrate 1 package(s) to " + (Migrated / "Content").string() + ": "), std::string::npos) << Out;
	EXPECT_TRUE(std::filesystem::exists(Migrated / "Content" / "Demo" / "WavyTorus_2_Subdiv.uasset"));
	EXPECT_TRUE(std::filesystem::exists(Migrated / "AlembicSource" / "WavyTorus.abc")) << Out;

	const FProgramResult Listed = RunCorvane(Project.ProjectArgument() + "--map /Game/Maps/ScriptLevel list");
	ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
	EXPECT_NE(Listed.Output.find("\"Torus\" (SubdivActor)\n    SubdivComponent SubdivComponent: asset /Game/Demo/WavyTorus_2_Subdiv.WavyTorus_2_Subdiv"),
		std::string::npos)
		<< Listed.Output;
	EXPECT_NE(Listed.Output.find("\"Spider\" (Actor)\n"), std::string::npos) << Listed.Output;
}

TEST(CorvaneEditorScript, TheScriptFillsInTheCookWindowTheToolbarOpensAndClosesIt)
{
	const FEditorScriptProject Project("cookwindow");
	const FProgramResult Result = Project.RunScript("spawn Rock static RockMesh\n"
													"select Rock\n"
													"run LevelEditor.LevelEditorToolBar.User CookSubdivStaticFromSelection\n"
													"set \"Subdiv Levels\" 3\n"
													"set \"Enable Nanite\" on\n"
													"set \"Output mesh\" /Game/Baked/Rock\n"
													"set SFilePathPicker /nonexistent/rock.fbx\n"
													"window \"Cook Zephrel\"\n"
													"click Cancel\n"
													"windows\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	// The window printed its tree as it opened, before the entry's run was reported.
	const size_t Opened = Out.find("window opened\nSWindow \"Cook Zephrel\"\n");
	ASSERT_NE(Opened, std::string::npos) << Out;
	EXPECT_LT(Opened, Out.find("ran CookSubdivStaticFromSelection\n")) << Out;
	EXPECT_NE(Out.find("set Subdiv Levels = 3\nset Enable Nanite = checked\nset Output mesh = \"/Game/Baked/Rock\"\n"
					   "set SFilePathPicker = \"/nonexistent/rock.fbx\"\n"),
		std::string::npos)
		<< Out;
	const std::string Tree = Listing(Out, "SWindow \"Cook Zephrel\"\n", Out.find("set SFilePathPicker"));
	EXPECT_NE(Tree.find("SSpinBox<int32> value=3\n"), std::string::npos) << Out;
	EXPECT_NE(Tree.find("SCheckBox value=checked\n              STextBlock \"Enable Nanite\"\n"), std::string::npos) << Out;
	EXPECT_NE(Tree.find("SEditableTextBox value=\"/Game/Baked/Rock\"\n"), std::string::npos) << Out;
	EXPECT_NE(Tree.find("SFilePathPicker value=\"/nonexistent/rock.fbx\"\n"), std::string::npos) << Out;
	EXPECT_NE(Out.find("clicked Cancel\nwindows 0\n"), std::string::npos) << Out;

	const FProgramResult Missing = Project.RunScript("spawn Rock static RockMesh\nselect Rock\n"
													 "run LevelEditor.LevelEditorToolBar.User CookSubdivStaticFromSelection\n"
													 "set Ghost 3\n");
	EXPECT_EQ(Missing.ExitCode, 1) << Missing.Output;
	EXPECT_NE(Missing.Output.find("line 4: window 'Cook Zephrel' has no value labelled 'Ghost'\n"), std::string::npos) << Missing.Output;
}

TEST(CorvaneEditorScript, AWhenWindowBlockAnswersTheModalCookWindowOfTheAlembicCookAction)
{
	const FEditorScriptProject Project("modal");
	const std::filesystem::path CacheDir = Project.GetDir() / "Project" / "AlembicSource";
	std::filesystem::create_directories(CacheDir);
	const std::string Cache = WriteMovingCubeCache(CacheDir);
	const std::string Opening = "content-folders /All/Game/Chars\n"
								"file-dialog \""
		+ Cache + "\"\n";
	const FProgramResult Result = Project.RunScript(Opening + "when window \"Cook Zephrel from Alembic\"\n"
															  "  set \"Subdiv Levels\" 1\n"
															  "  click \"Cook Subdiv\"\n"
															  "run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\n"
															  "windows\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	// The block's lines ran while the modal window was open, before the entry that opened it returned.
	EXPECT_NE(Result.Output.find("window opened (modal)\nSWindow \"Cook Zephrel from Alembic\"\n"), std::string::npos) << Result.Output;
	// The cook's log lines on stderr come between them, in the order they were written.
	size_t At = 0;
	for (const char* Line : {"\nset Subdiv Levels = 1\n", "\nclicked Cook Subdiv\nran Corvane_SubdivFromAlembic\nwindows 0\n"})
	{
		At = Result.Output.find(Line, At);
		ASSERT_NE(At, std::string::npos) << Line << Result.Output;
	}
	EXPECT_TRUE(std::filesystem::exists(Project.Content() / "Chars" / "movingcube_1_Subdiv.uasset")) << Result.Output;

	// A block waiting for another title does not answer the window, and says which one opened.
	const FProgramResult Wrong = Project.RunScript(Opening + "when window Other\n"
															 "  click \"Cook Subdiv\"\n"
															 "run ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\n"
															 "actors\n");
	EXPECT_EQ(Wrong.ExitCode, 1) << Wrong.Output;
	EXPECT_NE(Wrong.Output.find("line 3: the modal window 'Cook Zephrel from Alembic' opened, not 'Other'\n"), std::string::npos) << Wrong.Output;
	EXPECT_EQ(Wrong.Output.find("clicked"), std::string::npos) << Wrong.Output;
}

TEST(CorvaneEditorScript, EachLabelOfACookWindowSetsItsOwnFieldAndNoOther)
{
	const FEditorScriptProject Project("labels");
	const std::string Cube = WriteCubeFbx(Project.GetDir());
	for (const std::string& Made : {"import fbx \"" + Cube + "\" --static --asset /Game/Meshes/Rock", "import fbx \"" + Cube + "\" --skeletal --asset /Game/Meshes/HueSk",
			 std::string("cook skeletal /Game/Meshes/HueSk --level 1 --asset /Game/SK/Hue")})
	{
		const FProgramResult Result = RunCorvane(Project.ProjectArgument() + Made);
		ASSERT_EQ(Result.ExitCode, 0) << Made << "\n"
									  << Result.Output;
	}
	// Outside the project, so the Alembic cook window offers to copy it in.
	const std::string Cache = WriteQuadCache(Project.GetDir());

	struct FField
	{
		const char* Label;
		const char* Value;
		/** The field's value line once set. */
		const char* Shown;
	};
	struct FCookWindow
	{
		const char* Title;
		std::string Opening;
		/** Before each of the field's lines: a modal window's lines stand in a block. */
		const char* Indent;
		std::string Closing;
		std::vector<FField> Fields;
	};
	const FCookWindow Windows[] = {
		{"Cook Zephrel", "spawn Hue skeletal /Game/Meshes/HueSk.HueSk\nselect Hue\nrun LevelEditor.LevelEditorToolBar.User CookSubdivSkeletalFromSelection\n", "", "",
			{{"Subdiv Info Asset", "/Game/SK/Hue.Hue", "SObjectPropertyEntryBox value=\"/Game/SK/Hue.Hue\""},
				{"Manual source FBX", "off", "SCheckBox value=unchecked"}, {"Subdiv Info Asset", "none", "SObjectPropertyEntryBox value=\"\""},
				{"Subdiv Levels", "3", "SSpinBox<int32> value=3"}}},
		{"Cook Zephrel", "spawn Rock static /Game/Meshes/Rock.Rock\nselect Rock\nrun LevelEditor.LevelEditorToolBar.User CookSubdivStaticFromSelection\n", "", "",
			{{"Manual source FBX", "off", "SCheckBox value=unchecked"}, {"Output mesh", "/Game/Baked/Rock", "SEditableTextBox value=\"/Game/Baked/Rock\""},
				{"Enable Nanite", "on", "SCheckBox value=checked"}, {"Subdiv Levels", "3", "SSpinBox<int32> value=3"}}},
		{"Cook Zephrel from Alembic", "file-dialog \"" + Cache + "\"\nwhen window \"Cook Zephrel from Alembic\"\n", "  ",
			"  click Cancel\nrun ContentBrowser.AddNewContextMenu Corvane_SubdivFromAlembic\n",
			{{"Copy cache into the project", "off", "SCheckBox value=unchecked"}, {"Subdiv Levels", "2", "SSpinBox<int32> value=2"}}},
	};
	for (const FCookWindow& Window : Windows)
	{
		SCOPED_TRACE(Window.Opening);
		std::string Script = Window.Opening;
		for (const FField& Field : Window.Fields)
		{
			Script += Window.Indent + std::string("set \"") + Field.Label + "\" " + Field.Value + "\n" + Window.Indent + "window\n";
		}
		const FProgramResult Result = Project.RunScript(Script + Window.Closing);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
		// The tree printed as the window opened, then once after each field was set.
		const std::vector<std::string> Trees = PrintedTrees(Result.Output, Window.Title);
		ASSERT_EQ(Trees.size(), Window.Fields.size() + 1) << Result.Output;
		for (size_t Index = 0; Index < Window.Fields.size(); ++Index)
		{
			SCOPED_TRACE(Window.Fields[Index].Label);
			const std::vector<std::string> Before = FieldValues(Trees[Index]);
			const std::vector<std::string> After = FieldValues(Trees[Index + 1]);
			ASSERT_EQ(Before.size(), After.size()) << Trees[Index + 1];
			std::vector<std::string> Changed;
			for (size_t Line = 0; Line < After.size(); ++Line)
			{
				if (After[Line] != Before[Line])
				{
					Changed.push_back(After[Line]);
				}
			}
			EXPECT_EQ(Changed, std::vector<std::string>{Window.Fields[Index].Shown}) << Trees[Index] << Trees[Index + 1];
		}
	}
}
