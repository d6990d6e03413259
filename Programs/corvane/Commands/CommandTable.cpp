#include "CommandTable.h"

#include "Call.h"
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
	int32 RunExecCommand(const TArray<FString>& Args, UWorld* Map)
	{
		if (Args.IsEmpty())
		{
			PrintCommandUsage(TEXT("exec"));
			return 2;
		}
		return RunConsoleCommands(Args, Map);
	}

	int32 RunHelp(const TArray<FString>& Args, UWorld*);

	/** Commands that work on files only take the words after their name. */
	template <int32 (*Run)(const TArray<FString>&)>
	int32 RunWithArgs(const TArray<FString>& Args, UWorld*)
	{
		return Run(Args);
	}

	int32 RunDemoCommand(const TArray<FString>& Args, UWorld*)
	{
		if (!Args.IsEmpty())
		{
			PrintCommandUsage(TEXT("demo"));
			return 2;
		}
		return RunDemo();
	}

	int32 RunListCommand(const TArray<FString>& Args, UWorld* Map)
	{
		if (!Args.IsEmpty())
		{
			PrintCommandUsage(TEXT("list"));
			return 2;
		}
		return RunListActors(Map);
	}

	const TArray<FProgramCommand> Commands = {
		{TEXT("exec"), "exec \"COMMAND\" [\"COMMAND\" ...]", "runs console commands, stopping at the first that fails", ECommandPlace::ProjectOrMap, ECommandBoot::Engine,
			&RunExecCommand},
		{TEXT("cook"),
			"cook alembic|fbx <source> --level N --asset /Game/Path/Name\n"
			"cook skeletal /Game/Path/Mesh --level N --asset /Game/Path/Name [--fbx <file>]",
			"cooks a cage into a subdivision asset and saves it", ECommandPlace::Project, ECommandBoot::Engine, &RunWithArgs<&RunCook>},
		{TEXT("import"), "import fbx <file> --skeletal|--static --asset /Game/Path/Name [--replace]", "imports an FBX file as a mesh asset and saves it",
			ECommandPlace::Project, ECommandBoot::Engine, &RunWithArgs<&RunImport>},
		{TEXT("bake"), "bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]",
			"bakes a level of a static mesh into a generated static mesh", ECommandPlace::Project, ECommandBoot::Engine, &RunWithArgs<&RunBake>},
		{TEXT("call"), "call [--create] <Class>.<Function> [ARGUMENT ...]", "calls a static BlueprintCallable function", ECommandPlace::Project, ECommandBoot::Engine,
			&RunWithArgs<&RunCall>},
		{TEXT("render"), "render <asset> [--level N] [--frame F] [--size WxH] --out file.png", "draws a subdivision asset into a PNG", ECommandPlace::Project,
			ECommandBoot::Engine, &RunWithArgs<&RunRender>},
		{TEXT("play"), "play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR", "plays an Alembic-cooked asset into a PNG per frame",
			ECommandPlace::Project, ECommandBoot::Engine, &RunWithArgs<&RunPlay>},
		{TEXT("editor"), "editor --script FILE|-", "runs an editor script against a level", ECommandPlace::Project, ECommandBoot::Editor, &RunWithArgs<&RunEditorScript>},
		{TEXT("demo"), "demo", "runs the main job end to end (project: Saved/DemoProject of the plug-in by default)", ECommandPlace::Project, ECommandBoot::Editor,
			&RunDemoCommand},
		{TEXT("list"), "list", "lists the map's actors and their subdivision components", ECommandPlace::Map, ECommandBoot::Engine, &RunListCommand},
		{TEXT("tick"), "tick FRAMES [SECONDS]", "ticks the map's world", ECommandPlace::Map, ECommandBoot::Engine, &RunTicks},
		{TEXT("help"), "help [COMMAND]", "shows every command's usage, or one command's", ECommandPlace::Project, ECommandBoot::None, &RunHelp},
	};

	/** The program's options a command's usage starts with. */
	const char* GetUsagePrefix(const FProgramCommand& Command)
	{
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

	void PrintUsageLines(const FProgramCommand& Command, bool& bFirstLine)
	{
		const char* Form = Command.Usage;
		while (*Form)
		{
			const char* End = std::strchr(Form, '\n');
			const int Length = End ? int(End - Form) : int(std::strlen(Form));
			std::fprintf(stderr, "%s%s%.*s\n", bFirstLine ? "usage: " : "       ", GetUsagePrefix(Command), Length, Form);
			bFirstLine = false;
			Form += End ? Length + 1 : Length;
		}
	}

	int32 RunHelp(const TArray<FString>& Args, UWorld*)
	{
		if (Args.Num() > 1 || (Args.Num() == 1 && !FindProgramCommand(Args[0])))
		{
			PrintProgramUsage();
			return 2;
		}
		for (const FProgramCommand& Command : Commands)
		{
			if (Args.IsEmpty() || Args[0] == Command.Name)
			{
				bool bFirstLine = true;
				PrintUsageLines(Command, bFirstLine);
				std::fprintf(stderr, "    %s\n", Command.Summary);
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
	if (const FProgramCommand* Command = FindProgramCommand(Name))
	{
		bool bFirstLine = true;
		PrintUsageLines(*Command, bFirstLine);
	}
	if (Notes)
	{
		std::fprintf(stderr, "%s", Notes);
	}
}

void PrintProgramUsage()
{
	bool bFirstLine = true;
	for (const FProgramCommand& Command : Commands)
	{
		PrintUsageLines(Command, bFirstLine);
	}
}
