/*
 * Converts a 128-bit identifier held as four 32-bit words (A, B, C, D) to and from text, creates
 * random version-4 values, and streams the words through an archive. The anonymous-namespace
 * helpers do the digit work. ToString writes text with AppendHex. ParseExact reads it back with
 * ReadHex, MatchText and ReadHyphenated, and Parse chooses the format from the string's length
 * alone. NewGuid draws from one process-wide Mersenne Twister behind a mutex, so concurrent
 * callers never share an unguarded draw.
 */
#include "Misc/Guid.h"

#include "Serialization/Archive.h"

#include <mutex>
#include <random>

namespace
{
	constexpr TCHAR UpperDigits[] = u"0123456789ABCDEF";
	constexpr TCHAR LowerDigits[] = u"0123456789abcdef";

	// Writes NumDigits hex digits, most significant nibble first, and ignores any higher bits; for
	// example, Value 0x1A with NumDigits 4 gives "001A", and Value 0x12345 with NumDigits 4 gives
	// "2345".
	void AppendHex(FString& Out, uint32 Value, int32 NumDigits, bool bLower)
	{
		const TCHAR* Digits = bLower ? LowerDigits : UpperDigits;
		for (int32 Shift = (NumDigits - 1) * 4; Shift >= 0; Shift -= 4)
		{
			Out.AppendChar(Digits[(Value >> Shift) & 0xF]);
		}
	}

	// Accepts either case, so every parse accepts upper- and lower-case digits whichever format is
	// asked for; returns -1 for any other character.
	int32 HexValue(TCHAR Char)
	{
		if (Char >= u'0' && Char <= u'9')
		{
			return Char - u'0';
		}
		if (Char >= u'a' && Char <= u'f')
		{
			return Char - u'a' + 10;
		}
		if (Char >= u'A' && Char <= u'F')
		{
			return Char - u'A' + 10;
		}
		return -1;
	}

	/** Reads exactly NumDigits hex digits at Text[Start]. */
	bool ReadHex(const FString& Text, int32 Start, int32 NumDigits, uint32& OutValue)
	{
		// Rejects a range that runs past the end before reading anything, and leaves OutValue
		// untouched on any failure; for example, "00fF" read with 4 digits gives 0x00FF.
		if (Start < 0 || Start + NumDigits > Text.Len())
		{
			return false;
		}
		uint32 Value = 0;
		for (int32 Index = 0; Index < NumDigits; ++Index)
		{
			const int32 Digit = HexValue(Text[Start + Index]);
			if (Digit < 0)
			{
				return false;
			}
			Value = (Value << 4) | uint32(Digit);
		}
		OutValue = Value;
		return true;
	}

	// Matches case-sensitively, character by character, and fails if Text ends before the literal
	// does.
	bool MatchText(const FString& Text, int32 Start, const TCHAR* Literal)
	{
		for (int32 Index = 0; Literal[Index] != 0; ++Index)
		{
			if (Start + Index >= Text.Len() || Text[Start + Index] != Literal[Index])
			{
				return false;
			}
		}
		return true;
	}

	/** 8-4-4-4-12 digits starting at Start. */
	bool ReadHyphenated(const FString& Text, int32 Start, FGuid& OutGuid)
	{
		// The layout is 8 digits, '-', 4, '-', 4, '-', 4, '-', 4 and then 8 more digits with no
		// hyphen between the last two groups, 36 characters in all; nothing after them is checked,
		// so callers must check the length.
		uint32 A, B1, B2, C1, C2, D;
		if (!ReadHex(Text, Start, 8, A) || !MatchText(Text, Start + 8, u"-")
			|| !ReadHex(Text, Start + 9, 4, B1) || !MatchText(Text, Start + 13, u"-")
			|| !ReadHex(Text, Start + 14, 4, B2) || !MatchText(Text, Start + 18, u"-")
			|| !ReadHex(Text, Start + 19, 4, C1) || !MatchText(Text, Start + 23, u"-")
			|| !ReadHex(Text, Start + 24, 4, C2) || !ReadHex(Text, Start + 28, 8, D))
		{
			return false;
		}
		// The second and third groups form B, the fourth group and the first four digits of the
		// last group form C, and the last eight digits form D; this mirrors the hyphen positions
		// ToString writes.
		OutGuid = FGuid(A, (B1 << 16) | B2, (C1 << 16) | C2, D);
		return true;
	}

	// One generator for the process, seeded from the operating system; the lock makes it safe for every thread.
	std::mutex GuidRandomMutex;

	// The function-local static is built once, even under concurrent first calls, with eight
	// 32-bit values from std::random_device as its seed sequence; callers must hold
	// GuidRandomMutex while they draw from it.
	std::mt19937_64& GuidRandomEngine()
	{
		static std::mt19937_64 Engine = []() {
			std::random_device Device;
			std::seed_seq Seed{Device(), Device(), Device(), Device(), Device(), Device(), Device(), Device()};
			return std::mt19937_64(Seed);
		}();
		return Engine;
	}
}

