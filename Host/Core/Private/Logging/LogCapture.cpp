/*
 * Collects log lines for tests. Constructing an FLogCapture registers it with GLog and destroying
 * it unregisters it, so it captures exactly what is logged during its lifetime. Serialize may run
 * on any logging thread, so every access to Entries takes Mutex, and GetEntries hands back a copy.
 */
#include "Tests/LogCapture.h"

FLogCapture::FLogCapture()
{
	GLog->AddOutputDevice(this);
}

FLogCapture::~FLogCapture()
{
	GLog->RemoveOutputDevice(this);
}

void FLogCapture::Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Entries.Add({Category, Verbosity, FString(Text)});
}

TArray<FLogCapture::FEntry> FLogCapture::GetEntries() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Entries;
}

int32 FLogCapture::Count(ELogVerbosity::Type Verbosity, const FString& Text) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	int32 Result = 0;
	for (const FEntry& Entry : Entries)
	{
		// Counts entries of exactly this verbosity whose message contains Text, compared
		// case-sensitively.
		if (Entry.Verbosity == Verbosity && Entry.Message.Contains(Text, ESearchCase::CaseSensitive))
		{
			++Result;
		}
	}
	return Result;
}

FString FLogCapture::Messages(ELogVerbosity::Type Verbosity) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	FString Result;
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Verbosity == Verbosity)
		{
			Result += Entry.Message;
			// Each matching message ends with a newline, in the order logged.
			Result += TEXT("\n");
		}
	}
	return Result;
}

void FLogCapture::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Entries.Empty();
}
