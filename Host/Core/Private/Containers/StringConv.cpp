/*
 * Converts between UTF-8 bytes and the UTF-16 TCHAR text that FString holds. Decoding reads each
 * lead byte to learn how many continuation bytes follow, and encoding joins surrogate pairs back
 * into code points. Malformed input does not stop conversion: a bad byte or a lone surrogate
 * becomes U+FFFD and scanning goes on. When no length is given, a null pointer counts as empty
 * text.
 */
#include "Containers/UnrealString.h"

namespace
{
	constexpr char32_t ReplacementChar = 0xFFFD;

	void AppendUTF16(std::u16string& Out, char32_t CodePoint)
	{
		// A supplementary code point becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
		// which gives the high unit 0xD83D and the low unit 0xDE00.
		if (CodePoint >= 0x10000 && CodePoint <= 0x10FFFF)
		{
			CodePoint -= 0x10000;
			Out.push_back(static_cast<char16_t>(0xD800 + (CodePoint >> 10)));
			Out.push_back(static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF)));
		}
		else
		{
			// Values above 0x10FFFF, which a four-byte lead can produce, are replaced.
			Out.push_back(static_cast<char16_t>(CodePoint > 0x10FFFF ? ReplacementChar : CodePoint));
		}
	}

	void AppendUTF8(std::string& Out, char32_t CodePoint)
	{
		if (CodePoint < 0x80)
		{
			Out.push_back(static_cast<char>(CodePoint));
		}
		else if (CodePoint < 0x800)
		{
			// Two bytes carry 11 bits, so U+00E9 becomes 0xC3 0xA9.
			Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else if (CodePoint < 0x10000)
		{
			Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else
		{
			Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
	}

	std::u16string DecodeUTF8(const ANSICHAR* Text, SIZE_T Count)
	{
		std::u16string Out;
		Out.reserve(Count);
		const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Text);
		SIZE_T Index = 0;
		while (Index < Count)
		{
			const unsigned char Lead = Bytes[Index];
			// The lead's top bits give the continuation count: 0xxxxxxx means none, 110xxxxx one,
			// 1110xxxx two and 11110xxx three; any other byte gives -1.
			int Extra = Lead < 0x80   ? 0
				: (Lead >> 5) == 0x6  ? 1
				: (Lead >> 4) == 0xE  ? 2
				: (Lead >> 3) == 0x1E ? 3
									  : -1;
			// A multi-byte lead fails here when its continuations would run past Count, for
			// example lead 0xE2 at index 0 of a 2-byte input. The added 1 keeps the test from
			// firing for single bytes.
			if (Extra < 0 || Index + static_cast<SIZE_T>(Extra) >= Count + (Extra == 0 ? 1 : 0))
			{
				AppendUTF16(Out, ReplacementChar);
				++Index;
				continue;
			}
			// 0x3F >> Extra keeps 5, 4 or 3 payload bits of the lead.
			char32_t CodePoint = Extra == 0 ? Lead : Lead & (0x3F >> Extra);
			bool bValid = true;
			for (int I = 1; I <= Extra; ++I)
			{
				const unsigned char Next = Bytes[Index + static_cast<SIZE_T>(I)];
				bValid &= (Next & 0xC0) == 0x80;
				CodePoint = (CodePoint << 6) | (Next & 0x3F);
			}
			AppendUTF16(Out, bValid ? CodePoint : ReplacementChar);
			// After a bad continuation, only the lead is skipped, so the offending byte is
			// examined again as a lead.
			Index += bValid ? static_cast<SIZE_T>(Extra) + 1 : 1;
		}
		return Out;
	}

	std::string EncodeUTF8(const TCHAR* Text, SIZE_T Count)
	{
		std::string Out;
		Out.reserve(Count);
		for (SIZE_T Index = 0; Index < Count; ++Index)
		{
			char32_t CodePoint = Text[Index];
			if (CodePoint >= 0xD800 && CodePoint < 0xDC00 && Index + 1 < Count && Text[Index + 1] >= 0xDC00 && Text[Index + 1] < 0xE000)
			{
				// 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
				CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Text[Index + 1] - 0xDC00);
				++Index;
			}
			else if (CodePoint >= 0xD800 && CodePoint < 0xE000)
			{
				CodePoint = ReplacementChar;
			}
			AppendUTF8(Out, CodePoint);
		}
		return Out;
	}
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Text)
	: Converted(Text ? EncodeUTF8(Text, static_cast<SIZE_T>(FCString::Strlen(Text))) : std::string())
{
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Text, int32 Count)
	: Converted(EncodeUTF8(Text, static_cast<SIZE_T>(Count)))
{
}

FUTF8ToTCHAR::FUTF8ToTCHAR(const ANSICHAR* Text)
	: Converted(Text ? DecodeUTF8(Text, std::char_traits<char>::length(Text)) : std::u16string())
{
}

FUTF8ToTCHAR::FUTF8ToTCHAR(const ANSICHAR* Text, int32 Count)
	: Converted(DecodeUTF8(Text, static_cast<SIZE_T>(Count)))
{
}

std::string ToUTF8(const FString& Text)
{
	return EncodeUTF8(*Text, static_cast<SIZE_T>(Text.Len()));
}

FString FromUTF8(const std::string_view Text)
{
	return FString(DecodeUTF8(Text.data(), Text.size()));
}
