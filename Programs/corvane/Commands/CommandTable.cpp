/*
 * Holds the program's command table and the usage and help printing built on it. Each entry pairs
 * a name and usage text with a check of its words, run before anything boots, and a run function
 * that takes the words and the map. Small wrappers fit commands that ignore the map or take no
 * words to that one signature. FindProgramCommand matches names with case, and the usage printers
 * split an entry's Usage into lines, putting the program options its Place allows in front of
 * each. The order of Commands is the order that help and the full usage print.
 */
#include "CommandTable.h"

#include "Call.h"
#include "CommandOptions.h"
#include "ConsoleCommands.h"
#include "Cook.h"
#include "Demo.h"
#include "EditorScript.h"
#include "MapCommands.h"
#include "MeshAssets.h"
#include "Play.h"
#include "Render.h"

#include <cstdio>
#include <cstring>

namespace
{
	/** Commands that take no arguments refuse any. */
	template <const char* Name>
	bool CheckNoArgs(const TArray<FString>& Args)
	{
		// No options and no positional words, so any word at all is refused as unexpected.
		FCommandOptions Options;
		if (!Options.Parse(Name, Args, {}, 0))
		{
			// Name is a narrow string; it is converted to TCHAR for the lookup in the table.
			PrintCommandUsage(UTF8_TO_TCHAR(Name));
			return false;
		}
		return true;
	}

	// These are named arrays with static storage because a string literal cannot be a template
	// argument of CheckNoArgs.
	constexpr char ListName[] = "list";
	constexpr char DemoName[] = "demo";

	/** Every word is a console command, whatever it starts with; there must be one. */
	bool CheckExecArgs(const TArray<FString>& Args)
	{
		// Only emptiness is checked. The words are not parsed as options, so "--x" reaches the
		// console as a command.
		if (Args.IsEmpty())
		{
			std::fprintf(stderr, "corvane exec: \"COMMAND\" is needed\n");
			PrintCommandUsage(TEXT("exec"));
			return false;
		}
		return true;
	}

	int32 RunExecCommand(const TArray<FString>& Args, UWorld* Map)
	{
		// The check is repeated here, so calling Run on its own still refuses bad words, with 2 as
		// the other commands return for arguments they cannot use.
		return CheckExecArgs(Args) ? RunConsoleCommands(Args, Map) : 2;
	}

	int32 RunHelp(const TArray<FString>& Args, UWorld*);

	/** Commands that work on files only take the words after their name. */
	template <int32 (*Run)(const TArray<FString>&)>
	int32 RunWithArgs(const TArray<FString>& Args, UWorld*)
	{
		// The map is dropped; these commands work on packages and files only.
		return Run(Args);
	}

	int32 RunDemoCommand(const TArray<FString>& Args, UWorld*)
	{
		return CheckNoArgs<DemoName>(Args) ? RunDemo() : 2;
	}

	int32 RunListCommand(const TArray<FString>& Args, UWorld* Map)
	{
		return CheckNoArgs<ListName>(Args) ? RunListActors(Map) : 2;
	}

	// Usage is UTF-8 text and may hold several forms separated by '\n', as cook's does. help has
	// no CheckArgs (null) and checks its words in RunHelp.
	const TArray<FProgramCommand> Commands = {
		{TEXT("exec"), "exec \"COMMAND\" [\"COMMAND\" ...]", "runs console commands, stopping at the first that fails", ECommandPlace::ProjectOrMap, ECommandBoot::Engine,
			&CheckExecArgs, &RunExecCommand},
		{TEXT("cook"),
			"cook alembic|fbx <source> --level N --asset /Game/Path/Name\n"
			"cook skeletal /Game/Path/Mesh --level N --asset /Game/Path/Name [--fbx <file>]",
			"cooks a cage into a subdivision asset and saves it", ECommandPlace::Project, ECommandBoot::Engine, &CheckCookArgs, &RunWithArgs<&RunCook>},
		{TEXT("import"), "import fbx <file> --skeletal|--static --asset /Game/Path/Name [--replace]", "imports an FBX file as a mesh asset and saves it",
			ECommandPlace::Project, ECommandBoot::Engine, &CheckImportArgs, &RunWithArgs<&RunImport>},
		{TEXT("bake"), "bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]",
			"bakes a level of a static mesh into a generated static mesh", ECommandPlace::Project, ECommandBoot::Engine, &CheckBakeArgs, &RunWithArgs<&RunBake>},
		{TEXT("call"), "call [--create] <Class>.<Function> [ARGUMENT ...]", "calls a static BlueprintCallable function", ECommandPlace::Project, ECommandBoot::Engine,
			&CheckCallArgs, &RunWithArgs<&RunCall>},
		{TEXT("render"), "render <asset> [--level N] [--frame F] [--size WxH] --out file.png", "draws a subdivision asset into a PNG", ECommandPlace::Project,
			ECommandBoot::Engine, &CheckRenderArgs, &RunWithArgs<&RunRender>},
		{TEXT("play"), "play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR", "plays an Alembic-cooked asset into a PNG per frame",
			ECommandPlace::Project, ECommandBoot::Engine, &CheckPlayArgs, &RunWithArgs<&RunPlay>},
		{TEXT("editor"), "editor --script FILE|-", "runs an editor script against a level", ECommandPlace::Project, ECommandBoot::Editor, &CheckEditorScriptArgs, &RunWithArgs<&RunEditorScript>},
		{TEXT("demo"), "demo", "runs the main job end to end (project: Saved/DemoProject of the plug-in by default)", ECommandPlace::Project, ECommandBoot::Editor,
			&CheckNoArgs<DemoName>, &RunDemoCommand},
		{TEXT("list"), "list", "lists the map's actors and their subdivision components", ECommandPlace::Map, ECommandBoot::Engine, &CheckNoArgs<ListName>, &RunListCommand},
		{TEXT("tick"), "tick FRAMES [SECONDS]", "ticks the map's world", ECommandPlace::Map, ECommandBoot::Engine, &CheckTickArgs, &RunTicks},
		{TEXT("help"), "help [COMMAND]", "shows every command's usage, or one command's", ECommandPlace::Project, ECommandBoot::None, nullptr, &RunHelp},
	};

