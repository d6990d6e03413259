#include "LogErrorWatch.h"

FLogErrorWatch::FLogErrorWatch(const FString& InWarningPrefix)
	: WarningPrefix(InWarningPrefix)
{
	GLog->AddOutputDevice(this);
}

FLogErrorWatch::~FLogErrorWatch()
{
	GLog->RemoveOutputDevice(this);
}

void FLogErrorWatch::Serialize(const TCHAR* Text, const ELogVerbosity::Type Verbosity, const FName&)
{
	const bool bFailingWarning = Verbosity == ELogVerbosity::Warning && !WarningPrefix.IsEmpty() && FString(Text).StartsWith(WarningPrefix, ESearchCase::CaseSensitive);
	if (IsErrorVerbosity(Verbosity) || bFailingWarning)
	{
		if (NumErrors == 0)
		{
			FirstError = Text;
		}
		++NumErrors;
	}
}

bool FLogErrorWatch::IsErrorVerbosity(const ELogVerbosity::Type Verbosity)
{
	return Verbosity == ELogVerbosity::Fatal || Verbosity == ELogVerbosity::Error;
}
