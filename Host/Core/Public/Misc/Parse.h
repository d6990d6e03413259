#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** Reading words and values out of command lines, as the engine's FParse. */
struct CORE_API FParse
{
	/** If Stream starts with Match as a whole word (any case), skips it and the spaces after it. */
	static bool Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution = true);
	/** Reads the next word, or a quoted string without its quotes; false at the end of the line. */
	static bool Token(const TCHAR*& Stream, FString& Arg, bool bUseEscape = false);
	/** Finds "Match" followed by a value (e.g. "-project=" then a path) anywhere in Stream. */
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value);
	/** Whether the switch (e.g. "unattended" for "-unattended") appears in Stream. */
	static bool Param(const TCHAR* Stream, const TCHAR* Param);
};
