// corvane: the headless editor. It boots the host, loads the plug-in through its descriptor and
// runs what the command line asks for.
#include "CommandPaths.h"
#include "CommandTable.h"
#include "CoreMinimal.h"
#include "Demo.h"
#include "HostBoot.h"
#include "MapCommands.h"
#include "Misc/SlowTask.h"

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

	/** The program's own options, wherever they stand, and the command's words in order. */
	struct FProgramArgs
	{
		FString ProjectDir;
		FString MapName;
		bool bHasMap = false;
		TArray<FString> Words;
	};

	/** Reads the command line; false with the reason on stderr when an option of the program has no usable value. */
	bool ReadProgramArgs(int ArgC, char** ArgV, FProgramArgs& Out)
	{
		for (int Index = 1; Index < ArgC; ++Index)
		{
			const FString Arg(UTF8_TO_TCHAR(ArgV[Index]));
			const FString Value = Index + 1 < ArgC ? FString(UTF8_TO_TCHAR(ArgV[Index + 1])) : FString();
			if (Arg == TEXT("--project"))
			{
				++Index;
				if (!MakeUserPathAbsolute(Value, Out.ProjectDir))
				{
					std::fprintf(stderr, "corvane: --project needs a path\n");
					return false;
				}
			}
			else if (Arg == TEXT("--map"))
			{
				++Index;
				Out.MapName = Value;
				Out.bHasMap = true;
				if (Value.IsEmpty())
				{
					std::fprintf(stderr, "corvane: --map needs a map's path, as /Game/Maps/Name\n");
					return false;
				}
				if (!IsMapPathOrSay(Value))
				{
					return false;
				}
			}
			else
			{
				Out.Words.Add(Arg);
			}
		}
		return true;
	}

	/** The command the words name, when it may run with or without a map as asked; null, with the reason and the usage on stderr, when not. */
	const FProgramCommand* FindRunnableCommand(const FProgramArgs& Args)
	{
		const FProgramCommand* Command = Args.Words.IsEmpty() ? nullptr : FindProgramCommand(Args.Words[0]);
		if (Args.Words.IsEmpty())
		{
			std::fprintf(stderr, "corvane: a command is needed\n");
		}
		else if (!Command)
		{
			std::fprintf(stderr, "corvane: no command '%s'\n", TCHAR_TO_UTF8(*Args.Words[0]));
		}
		else if (Command->Place == ECommandPlace::Map && !Args.bHasMap)
		{
			std::fprintf(stderr, "corvane %s: runs in a map: --map /Game/Maps/Name is needed\n", TCHAR_TO_UTF8(Command->Name));
			Command = nullptr;
		}
		else if (Command->Place == ECommandPlace::Project && Args.bHasMap)
		{
			std::fprintf(stderr, "corvane %s: does not run in a map (--map)\n", TCHAR_TO_UTF8(Command->Name));
			Command = nullptr;
		}
		if (!Command)
		{
			PrintProgramUsage();
		}
		return Command;
	}
}

int main(int ArgC, char** ArgV)
{
	// Log lines go to stderr unbuffered; a line-buffered stdout reaches a shared terminal or pipe a whole line at a time.
	std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
	FProgramArgs ProgramArgs;
	if (!ReadProgramArgs(ArgC, ArgV, ProgramArgs))
	{
		return 2;
	}
	const FProgramCommand* Command = FindRunnableCommand(ProgramArgs);
	if (!Command)
	{
		return 2;
	}
	const TArray<FString> Rest(ProgramArgs.Words.GetData() + 1, ProgramArgs.Words.Num() - 1);
	// Arguments are read before the engine boots and a map opens, which take seconds and print their own lines.
	if (Command->CheckArgs && !Command->CheckArgs(Rest))
	{
		return 2;
	}
	if (Command->Boot == ECommandBoot::None)
	{
		return Command->Run(Rest, nullptr);
	}
	FString ProjectDir = ProgramArgs.ProjectDir;
	if (ProjectDir.IsEmpty() && FCString::Strcmp(Command->Name, TEXT("demo")) == 0)
	{
		ProjectDir = GetDefaultDemoProjectDir();
	}
	if (!BootHost(ProjectDir, Command->Boot == ECommandBoot::Editor))
	{
		// What did start (the RHI, the render thread, some modules) still stops in order.
		ShutdownHost();
		return 1;
	}
	FSlowTask::SetProgressSink(FSlowTaskProgressSink::CreateStatic(&PrintProgress));
	UWorld* Map = nullptr;
	if (ProgramArgs.bHasMap)
	{
		Map = OpenMap(ProgramArgs.MapName);
		if (!Map)
		{
			ShutdownHost();
			return 1;
		}
	}
	const int32 Result = Command->Run(Rest, Map);
	CloseMap(Map);
	ShutdownHost();
	return Result;
}
