/*
 * Runs the corvane program's editor mode as a separate process. It feeds the program line-based
 * scripts of actions (spawn, select, menu, run, details, actors, windows, undo) and searches the
 * printed text for expected fragments. Scripts are written to per-process temporary files and
 * passed by path or through standard input. A successful run exits with 0 and a failing script
 * line with 1, reporting the line's number. A script file that cannot be found exits with 2.
 */
#include "../CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
	/** Writes Script into a fresh temporary file and returns its path. */
	std::filesystem::path WriteScript(const char* Name, const std::string& Script)
	{
		// Named for this process, so test runs of other builds on the machine do not write over it.
		const std::filesystem::path Path =
			std::filesystem::temp_directory_path() / (std::string("corvane-editor-") + std::to_string(getpid()) + "-" + Name + ".txt");
		// Binary mode writes the script bytes unchanged, and trunc replaces a leftover file of the
		// same name.
		std::ofstream(Path, std::ios::binary | std::ios::trunc) << Script;
		return Path;
	}

	// The comment line and the blank line show that both are accepted. Only Hero gets
	// attach-subdiv, so only Hero's details show the Zephrel category. The toolbar is printed once
	// before any selection and once after selecting the two actors that share HeroMesh.
	const char* const ToolbarScript = "# two actors share one skeletal mesh; a third shows a static mesh\n"
									  "spawn Hero skeletal HeroMesh\n"
									  "spawn Twin skeletal HeroMesh\n"
									  "spawn Rock static RockMesh\n"
									  "attach-subdiv Hero\n"
									  "\n"
									  "menu LevelEditor.LevelEditorToolBar.User\n"
									  "select Hero Twin\n"
									  "menu LevelEditor.LevelEditorToolBar.User\n"
									  "details Hero\n"
									  "details Twin\n"
									  "windows\n";
} // namespace

TEST(CorvaneEditorProgram, ScriptShowsToolbarStatesAndDetailsAsTheSelectionChanges)
{
	const std::filesystem::path Script = WriteScript("toolbar", ToolbarScript);
	// The path is quoted so that a temporary directory containing spaces still reaches the program
	// as one argument.
	const FProgramResult Result = RunCorvane("editor --script \"" + Script.string() + "\"");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	const std::string Disabled = "    CookSubdivSkeletalFromSelection \"Cook SKM\" disabled icon=CorvaneStyle:Corvane.CookSubdiv.Skeletal.Toolbar "
								 "tooltip=\"Select an actor in the level with a Skeletal Mesh to cook.\"\n";
	const std::string Enabled = "    CookSubdivSkeletalFromSelection \"Cook SKM\" enabled icon=CorvaneStyle:Corvane.CookSubdiv.Skeletal.Toolbar "
								"tooltip=\"Cook the selected actor's skeletal mesh into a Subdiv Info asset.\"\n";
	// The disabled state comes from the first menu print, with nothing selected, and the enabled
	// state from the print after the selection. So the disabled line must come earlier.
	const size_t DisabledAt = Out.find(Disabled);
	const size_t EnabledAt = Out.find(Enabled);
	ASSERT_NE(DisabledAt, std::string::npos) << Out;
	ASSERT_NE(EnabledAt, std::string::npos) << Out;
	EXPECT_LT(DisabledAt, EnabledAt);
	// The Alembic button is enabled whatever the selection.
	EXPECT_NE(Out.find("    CookSubdivAlembic \"Cook ABC\" enabled icon=CorvaneStyle:Corvane.CookSubdiv.Alembic.Toolbar"), std::string::npos) << Out;
	// Hero's details list the Zephrel category with its four advanced properties, and Twin's
	// details follow right after.
	EXPECT_NE(Out.find("details Hero\n  category Mesh \"Mesh\"\n    SkinnedAsset\n  category Zephrel \"Zephrel\"\n    SubdivInfo (advanced)\n"
					   "    SubdivLevel (advanced)\n    bSubdivOnlyRender (advanced)\n    RenderSubdivLevel (advanced)\n"
					   "details Twin\n  category Mesh \"Mesh\"\n    SkinnedAsset\n"),
		std::string::npos)
		<< Out;
	// Twin shares Hero's mesh but has no subdiv attached, so its details end without the Zephrel
	// category.
	EXPECT_EQ(Out.find("details Twin\n  category Mesh \"Mesh\"\n    SkinnedAsset\n  category Zephrel"), std::string::npos) << Out;
	// No action of the script opens a window.
	EXPECT_NE(Out.find("\nwindows 0\n"), std::string::npos) << Out;
	EXPECT_EQ(Out.find("window opened"), std::string::npos) << Out;
}