// Parse writes nothing when it fails, so Invalidate is what gives the object defined contents for
// text that cannot be parsed.
FGuid::FGuid(const FString& InGuidString)
{
	if (!Parse(InGuidString, *this))
	{
		Invalidate();
	}
}

FGuid FGuid::NewGuid()
{
	uint64 High;
	uint64 Low;
	{
		std::lock_guard<std::mutex> Lock(GuidRandomMutex);
		High = GuidRandomEngine()();
		Low = GuidRandomEngine()();
	}
	// The first draw fills A and B, high half first, and the second draw fills C and D.
	FGuid Result(uint32(High >> 32), uint32(High), uint32(Low >> 32), uint32(Low));
	// Version 4 in the high nibble of the third group, RFC 4122 variant in the top bits of the fourth.
	Result.B = (Result.B & 0xFFFF0FFFu) | 0x00004000u;
	Result.C = (Result.C & 0x3FFFFFFFu) | 0x80000000u;
	return Result;
}

// AppendHyphenated gives, for example, "01234567-89AB-CDEF-0123-456789ABCDEF" for A=0x01234567,
// B=0x89ABCDEF, C=0x01234567, D=0x89ABCDEF.
FString FGuid::ToString(EGuidFormats Format) const
{
	FString Out;
	// Only the two Lower formats use lower case; HexValuesInBraces and UniqueObjectGuid always
	// pass false.
	const bool bLower = Format == EGuidFormats::DigitsLower || Format == EGuidFormats::DigitsWithHyphensLower;
	auto AppendHyphenated = [&]() {
		AppendHex(Out, A, 8, bLower);
		Out.AppendChar(u'-');
		AppendHex(Out, B >> 16, 4, bLower);
		Out.AppendChar(u'-');
		AppendHex(Out, B & 0xFFFF, 4, bLower);
		Out.AppendChar(u'-');
		AppendHex(Out, C >> 16, 4, bLower);
		Out.AppendChar(u'-');
		AppendHex(Out, C & 0xFFFF, 4, bLower);
		AppendHex(Out, D, 8, bLower);
	};

	switch (Format)
	{
	case EGuidFormats::DigitsWithHyphens:
	case EGuidFormats::DigitsWithHyphensLower:
		AppendHyphenated();
		break;
	case EGuidFormats::DigitsWithHyphensInBraces:
		Out.AppendChar(u'{');
		AppendHyphenated();
		Out.AppendChar(u'}');
		break;
	case EGuidFormats::DigitsWithHyphensInParentheses:
		Out.AppendChar(u'(');
		AppendHyphenated();
		Out.AppendChar(u')');
		break;
	// Writes A, the two halves of B, and then C and D as eight separate bytes, 68 characters in
	// all.
	case EGuidFormats::HexValuesInBraces:
		Out += u"{0x";
		AppendHex(Out, A, 8, false);
		Out += u",0x";
		AppendHex(Out, B >> 16, 4, false);
		Out += u",0x";
		AppendHex(Out, B & 0xFFFF, 4, false);
		Out += u",{";
		for (int32 Byte = 0; Byte < 8; ++Byte)
		{
			// Bytes 0-3 come from C and bytes 4-7 from D, top byte first; for example, Byte 5
			// reads D shifted right by (3 - 1) * 8 = 16 bits.
			const uint32 Word = Byte < 4 ? C : D;
			Out += Byte == 0 ? u"0x" : u",0x";
			AppendHex(Out, (Word >> ((3 - (Byte % 4)) * 8)) & 0xFF, 2, false);
		}
		Out += u"}}";
		break;
	// Writes four full 8-digit words joined by hyphens, 35 characters.
	case EGuidFormats::UniqueObjectGuid:
		AppendHex(Out, A, 8, false);
		Out.AppendChar(u'-');
		AppendHex(Out, B, 8, false);
		Out.AppendChar(u'-');
		AppendHex(Out, C, 8, false);
		Out.AppendChar(u'-');
		AppendHex(Out, D, 8, false);
		break;
	case EGuidFormats::Digits:
	case EGuidFormats::DigitsLower:
	// Any unlisted format value falls through to the plain 32-digit form.
	default:
		AppendHex(Out, A, 8, bLower);
		AppendHex(Out, B, 8, bLower);
		AppendHex(Out, C, 8, bLower);
		AppendHex(Out, D, 8, bLower);
		break;
	}
	return Out;
}

