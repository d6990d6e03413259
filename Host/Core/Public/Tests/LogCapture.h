#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Misc/OutputDevice.h"

#include <mutex>

/**
 * Test control: records every log line while it lives, from any thread. Nothing under Source/
 * includes it.
 */
class CORE_API FLogCapture : public FOutputDevice
{
public:
	struct FEntry
	{
		FName Category;
		ELogVerbosity::Type Verbosity;
		FString Message;
	};

	FLogCapture();
	virtual ~FLogCapture() override;

	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

	TArray<FEntry> GetEntries() const;
	/** Entries of one verbosity whose message contains Text (case-sensitive). */
	int32 Count(ELogVerbosity::Type Verbosity, const FString& Text) const;
	bool Contains(ELogVerbosity::Type Verbosity, const FString& Text) const { return Count(Verbosity, Text) > 0; }
	/** Every message of one verbosity, in order, one per line. */
	FString Messages(ELogVerbosity::Type Verbosity) const;
	void Clear();

private:
	mutable std::mutex Mutex;
	TArray<FEntry> Entries;
};
