#pragma once

#include "CoreMinimal.h"
#include "Misc/OutputDevice.h"

/** Keeps the first error the log reports while it lives, so a failed cook can show why where the user looks, not only in the Output Log. */
class FCookErrorCapture final : public FOutputDevice
{
public:
	FCookErrorCapture();
	virtual ~FCookErrorCapture() override;
	FCookErrorCapture(const FCookErrorCapture&) = delete;
	FCookErrorCapture& operator=(const FCookErrorCapture&) = delete;

	//~ Begin FOutputDevice Interface
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	//~ End FOutputDevice Interface

	/** The failure text: Summary, then the first error logged when there was one. */
	FText MakeStatus(const FText& Summary) const;

private:
	FString FirstError;
};