// The check of the total length rejects text that is longer than the layout but matches at the
// start, because the helpers never look past the digits they read.
bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	// Parsing into a local copy leaves OutGuid unchanged unless the whole string matches; a format
	// the switch does not list leaves bParsed false.
	FGuid Result;
	bool bParsed = false;
	switch (Format)
	{
	case EGuidFormats::Digits:
	case EGuidFormats::DigitsLower:
		bParsed = GuidString.Len() == 32 && ReadHex(GuidString, 0, 8, Result.A) && ReadHex(GuidString, 8, 8, Result.B)
			&& ReadHex(GuidString, 16, 8, Result.C) && ReadHex(GuidString, 24, 8, Result.D);
		break;
	case EGuidFormats::DigitsWithHyphens:
	case EGuidFormats::DigitsWithHyphensLower:
		bParsed = GuidString.Len() == 36 && ReadHyphenated(GuidString, 0, Result);
		break;
	case EGuidFormats::DigitsWithHyphensInBraces:
		bParsed = GuidString.Len() == 38 && GuidString[0] == u'{' && GuidString[37] == u'}' && ReadHyphenated(GuidString, 1, Result);
		break;
	case EGuidFormats::DigitsWithHyphensInParentheses:
		bParsed = GuidString.Len() == 38 && GuidString[0] == u'(' && GuidString[37] == u')' && ReadHyphenated(GuidString, 1, Result);
		break;
	case EGuidFormats::UniqueObjectGuid:
		bParsed = GuidString.Len() == 35 && ReadHex(GuidString, 0, 8, Result.A) && MatchText(GuidString, 8, u"-")
			&& ReadHex(GuidString, 9, 8, Result.B) && MatchText(GuidString, 17, u"-")
			&& ReadHex(GuidString, 18, 8, Result.C) && MatchText(GuidString, 26, u"-")
			&& ReadHex(GuidString, 27, 8, Result.D);
		break;
	case EGuidFormats::HexValuesInBraces:
	{
		uint32 B1, B2;
		uint32 Bytes[8];
		// The layout is "{0x" at 0, A at 3-10, ",0x" at 11, B's high half at 14-17, ",0x" at 18,
		// B's low half at 21-24 and ",{" at 25, followed by the eight bytes.
		bParsed = GuidString.Len() == 68 && MatchText(GuidString, 0, u"{0x") && ReadHex(GuidString, 3, 8, Result.A)
			&& MatchText(GuidString, 11, u",0x") && ReadHex(GuidString, 14, 4, B1)
			&& MatchText(GuidString, 18, u",0x") && ReadHex(GuidString, 21, 4, B2)
			&& MatchText(GuidString, 25, u",{");
		for (int32 Byte = 0; bParsed && Byte < 8; ++Byte)
		{
			// The first byte has no leading comma.
			const int32 Start = Byte == 0 ? 27 : 26 + Byte * 5;
			// Byte 0 has "0x" at 27 and digits at 29-30; byte k, for k of 1 or more, starts at 26
			// + 5k, so byte 7 has ",0x" at 61 and digits at 64-65, leaving "}}" at 66-67.
			bParsed = MatchText(GuidString, Start, Byte == 0 ? u"0x" : u",0x") && ReadHex(GuidString, Start + (Byte == 0 ? 2 : 3), 2, Bytes[Byte]);
		}
		bParsed = bParsed && MatchText(GuidString, 66, u"}}");
		if (bParsed)
		{
			Result.B = (B1 << 16) | B2;
			Result.C = (Bytes[0] << 24) | (Bytes[1] << 16) | (Bytes[2] << 8) | Bytes[3];
			Result.D = (Bytes[4] << 24) | (Bytes[5] << 16) | (Bytes[6] << 8) | Bytes[7];
		}
		break;
	}
	}
	if (bParsed)
	{
		OutGuid = Result;
	}
	return bParsed;
}

// The format is chosen from the length alone, so 32 characters always go to the plain-digits
// parser. A 38-character string is routed by its first character, and ParseExact still checks that
// the brackets match.
bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	switch (GuidString.Len())
	{
	case 32:
		return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
	case 35:
		return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
	case 36:
		return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
	case 38:
		return ParseExact(GuidString, GuidString[0] == u'(' ? EGuidFormats::DigitsWithHyphensInParentheses : EGuidFormats::DigitsWithHyphensInBraces, OutGuid);
	case 68:
		return ParseExact(GuidString, EGuidFormats::HexValuesInBraces, OutGuid);
	default:
		return false;
	}
}

// Index 0, 1 and 2 select A, B and C; every other value, negative ones included, selects D.
uint32& FGuid::operator[](int32 Index)
{
	return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D));
}

const uint32& FGuid::operator[](int32 Index) const
{
	return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D));
}

// Writes or reads the four words in the order A, B, C, D, so one operator serves both directions.
FArchive& operator<<(FArchive& Ar, FGuid& Guid)
{
	return Ar << Guid.A << Guid.B << Guid.C << Guid.D;
}
