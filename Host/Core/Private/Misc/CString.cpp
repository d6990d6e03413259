/*
 * Provides C-string helpers over TCHAR strings: length, case-sensitive and case-insensitive
 * comparison, number parsing and a numeric check. Comparisons return the difference of the first
 * differing code units. Parsing converts to UTF-8 and relies on strtoll and strtod.
 */
#include "Misc/CString.h"

#include "Containers/UnrealString.h"

#include <cstdlib>

int32 FCString::Strlen(const TCHAR* String)
{
	// A null string counts as length 0.
	return String ? static_cast<int32>(std::char_traits<char16_t>::length(String)) : 0;
}

int32 FCString::Strcmp(const TCHAR* A, const TCHAR* B)
{
	for (;; ++A, ++B)
	{
		if (*A != *B || *A == 0)
		{
			// "abc" against "abd" returns 'c' - 'd' = -1; equal strings end at the terminator with
			// 0.
			return static_cast<int32>(*A) - static_cast<int32>(*B);
		}
	}
}

int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B)
{
	for (;; ++A, ++B)
	{
		const TCHAR LowerA = FChar::ToLower(*A);
		const TCHAR LowerB = FChar::ToLower(*B);
		if (LowerA != LowerB || LowerA == 0)
		{
			return static_cast<int32>(LowerA) - static_cast<int32>(LowerB);
		}
	}
}

int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	for (SIZE_T I = 0; I < Count; ++I)
	{
		const TCHAR LowerA = FChar::ToLower(A[I]);
		const TCHAR LowerB = FChar::ToLower(B[I]);
		// Stops at a terminator or after Count units: Strnicmp("ABCx", "abcy", 3) returns 0.
		if (LowerA != LowerB || LowerA == 0)
		{
			return static_cast<int32>(LowerA) - static_cast<int32>(LowerB);
		}
	}
	return 0;
}

int32 FCString::Atoi(const TCHAR* String)
{
	return static_cast<int32>(Atoi64(String));
}

int64 FCString::Atoi64(const TCHAR* String)
{
	// strtoll stops at the first non-digit and gives 0 when nothing parses: "42abc" gives 42 and
	// "abc" gives 0.
	return std::strtoll(TCHAR_TO_UTF8(String), nullptr, 10);
}

float FCString::Atof(const TCHAR* String)
{
	return static_cast<float>(Atod(String));
}

double FCString::Atod(const TCHAR* String)
{
	return std::strtod(TCHAR_TO_UTF8(String), nullptr);
}

bool FCString::IsNumeric(const TCHAR* String)
{
	// Allows one leading sign, at most one dot, and needs at least one digit: "-1.5" passes, while
	// ".", "1e3" and "" fail.
	if (*String == u'-' || *String == u'+')
	{
		++String;
	}
	bool bHasDot = false;
	bool bHasDigit = false;
	for (; *String; ++String)
	{
		if (*String == u'.')
		{
			if (bHasDot)
			{
				return false;
			}
			bHasDot = true;
		}
		else if (!FChar::IsDigit(*String))
		{
			return false;
		}
		else
		{
			bHasDigit = true;
		}
	}
	return bHasDigit;
}
