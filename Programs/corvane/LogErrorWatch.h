#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Misc/OutputDevice.h"

/** Whose lines a watch counts. */
enum class ELogWatchThreads : uint8
{
	/** Every thread's. */
	Any,
	/**
	 * The game thread's and the render thread's: what a frame logs as it is played and drawn. Work done ahead on
	 * worker tasks (a cache's next frames decoded before anyone asks for them) is left out.
	 */
	GameAndRender,
};

/**
 * Watches the log from construction to destruction for lines that report a failure (Error or Fatal, or a warning
 * starting with WarningPrefix when one is given), keeping the first one's text. Watches may nest: each sees every
 * line. Made, read and destroyed on the game thread; the lines it sees may come from any thread, as the render
 * thread's do.
 */
class FLogErrorWatch final : public FOutputDevice
{
public:
	explicit FLogErrorWatch(const FString& InWarningPrefix = FString(), ELogWatchThreads InThreads = ELogWatchThreads::Any);
	virtual ~FLogErrorWatch() override;
	FLogErrorWatch(const FLogErrorWatch&) = delete;
	FLogErrorWatch& operator=(const FLogErrorWatch&) = delete;

	//~ Begin FOutputDevice Interface
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	//~ End FOutputDevice Interface

	/** Whether a line at Verbosity reports a failure; Fatal stops the program before it counts. */
	static bool IsErrorVerbosity(ELogVerbosity::Type Verbosity);

	int32 GetNumErrors() const;
	/** The text of the first error seen; empty when there was none. */
	FString GetFirstError() const;

private:
	/** Guards the count and the first text, which a line logged on another thread writes. */
	mutable FCriticalSection Mutex;
	/** A warning starting with it reports a failure; empty: no warning does. */
	FString WarningPrefix;
	ELogWatchThreads Threads;
	int32 NumErrors = 0;
	FString FirstError;
};
