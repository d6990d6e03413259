#include "ConsoleCommands.h"

#include "HAL/IConsoleManager.h"
#include "LogErrorWatch.h"
#include "Misc/OutputDevice.h"
#include "Misc/SelfRegisteringExec.h"

#include <cstdio>

namespace
{
	/** Prints command output on stdout, where other tools read it, and counts the errors among it. */
	class FStdOutDevice final : public FOutputDevice
	{
	public:
		virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName&) override
		{
			std::FILE* Stream = Verbosity <= ELogVerbosity::Warning ? stderr : stdout;
			std::fprintf(Stream, "%s\n", TCHAR_TO_UTF8(Text));
			NumErrors += FLogErrorWatch::IsErrorVerbosity(Verbosity) ? 1 : 0;
		}

		int32 NumErrors = 0;
	};

	/** The last dotted part of the command's first word: "DumpAssetSize" for "Corvane.DumpAssetSize /Game/X". */
	FString GetHandlerName(const FString& Command)
	{
		FString Name = Command.TrimStart();
		int32 Space = INDEX_NONE;
		if (Name.FindChar(TCHAR(' '), Space))
		{
			Name.LeftInline(Space);
		}
		int32 Dot = INDEX_NONE;
		return Name.FindLastChar(TCHAR('.'), Dot) ? Name.RightChop(Dot + 1) : Name;
	}
} // namespace

int32 RunConsoleCommands(const TArray<FString>& Commands, UWorld* World)
{
	FStdOutDevice Out;
	int32 Result = 0;
	for (const FString& Command : Commands)
	{
		// Console commands answer through the log as well as through their output; a handler that stops early warns
		// under its own name ("DumpAssetSize: ..."), and its work failed.
		const FLogErrorWatch LogErrors(GetHandlerName(Command) + TEXT(":"));
		const int32 ErrorsBefore = Out.NumErrors;
		if (!FSelfRegisteringExec::StaticExec(World, *Command, Out) && !UE::Console::ExecuteConsoleCommand(*Command, World))
		{
			std::fprintf(stderr, "Command not recognized: %s\n", TCHAR_TO_UTF8(*Command));
			Result = 1;
			break;
		}
		if (Out.NumErrors + LogErrors.GetNumErrors() > ErrorsBefore)
		{
			std::fprintf(stderr, "Command failed: %s\n", TCHAR_TO_UTF8(*Command));
			Result = 1;
			break;
		}
	}
	return Result;
}