TEST(CorvaneEditorProgram, ScriptFromStandardInputRunsTheSame)
{
	const std::filesystem::path Script = WriteScript("stdin", ToolbarScript);
	// A script path of "-" makes the program read the script from standard input.
	const FProgramResult Result = RunCorvane("editor --script - < \"" + Script.string() + "\"");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	EXPECT_NE(Result.Output.find("\"Cook SKM\" enabled"), std::string::npos) << Result.Output;
}

TEST(CorvaneEditorProgram, AnActionNamingNothingStopsWithItsLineNumber)
{
	struct FCase
	{
		const char* Name;
		const char* Script;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"unknown actor", "spawn Hero skeletal HeroMesh\n\nselect Hero Ghost\nmenu LevelEditor.LevelEditorToolBar.User\n", "line 3: no actor named 'Ghost'\n"},
		{"unknown menu", "menu No.Such.Menu\n", "line 1: no menu named 'No.Such.Menu'\n"},
		{"unknown entry", "# comment\nrun LevelEditor.LevelEditorToolBar.User Nope\n", "line 2: menu 'LevelEditor.LevelEditorToolBar.User' has no entry 'Nope'\n"},
		{"disabled entry", "run LevelEditor.LevelEditorToolBar.User CookSubdivStaticFromSelection\n",
			"line 1: 'CookSubdivStaticFromSelection' is disabled: Select an actor in the level with a Static Mesh to cook.\n"},
		{"unknown action", "spawn A static M\nfly A\n", "line 2: unknown action 'fly'\n"},
		{"nothing to undo", "spawn A static M\nundo\n", "line 2: nothing to undo\n"},
		{"nothing to redo", "redo\n", "line 1: nothing to redo\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::filesystem::path Script = WriteScript("error", Case.Script);
		const FProgramResult Result = RunCorvane("editor --script \"" + Script.string() + "\"");
		EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
		EXPECT_NE(Result.Output.find(Case.Expected), std::string::npos) << Result.Output;
		// Nothing after the failing line runs.
		EXPECT_EQ(Result.Output.find("menu LevelEditor.LevelEditorToolBar.User\n"), std::string::npos) << Result.Output;
	}
	// A script file that cannot be opened gives exit code 2, separate from the 1 given for a
	// failing script line.
	const FProgramResult Missing = RunCorvane("editor --script /nonexistent/script.txt");
	EXPECT_EQ(Missing.ExitCode, 2) << Missing.Output;
}

TEST(CorvaneEditorProgram, ScriptConvertsALegacyActorFromTheContextMenuAndUndoesTheStep)
{
	// The context menu is printed with only a plain actor selected, then with the legacy actor
	// added. The entry is then run, the actors are listed, the menu is printed again and the step
	// is undone.
	const std::filesystem::path Script = WriteScript("convert",
		"spawn-legacy Surface\n"
		"spawn Rock static RockMesh\n"
		"select Rock\n"
		"menu LevelEditor.ActorContextMenu\n"
		"select Surface Rock\n"
		"menu LevelEditor.ActorContextMenu\n"
		"run LevelEditor.ActorContextMenu ConvertToSubdivActor\n"
		"actors\n"
		"menu LevelEditor.ActorContextMenu\n"
		"undo\n");
	const FProgramResult Result = RunCorvane("editor --script \"" + Script.string() + "\"");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string& Out = Result.Output;
	// Matches a Corvane section header followed directly by the next printed menu, that is, a
	// section with no entries.
	const std::string Empty = "menu LevelEditor.ActorContextMenu\n  section Corvane \"Zephrel\"\nmenu";
	const std::string Offered = "menu LevelEditor.ActorContextMenu\n  section Corvane \"Zephrel\"\n"
								"    ConvertToSubdivActor \"Convert to Subdiv Actor\" enabled icon=none tooltip=\"Replace this pre-upgrade subdiv actor";
	const size_t EmptyAt = Out.find(Empty);
	const size_t OfferedAt = Out.find(Offered);
	ASSERT_NE(EmptyAt, std::string::npos) << Out;
	ASSERT_NE(OfferedAt, std::string::npos) << Out;
	EXPECT_LT(EmptyAt, OfferedAt);
	// The later searches start from the output of the run, so they only match what was printed
	// after the conversion.
	const size_t ActorsAt = Out.find("ran ConvertToSubdivActor\nactors\n");
	ASSERT_NE(ActorsAt, std::string::npos) << Out;
	EXPECT_NE(Out.find("  Surface SubdivActor selected\n", ActorsAt), std::string::npos) << Out;
	EXPECT_NE(Out.find("  Rock Actor selected\n", ActorsAt), std::string::npos) << Out;
	// The new actor is not legacy, so the entry is gone again.
	EXPECT_NE(Out.find("menu LevelEditor.ActorContextMenu\n  section Corvane \"Zephrel\"\nundid \"Convert to Subdiv Actor\"\n", ActorsAt), std::string::npos)
		<< Out;
}
