/*
 * Defines the LogTemp and LogCore categories, the names of verbosity levels and the FMsg entry
 * point that passes messages to GLog. A Fatal message is first written, then GLog is flushed so it
 * reaches every output, and then the process aborts.
 */
#include "Logging/LogMacros.h"

#include "Misc/OutputDevice.h"

#include <cstdlib>

DEFINE_LOG_CATEGORY(LogTemp)
DEFINE_LOG_CATEGORY(LogCore)

FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity)
	: CategoryName(InCategoryName), Verbosity(InDefaultVerbosity)
{
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity)
	{
	case ELogVerbosity::Fatal: return TEXT("Fatal");
	case ELogVerbosity::Error: return TEXT("Error");
	case ELogVerbosity::Warning: return TEXT("Warning");
	case ELogVerbosity::Display: return TEXT("Display");
	case ELogVerbosity::Log: return TEXT("Log");
	case ELogVerbosity::Verbose: return TEXT("Verbose");
	case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
	// Any other value, NoLogging among them, gets the default name.
	default: return TEXT("NoLogging");
	}
}

void FMsg::LogString(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	GLog->Serialize(*Message, Verbosity, Category);
	if (Verbosity == ELogVerbosity::Fatal)
	{
		// abort runs no cleanup, so buffered output has to be flushed before it.
		GLog->Flush();
		std::abort();
	}
}
