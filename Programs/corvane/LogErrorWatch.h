#pragma once

#include "CoreMinimal.h"
#include "Misc/OutputDevice.h"

/**
 * Watches the log from construction to destruction for lines that report a failure (Error or Fatal, or a warning
 * starting with WarningPrefix when one is given), keeping the first one's text. Watches may nest: each sees every
 * line. Game thread.
 */
class FLogErrorWatch final : public FOutputDevice
{
public:
	explicit FLogErrorWatch(const FString& InWarningPrefix = FString());
	virtual ~FLogErrorWatch() override;
	FLogErrorWatch(const FLogErrorWatch&) = delete;
	FLogErrorWatch& operator=(const FLogErrorWatch&) = delete;

	//~ Begin FOutputDevice Interface
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	//~ End FOutputDevice Interface

	/** Whether a line at Verbosity reports a failure; Fatal stops the program before it counts. */
	static bool IsErrorVerbosity(ELogVerbosity::Type Verbosity);

	int32 GetNumErrors() const { return NumErrors; }
	/** The text of the first error seen; empty when there was none. */
	const FString& GetFirstError() const { return FirstError; }

private:
	/** A warning starting with it reports a failure; empty: no warning does. */
	FString WarningPrefix;
	int32 NumErrors = 0;
	FString FirstError;
};