	/** The program's options a command's usage starts with. */
	const char* GetUsagePrefix(const FProgramCommand& Command)
	{
		// Map-only commands show --map as required and take no --project. Project falls to the
		// default.
		switch (Command.Place)
		{
		case ECommandPlace::Map:
			return "corvane --map /Game/Maps/Name ";
		case ECommandPlace::ProjectOrMap:
			return "corvane [--project DIR] [--map /Game/Maps/Name] ";
		default:
			return "corvane [--project DIR] ";
		}
	}

	void PrintUsageLines(const FProgramCommand& Command, bool& bFirstLine, std::FILE* Stream)
	{
		const char* Form = Command.Usage;
		while (*Form)
		{
			const char* End = std::strchr(Form, '\n');
			// The last form needs no trailing newline; its length runs to the terminator.
			const int Length = End ? int(End - Form) : int(std::strlen(Form));
			// %.*s prints exactly Length characters, ending the line before the '\n'. For cook,
			// the first line starts "usage: " and the second is indented seven spaces to line up
			// under it.
			std::fprintf(Stream, "%s%s%.*s\n", bFirstLine ? "usage: " : "       ", GetUsagePrefix(Command), Length, Form);
			bFirstLine = false;
			// Skips past the newline. After the last form, Form lands on the terminator and the
			// loop ends.
			Form += End ? Length + 1 : Length;
		}
	}

	/** Help that was asked for is the command's output, so it goes to stdout, where a pager reads it. */
	int32 RunHelp(const TArray<FString>& Args, UWorld*)
	{
		// Two or more words, or one word naming no command, is refused with 2. The name must match
		// with case, so "help Cook" is refused.
		if (Args.Num() > 1 || (Args.Num() == 1 && !FindProgramCommand(Args[0])))
		{
			if (Args.Num() > 1)
			{
				std::fprintf(stderr, "corvane help: unexpected argument '%s'\n", TCHAR_TO_UTF8(*Args[1]));
			}
			else
			{
				std::fprintf(stderr, "corvane help: no command '%s'\n", TCHAR_TO_UTF8(*Args[0]));
			}
			PrintProgramUsage();
			return 2;
		}
		for (const FProgramCommand& Command : Commands)
		{
			// With no word every entry is printed; with one, only the match. bFirstLine restarts
			// for each entry, so each gets its own "usage: ".
			if (Args.IsEmpty() || Args[0] == Command.Name)
			{
				bool bFirstLine = true;
				PrintUsageLines(Command, bFirstLine, stdout);
				std::fprintf(stdout, "    %s\n", Command.Summary);
			}
		}
		return 0;
	}
} // namespace

const TArray<FProgramCommand>& GetProgramCommands()
{
	return Commands;
}

const FProgramCommand* FindProgramCommand(const FString& Name)
{
	return Commands.FindByPredicate([&Name](const FProgramCommand& Command) { return Name.Equals(Command.Name, ESearchCase::CaseSensitive); });
}

void PrintCommandUsage(const TCHAR* Name, const char* Notes)
{
	// An unknown Name prints no usage, only Notes.
	if (const FProgramCommand* Command = FindProgramCommand(Name))
	{
		bool bFirstLine = true;
		PrintUsageLines(*Command, bFirstLine, stderr);
	}
	if (Notes)
	{
		// Notes are printed as given, with no newline added.
		std::fprintf(stderr, "%s", Notes);
	}
}

void PrintProgramUsage()
{
	bool bFirstLine = true;
	for (const FProgramCommand& Command : Commands)
	{
		PrintUsageLines(Command, bFirstLine, stderr);
	}
}
