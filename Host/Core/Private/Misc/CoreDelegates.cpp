/*
 * Returns the post-engine-init delegate, held in a function-local static created on first use.
 */
#include "Misc/CoreDelegates.h"

FCoreDelegates::FOnPostEngineInit& FCoreDelegates::GetOnPostEngineInit()
{
	static FOnPostEngineInit Delegate;
	return Delegate;
}
