/*
 * Registers itself with the global log for its whole lifetime and counts lines that report a
 * failure. Serialize first drops lines from other threads when only the game and render threads
 * are watched, then tests the verbosity or the warning prefix. The count and the first text are
 * read and written under one lock, because the render thread and worker threads log too.
 */
#include "LogErrorWatch.h"

#include "CoreGlobals.h"
#include "Misc/ScopeLock.h"

FLogErrorWatch::FLogErrorWatch(const FString& InWarningPrefix, const ELogWatchThreads InThreads)
	: WarningPrefix(InWarningPrefix)
	, Threads(InThreads)
{
	GLog->AddOutputDevice(this);
}

FLogErrorWatch::~FLogErrorWatch()
{
	GLog->RemoveOutputDevice(this);
}

void FLogErrorWatch::Serialize(const TCHAR* Text, const ELogVerbosity::Type Verbosity, const FName&)
{
	if (Threads == ELogWatchThreads::GameAndRender && !IsInGameThread() && !IsInRenderingThread())
	{
		return;
	}
	const bool bFailingWarning = Verbosity == ELogVerbosity::Warning && !WarningPrefix.IsEmpty() && FString(Text).StartsWith(WarningPrefix, ESearchCase::CaseSensitive);
	if (IsErrorVerbosity(Verbosity) || bFailingWarning)
	{
		FScopeLock Lock(&Mutex);
		// Only the first failing line's text is kept; later ones only raise the count.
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

int32 FLogErrorWatch::GetNumErrors() const
{
	FScopeLock Lock(&Mutex);
	return NumErrors;
}

FString FLogErrorWatch::GetFirstError() const
{
	FScopeLock Lock(&Mutex);
	return FirstError;
}
