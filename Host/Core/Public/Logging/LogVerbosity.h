/*
 * Log severity levels ordered from most severe to most verbose; All aliases VeryVerbose.
 */
#pragma once

#include "CoreTypes.h"

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
		NumVerbosity,
	};
}

CORE_API const TCHAR* ToString(ELogVerbosity::Type Verbosity);
