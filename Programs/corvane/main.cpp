// corvane: the headless editor. It boots the host, loads the plug-in through its descriptor and
// runs what the command line asks for.
#include "Call.h"
#include "ConsoleCommands.h"
#include "CoreMinimal.h"
#include "Cook.h"
#include "Demo.h"
#include "EditorScript.h"
#include "HostBoot.h"
#include "MapCommands.h"
#include "MeshAssets.h"
#include "Play.h"
#include "Misc/SlowTask.h"
#include "Render.h"

#include <cstdio>

namespace
{
	/**
	 * The program has no progress dialog: a slow task that runs long enough to open one prints its
	 * frames instead, on stderr so that stdout keeps only what commands produce.
	 */
	void PrintProgress(const FSlowTaskProgress& Progress)
	{
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Progress.Message.ToString()));
	}

	void PrintUsage()
	{
		std::fprintf(stderr,
			"usage: corvane [--project DIR] exec \"COMMAND\" [\"COMMAND\" ...]\n"
			"       corvane [--project DIR] cook alembic|fbx <source> --level N --asset /Game/Path/Name\n"
			"       corvane [--project DIR] cook skeletal /Game/Path/Mesh --level N --asset /Game/Path/Name [--fbx <file>]\n"
			"       corvane [--project DIR] import fbx <file> --skeletal|--static --asset /Game/Path/Name [--replace]\n"
			"       corvane [--project DIR] bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]\n"
			"       corvane [--project DIR] call [--create] <Class>.<Function> [ARGUMENT ...]\n"
			"       corvane [--project DIR] render <asset> [--level N] [--frame F] [--size WxH] --out file.png\n"
			"       corvane [--project DIR] editor --script FILE|-\n"
			"       corvane [--project DIR] play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR\n"
			"       corvane [--project DIR] demo     (project: Saved/DemoProject of the plug-in by default)\n"
			"       corvane [--project DIR] --map /Game/Maps/Name list | tick FRAMES [SECONDS] | exec \"COMMAND\" ...\n");
	}
}

int main(int ArgC, char** ArgV)
{
	// Log lines go to stderr unbuffered; a line-buffered stdout reaches a shared terminal or pipe a whole line at a time.
	std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
	FString ProjectDir;
	FString MapName;
	TArray<FString> Args;
	for (int Index = 1; Index < ArgC; ++Index)
	{
		const FString Arg(UTF8_TO_TCHAR(ArgV[Index]));
		if (Arg == TEXT("--project") && Index + 1 < ArgC)
		{
			ProjectDir = MakeUserPathAbsolute(FString(UTF8_TO_TCHAR(ArgV[++Index])));
			continue;
		}
		if (Arg == TEXT("--map") && Index + 1 < ArgC)
		{
			MapName = FString(UTF8_TO_TCHAR(ArgV[++Index]));
			continue;
		}
		Args.Add(Arg);
	}
	const bool bMapCommand = Args.Num() > 0 && (Args[0] == TEXT("list") || Args[0] == TEXT("tick"));
	const bool bKnownCommand = Args.Num() > 0
		&& (Args[0] == TEXT("exec") || Args[0] == TEXT("cook") || Args[0] == TEXT("call") || Args[0] == TEXT("demo") || Args[0] == TEXT("import")
			|| Args[0] == TEXT("bake") || Args[0] == TEXT("render") || Args[0] == TEXT("editor") || Args[0] == TEXT("play"));
	if ((!bKnownCommand && !bMapCommand) || (bMapCommand && MapName.IsEmpty()) || (!MapName.IsEmpty() && !bMapCommand && Args[0] != TEXT("exec")))
	{
		PrintUsage();
		return 2;
	}
	if (Args[0] == TEXT("demo") && ProjectDir.IsEmpty())
	{
		ProjectDir = GetDefaultDemoProjectDir();
	}
	// The demo ends with an editor script, so it boots the editor's interface as `editor` does.
	if (!BootHost(ProjectDir, Args[0] == TEXT("editor") || Args[0] == TEXT("demo")))
	{
		// What did start (the RHI, the render thread, some modules) still stops in order.
		ShutdownHost();
		return 1;
	}
	FSlowTask::SetProgressSink(FSlowTaskProgressSink::CreateStatic(&PrintProgress));
	UWorld* World = nullptr;
	if (!MapName.IsEmpty())
	{
		World = OpenMap(MapName);
		if (!World)
		{
			ShutdownHost();
			return 1;
		}
	}
	const TArray<FString> Rest(Args.GetData() + 1, Args.Num() - 1);
	int32 Result = 0;
	if (Args[0] == TEXT("exec"))
	{
		Result = Rest.IsEmpty() ? (PrintUsage(), 2) : RunConsoleCommands(Rest, World);
	}
	else if (Args[0] == TEXT("list"))
	{
		Result = RunListActors(World);
	}
	else if (Args[0] == TEXT("tick"))
	{
		Result = RunTicks(World, Rest);
	}
	else if (Args[0] == TEXT("cook"))
	{
		Result = RunCook(Rest);
	}
	else if (Args[0] == TEXT("import"))
	{
		Result = RunImport(Rest);
	}
	else if (Args[0] == TEXT("bake"))
	{
		Result = RunBake(Rest);
	}
	else if (Args[0] == TEXT("call"))
	{
		Result = RunCall(Rest);
	}
	else if (Args[0] == TEXT("render"))
	{
		Result = RunRender(Rest);
	}
	else if (Args[0] == TEXT("editor"))
	{
		Result = RunEditorScript(Rest);
	}
	else if (Args[0] == TEXT("play"))
	{
		Result = RunPlay(Rest);
	}
	else
	{
		Result = RunDemo();
	}
	CloseMap(World);
	ShutdownHost();
	return Result;
}
