/*
 * Writes FGuid values as text and reads them back from exactly 32 hex digits.
 */
#include "UObject/NoExportTypes.h"

void ExportNativeText(const FGuid& Value, FString& OutText)
{
	OutText += Value.ToString();
}

bool ImportNativeText(FGuid& Value, const TCHAR*& Buffer)
{
	constexpr int32 NumDigits = 32;
	// Each character is checked before the next is read, so a shorter string stops at its
	// terminator. Buffer advances only on success.
	for (int32 Index = 0; Index < NumDigits; ++Index)
	{
		const TCHAR Char = Buffer[Index];
		const bool bHexDigit = (Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('a') && Char <= TEXT('f')) || (Char >= TEXT('A') && Char <= TEXT('F'));
		if (!bHexDigit)
		{
			return false;
		}
	}
	if (!FGuid::ParseExact(FString(NumDigits, Buffer), EGuidFormats::Digits, Value))
	{
		return false;
	}
	Buffer += NumDigits;
	return true;
}
