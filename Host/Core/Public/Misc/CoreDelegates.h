#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

/** Engine-wide events. Only what plug-ins here listen to. */
class CORE_API FCoreDelegates
{
public:
	DECLARE_MULTICAST_DELEGATE(FOnPostEngineInit);

	/** Broadcast once per process, after the engine (and every module loaded at start-up) is initialised. */
	static FOnPostEngineInit& GetOnPostEngineInit();
};
