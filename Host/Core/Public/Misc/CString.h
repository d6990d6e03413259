/*
 * Declares TCHAR string length, comparison and number-parsing routines in FCString, and gives
 * constexpr character tests and case mapping in FChar.
 */
#pragma once

#include "CoreTypes.h"

/** C-string helpers over TCHAR, with the engine's names. */
struct CORE_API FCString
{
	static int32 Strlen(const TCHAR* String);
	static int32 Strcmp(const TCHAR* A, const TCHAR* B);
	static int32 Stricmp(const TCHAR* A, const TCHAR* B);
	static int32 Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	static int32 Atoi(const TCHAR* String);
	static int64 Atoi64(const TCHAR* String);
	static float Atof(const TCHAR* String);
	static double Atod(const TCHAR* String);
	static bool IsNumeric(const TCHAR* String);
};

struct CORE_API FChar
{
	static constexpr TCHAR ToLower(TCHAR Char)
	{
		/* Adds 32 to ASCII capitals and to 0xC0 through 0xDE except 0xD7. For example, 'A' (0x41)
		   becomes 0x61; ToUpper reverses this over the matching ranges. */
		return (Char >= u'A' && Char <= u'Z') || (Char >= 0xC0 && Char <= 0xDE && Char != 0xD7) ? TCHAR(Char + 32) : Char;
	}
	static constexpr TCHAR ToUpper(TCHAR Char)
	{
		return (Char >= u'a' && Char <= u'z') || (Char >= 0xE0 && Char <= 0xFE && Char != 0xF7) ? TCHAR(Char - 32) : Char;
	}
	static constexpr bool IsWhitespace(TCHAR Char) { return Char == u' ' || Char == u'\t' || Char == u'\n' || Char == u'\r' || Char == u'\v' || Char == u'\f'; }
	static constexpr bool IsDigit(TCHAR Char) { return Char >= u'0' && Char <= u'9'; }
	/* Only ASCII letters count here, although ToLower and ToUpper also map the 0xC0 range. */
	static constexpr bool IsAlpha(TCHAR Char) { return (Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z'); }
	static constexpr bool IsAlnum(TCHAR Char) { return IsAlpha(Char) || IsDigit(Char); }
};
