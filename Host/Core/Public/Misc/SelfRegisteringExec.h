#pragma once

#include "CoreTypes.h"

class FOutputDevice;
class UWorld;

/** Handles console commands; every instance is asked in turn by StaticExec. */
class CORE_API FSelfRegisteringExec
{
public:
	FSelfRegisteringExec();
	virtual ~FSelfRegisteringExec();
	FSelfRegisteringExec(const FSelfRegisteringExec&) = delete;
	FSelfRegisteringExec& operator=(const FSelfRegisteringExec&) = delete;

	/**
	 * Runs Cmd if this handler knows it; returns whether it did, not whether it succeeded. A command
	 * that is taken and fails says so by writing a line of Error verbosity to Ar.
	 */
	virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) = 0;

	/** Offers Cmd to each handler until one takes it. */
	static bool StaticExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
};
