// corvane: the headless editor. It boots the host, loads the plug-in through its descriptor and
// runs what the command line asks for.
#include "CommandTable.h"
#include "CoreMinimal.h"
#include "Demo.h"
#include "HostBoot.h"
#include "MapCommands.h"
#include "MeshAssets.h"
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
		TArray<FString> Words;
	};

	FProgramArgs ReadProgramArgs(int ArgC, char** ArgV)
	{
		FProgramArgs Out;
		for (int Index = 1; Index < ArgC; ++Index)
		{
			const FString Arg(UTF8_TO_TCHAR(ArgV[Index]));
			const bool bHasValue = Index + 1 < ArgC;
			if (Arg == TEXT("--project") && bHasValue)
			{
				Out.ProjectDir = MakeUserPathAbsolute(FString(UTF8_TO_TCHAR(ArgV[++Index])));
			}
			else if (Arg == TEXT("--map") && bHasValue)
			{
				Out.MapName = FString(UTF8_TO_TCHAR(ArgV[++Index]));
			}
			else
			{
				Out.Words.Add(Arg);
			}
		}
		return Out;
	}

	/** Whether Command may run with or without a map as asked. */
	bool IsRunnableWithMap(const FProgramCommand& Command, const bool bHasMap)
	{
		return Command.Place == ECommandPlace::ProjectOrMap || bHasMap == (Command.Place == ECommandPlace::Map);
	}
}

int main(int ArgC, char** ArgV)
{
	// Log lines go to stderr unbuffered; a line-buffered stdout reaches a shared terminal or pipe a whole line at a time.
	std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
	FProgramArgs ProgramArgs = ReadProgramArgs(ArgC, ArgV);
	const FProgramCommand* Command = ProgramArgs.Words.IsEmpty() ? nullptr : FindProgramCommand(ProgramArgs.Words[0]);
	if (!Command || !IsRunnableWithMap(*Command, !ProgramArgs.MapName.IsEmpty()))
	{
		PrintProgramUsage();
		return 2;
	}
	const TArray<FString> Rest(ProgramArgs.Words.GetData() + 1, ProgramArgs.Words.Num() - 1);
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
	if (!ProgramArgs.MapName.IsEmpty())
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
