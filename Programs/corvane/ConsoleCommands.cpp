#include "ConsoleCommands.h"

#include "HAL/IConsoleManager.h"
#include "Misc/OutputDevice.h"
#include "Misc/SelfRegisteringExec.h"

#include <cstdio>

namespace
{
	/** Whether a line at Verbosity reports a failure; Fatal stops the program before it counts. */
	bool IsErrorVerbosity(ELogVerbosity::Type Verbosity)
	{
		return Verbosity == ELogVerbosity::Fatal || Verbosity == ELogVerbosity::Error;
	}

	/** Prints command output on stdout, where other tools read it, and counts the errors among it. */
	class FStdOutDevice final : public FOutputDevice
	{
	public:
		virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName&) override
		{
			std::FILE* Stream = Verbosity <= ELogVerbosity::Warning ? stderr : stdout;
			std::fprintf(Stream, "%s\n", TCHAR_TO_UTF8(Text));
			NumErrors += IsErrorVerbosity(Verbosity) ? 1 : 0;
		}

		int32 NumErrors = 0;
	};

	/** Counts the errors logged while it is registered with GLog; console commands answer through the log. */
	class FLogErrorCounter final : public FOutputDevice
	{
	public:
		virtual void Serialize(const TCHAR*, ELogVerbosity::Type Verbosity, const FName&) override
		{
			NumErrors += IsErrorVerbosity(Verbosity) ? 1 : 0;
		}

		int32 NumErrors = 0;
	};
} // namespace

int32 RunConsoleCommands(const TArray<FString>& Commands, UWorld* World)
{
	FStdOutDevice Out;
	FLogErrorCounter LogErrors;
	GLog->AddOutputDevice(&LogErrors);
	int32 Result = 0;
	for (const FString& Command : Commands)
	{
		const int32 ErrorsBefore = Out.NumErrors + LogErrors.NumErrors;
		if (!FSelfRegisteringExec::StaticExec(World, *Command, Out) && !UE::Console::ExecuteConsoleCommand(*Command, World))
		{
			std::fprintf(stderr, "Command not recognized: %s\n", TCHAR_TO_UTF8(*Command));
			Result = 1;
			break;
		}
		if (Out.NumErrors + LogErrors.NumErrors > ErrorsBefore)
		{
			std::fprintf(stderr, "Command failed: %s\n", TCHAR_TO_UTF8(*Command));
			Result = 1;
			break;
		}
	}
	GLog->RemoveOutputDevice(&LogErrors);
	return Result;
}
