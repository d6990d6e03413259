/*
 * Implements FString over a std::u16string of UTF-16 code units, doing case-insensitive work by
 * lowering each unit through FChar::ToLower. Substring search goes through MatchesAt, and slicing
 * goes through Left, Right and Mid, which clamp counts instead of failing. FormatValues parses
 * printf-style specs itself, pads and truncates strings on its own, and hands numeric specs to
 * snprintf through AppendNumber. The Lex helpers convert numbers and booleans through FromInt,
 * SanitizeFloat and the FCString parsers.
 */
#include "Containers/UnrealString.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
	using UE::Core::Private::EFormatArgKind;
	using UE::Core::Private::FFormatArgValue;

	std::u16string Lowered(const std::u16string& Text)
	{
		std::u16string Result(Text);
		for (TCHAR& Char : Result)
		{
			Char = FChar::ToLower(Char);
		}
		return Result;
	}

	bool CharsEqual(TCHAR A, TCHAR B, ESearchCase::Type SearchCase)
	{
		return SearchCase == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
	}

	// This returns false instead of reading past the end when Pattern would overrun Text; an empty
	// Pattern matches at any Position up to Text.size().
	bool MatchesAt(const std::u16string& Text, SIZE_T Position, const std::u16string& Pattern, ESearchCase::Type SearchCase)
	{
		if (Position + Pattern.size() > Text.size())
		{
			return false;
		}
		for (SIZE_T I = 0; I < Pattern.size(); ++I)
		{
			if (!CharsEqual(Text[Position + I], Pattern[I], SearchCase))
			{
				return false;
			}
		}
		return true;
	}

	// Formats one numeric conversion through the C library with the flags and width as written.
	void AppendNumber(std::u16string& Out, const std::string& Spec, const FFormatArgValue& Value)
	{
		// Output is limited to 511 characters: snprintf truncates, and the copy loop below caps at
		// the buffer even when Written reports a longer length.
		char Buffer[512];
		const char Conversion = Spec.back();
		int Written = 0;
		if (Conversion == 'f' || Conversion == 'F' || Conversion == 'e' || Conversion == 'E' || Conversion == 'g' || Conversion == 'G' || Conversion == 'a' || Conversion == 'A')
		{
			Written = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value.Real);
		}
		else if (Conversion == 'p')
		{
			Written = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value.Pointer);
		}
		else if (Conversion == 'c')
		{
			// %c pushes the value as one code unit and ignores any width or flags.
			Out.push_back(static_cast<TCHAR>(Value.Integer));
			return;
		}
		else
		{
			// Integers go through the 64-bit form; 32-bit conversions keep their own width.
			std::string Wide = Spec.substr(0, Spec.size() - 1);
			// Length modifiers are replaced with "ll" so every integer is passed as a 64-bit
			// argument that matches the spec; for example, "%5d" becomes "%5lld".
			while (!Wide.empty() && (Wide.back() == 'l' || Wide.back() == 'h' || Wide.back() == 'z' || Wide.back() == 'j'))
			{
				Wide.pop_back();
			}
			const bool bUnsigned = Conversion == 'u' || Conversion == 'x' || Conversion == 'X' || Conversion == 'o';
			const bool bIs32 = Value.Kind == EFormatArgKind::Int32;
			Wide += "ll";
			Wide += Conversion;
			if (bUnsigned)
			{
				// A 32-bit value is cut to 32 bits first, so "%x" of Int32 -1 prints "ffffffff"
				// instead of sixteen f's.
				const unsigned long long Bits = bIs32 ? static_cast<uint32>(Value.Integer) : static_cast<uint64>(Value.Integer);
				Written = std::snprintf(Buffer, sizeof(Buffer), Wide.c_str(), Bits);
			}
			else
			{
				Written = std::snprintf(Buffer, sizeof(Buffer), Wide.c_str(), static_cast<long long>(Value.Integer));
			}
		}
		for (int I = 0; I < Written && I < static_cast<int>(sizeof(Buffer)) - 1; ++I)
		{
			Out.push_back(static_cast<TCHAR>(static_cast<unsigned char>(Buffer[I])));
		}
	}

	void AppendPadded(std::u16string& Out, const std::u16string& Text, int Width, bool bLeftJustify)
	{
		// For example, "ab" at width 5 gets three spaces, placed before it, or after it when
		// left-justified; a width at or below the length adds nothing.
		const int Padding = Width > static_cast<int>(Text.size()) ? Width - static_cast<int>(Text.size()) : 0;
		if (!bLeftJustify)
		{
			Out.append(static_cast<SIZE_T>(Padding), u' ');
		}
		Out += Text;
		if (bLeftJustify)
		{
			Out.append(static_cast<SIZE_T>(Padding), u' ');
		}
	}
}

FString::FString(const ANSICHAR* Text)
	: Data(Text ? FUTF8ToTCHAR(Text).Get() : u"")
{
}

void FString::Empty(int32 Slack)
{
	// Swapping with a fresh string releases the old capacity, which clear() would keep, and then
	// Slack reserves exactly the amount asked for.
	std::u16string().swap(Data);
	if (Slack > 0)
	{
		Data.reserve(static_cast<SIZE_T>(Slack));
	}
}

TCHAR& FString::operator[](int32 Index)
{
	// Index may equal Len(), which reaches the buffer's terminating null.
	check(Index >= 0 && Index <= Len());
	return Data[static_cast<SIZE_T>(Index)];
}

const TCHAR& FString::operator[](int32 Index) const
{
	check(Index >= 0 && Index <= Len());
	return Data[static_cast<SIZE_T>(Index)];
}

FString& FString::AppendInt(int32 Value)
{
	return Append(FromInt(Value));
}

// Joins with a single separator: "a" and "b" give "a/b", "a/" and "/b" give "a/b", and an empty
// string takes the part unchanged. A PartLen of 0 returns before Part is read.
FString& FString::PathAppend(const TCHAR* Part, int32 PartLen)
{
	if (PartLen == 0)
	{
		return *this;
	}
	const bool bHasSlash = !Data.empty() && (Data.back() == u'/' || Data.back() == u'\\');
	const bool bPartSlash = Part[0] == u'/' || Part[0] == u'\\';
	if (!Data.empty() && !bHasSlash && !bPartSlash)
	{
		Data.push_back(u'/');
	}
	if (bHasSlash && bPartSlash)
	{
		++Part;
		--PartLen;
	}
	Data.append(Part, static_cast<SIZE_T>(PartLen));
	return *this;
}

FString& FString::operator/=(const TCHAR* Part)
{
	return PathAppend(Part, FCString::Strlen(Part));
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	return Compare(Other, SearchCase) == 0;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	return SearchCase == ESearchCase::CaseSensitive ? FCString::Strcmp(**this, *Other) : FCString::Stricmp(**this, *Other);
}

int32 FString::Find(const FString& SubString, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	const int32 TextLen = Len();
	const int32 SubLen = SubString.Len();
	if (SubLen > TextLen)
	{
		return INDEX_NONE;
	}
	if (SearchDir == ESearchDir::FromStart)
	{
		// When searching from the start, a missing StartPosition means 0 and a negative one is
		// clamped to 0.
		const int32 First = StartPosition == INDEX_NONE ? 0 : std::max(StartPosition, 0);
		for (int32 I = First; I + SubLen <= TextLen; ++I)
		{
			if (MatchesAt(Data, static_cast<SIZE_T>(I), SubString.Data, SearchCase))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	// When searching from the end, a match must finish at or before StartPosition: in "abcabc",
	// searching for "bc" from 4 starts at index 2 and returns 1.
	const int32 Last = StartPosition == INDEX_NONE ? TextLen - SubLen : std::min(StartPosition - SubLen, TextLen - SubLen);
	for (int32 I = Last; I >= 0; --I)
	{
		if (MatchesAt(Data, static_cast<SIZE_T>(I), SubString.Data, SearchCase))
		{
			return I;
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR Char, int32& OutIndex) const
{
	const SIZE_T Position = Data.find(Char);
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR Char, int32& OutIndex) const
{
	const SIZE_T Position = Data.rfind(Char);
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	// An empty prefix or suffix never matches, so StartsWith and EndsWith return false for it.
	return !Prefix.IsEmpty() && MatchesAt(Data, 0, Prefix.Data, SearchCase);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	return !Suffix.IsEmpty() && Suffix.Len() <= Len() && MatchesAt(Data, static_cast<SIZE_T>(Len() - Suffix.Len()), Suffix.Data, SearchCase);
}

FString FString::Left(int32 Count) const
{
	return FString(std::u16string_view(Data).substr(0, static_cast<SIZE_T>(std::clamp(Count, 0, Len()))));
}

FString FString::LeftChop(int32 Count) const
{
	// For example, "hello".LeftChop(2) is Left(3), which is "hel", and RightChop(2) is Right(3),
	// which is "llo".
	return Left(Len() - std::clamp(Count, 0, Len()));
}

FString FString::Right(int32 Count) const
{
	const int32 Kept = std::clamp(Count, 0, Len());
	return FString(std::u16string_view(Data).substr(static_cast<SIZE_T>(Len() - Kept)));
}

FString FString::RightChop(int32 Count) const
{
	return Right(Len() - std::clamp(Count, 0, Len()));
}

FString FString::Mid(int32 Start, int32 Count) const
{
	// Values are widened to int64 so that Start + Count cannot overflow. The end is measured from
	// the unclamped Start, so Mid(-2, 4) on "hello" gives "he".
	const int64 First = std::clamp<int64>(Start, 0, Len());
	const int64 End = std::clamp<int64>(static_cast<int64>(Start) + std::max(Count, 0), First, Len());
	return FString(std::u16string_view(Data).substr(static_cast<SIZE_T>(First), static_cast<SIZE_T>(End - First)));
}

bool FString::Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	const int32 Index = Find(Separator, SearchCase, SearchDir);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// Only non-null outputs are written, and neither is written when the separator is absent; the
	// separator is in neither part.
	if (OutLeft)
	{
		*OutLeft = Left(Index);
	}
	if (OutRight)
	{
		*OutRight = Mid(Index + Separator.Len());
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const std::u16string Separator(Delimiter);
	// An empty delimiter would match at Start forever without advancing.
	check(!Separator.empty());
	SIZE_T Start = 0;
	while (true)
	{
		const SIZE_T Found = Data.find(Separator, Start);
		const SIZE_T End = Found == std::u16string::npos ? Data.size() : Found;
		// Splitting "a,,b" on "," gives "a", "", "b", or "a", "b" when culling; an empty string
		// gives one empty element unless it is culled.
		if (!bCullEmpty || End > Start)
		{
			OutArray.Add(FString(std::u16string_view(Data).substr(Start, End - Start)));
		}
		if (Found == std::u16string::npos)
		{
			break;
		}
		Start = Found + Separator.size();
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutArray) const
{
	OutArray.Reset();
	SIZE_T Start = 0;
	while (Start < Data.size())
	{
		while (Start < Data.size() && FChar::IsWhitespace(Data[Start]))
		{
			++Start;
		}
		SIZE_T End = Start;
		while (End < Data.size() && !FChar::IsWhitespace(Data[End]))
		{
			++End;
		}
		// Only non-empty runs are added, so repeated or edge whitespace never yields empty
		// entries.
		if (End > Start)
		{
			OutArray.Add(FString(std::u16string_view(Data).substr(Start, End - Start)));
		}
		Start = End;
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty) const
{
	// "\r\n" must be folded before a lone "\r", or each such line end would become two newlines
	// and add an empty line.
	FString Unified = Replace(u"\r\n", u"\n", ESearchCase::CaseSensitive);
	Unified.ReplaceInline(u"\r", u"\n", ESearchCase::CaseSensitive);
	return Unified.ParseIntoArray(OutArray, u"\n", bCullEmpty);
}

FString FString::ToUpper() const
{
	std::u16string Result(Data);
	for (TCHAR& Char : Result)
	{
		Char = FChar::ToUpper(Char);
	}
	return FString(MoveTemp(Result));
}

FString FString::ToLower() const
{
	return FString(Lowered(Data));
}

FString FString::TrimStart() const
{
	int32 First = 0;
	while (First < Len() && FChar::IsWhitespace(Data[static_cast<SIZE_T>(First)]))
	{
		++First;
	}
	return Mid(First);
}

FString FString::TrimEnd() const
{
	int32 End = Len();
	while (End > 0 && FChar::IsWhitespace(Data[static_cast<SIZE_T>(End - 1)]))
	{
		--End;
	}
	return Left(End);
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	// Both ends need a quote, so a lone quote is kept and two quotes become empty.
	const bool bQuoted = Len() >= 2 && Data.front() == u'"' && Data.back() == u'"';
	if (bQuotesRemoved)
	{
		*bQuotesRemoved = bQuoted;
	}
	return bQuoted ? Mid(1, Len() - 2) : *this;
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	FString Result(*this);
	Result.ReplaceInline(From, To, SearchCase);
	return Result;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase)
{
	const std::u16string Pattern(From);
	if (Pattern.empty())
	{
		return 0;
	}
	std::u16string Result;
	int32 Count = 0;
	SIZE_T Position = 0;
	// The scan is left to right and non-overlapping, and inserted text is not rescanned: replacing
	// "aa" with "b" in "aaa" gives "ba" and returns 1.
	while (Position < Data.size())
	{
		if (MatchesAt(Data, Position, Pattern, SearchCase))
		{
			Result += To;
			Position += Pattern.size();
			++Count;
		}
		else
		{
			Result.push_back(Data[Position++]);
		}
	}
	Data = MoveTemp(Result);
	return Count;
}

FString FString::Reverse() const
{
	return FString(std::u16string(Data.rbegin(), Data.rend()));
}

FString FString::FormatValues(const TCHAR* Format, const FFormatArgValue* Values, int32 NumValues)
{
	std::u16string Out;
	int32 Next = 0;
	// Each call consumes the next argument, and running past NumValues fails the check. A '*'
	// width or precision takes its argument before the value it modifies.
	auto TakeValue = [&]() -> const FFormatArgValue& {
		check(Next < NumValues);
		return Values[Next++];
	};
	for (const TCHAR* Cursor = Format; *Cursor; ++Cursor)
	{
		if (*Cursor != u'%')
		{
			Out.push_back(*Cursor);
			continue;
		}
		++Cursor;
		// "%%" emits one percent sign and consumes no argument.
		if (*Cursor == u'%')
		{
			Out.push_back(u'%');
			continue;
		}
		std::string Spec = "%";
		bool bLeftJustify = false;
		// Flags and width are copied into Spec for snprintf; the '-' flag is also kept for string
		// padding, which is done here.
		while (*Cursor == u'-' || *Cursor == u'+' || *Cursor == u' ' || *Cursor == u'#' || *Cursor == u'0')
		{
			bLeftJustify |= *Cursor == u'-';
			Spec.push_back(static_cast<char>(*Cursor++));
		}
		int Width = 0;
		if (*Cursor == u'*')
		{
			Width = static_cast<int>(TakeValue().Integer);
			Spec += std::to_string(Width);
			++Cursor;
		}
		while (FChar::IsDigit(*Cursor))
		{
			Width = Width * 10 + (*Cursor - u'0');
			Spec.push_back(static_cast<char>(*Cursor++));
		}
		int Precision = -1;
		if (*Cursor == u'.')
		{
			Spec.push_back('.');
			++Cursor;
			Precision = 0;
			if (*Cursor == u'*')
			{
				Precision = static_cast<int>(TakeValue().Integer);
				Spec += std::to_string(Precision);
				++Cursor;
			}
			while (FChar::IsDigit(*Cursor))
			{
				Precision = Precision * 10 + (*Cursor - u'0');
				Spec.push_back(static_cast<char>(*Cursor++));
			}
		}
		while (*Cursor == u'l' || *Cursor == u'h' || *Cursor == u'z' || *Cursor == u'j')
		{
			Spec.push_back(static_cast<char>(*Cursor++));
		}
		Spec.push_back(static_cast<char>(*Cursor));
		const FFormatArgValue& Value = TakeValue();
		if (*Cursor == u's' || *Cursor == u'S')
		{
			std::u16string Text;
			if (Value.Kind == EFormatArgKind::AnsiString)
			{
				// Narrow strings are decoded from UTF-8, and a null pointer of either kind prints
				// "(null)".
				Text = Value.AnsiString ? FUTF8ToTCHAR(Value.AnsiString).Get() : u"(null)";
			}
			else
			{
				Text = Value.WideString ? Value.WideString : u"(null)";
			}
			// Precision caps the string before padding, so "%-5.1s|" with "ab" gives "a    |".
			if (Precision >= 0 && Text.size() > static_cast<SIZE_T>(Precision))
			{
				Text.resize(static_cast<SIZE_T>(Precision));
			}
			AppendPadded(Out, Text, Width, bLeftJustify);
		}
		else
		{
			AppendNumber(Out, Spec, Value);
		}
	}
	return FString(MoveTemp(Out));
}

FString FString::FromInt(int32 Value)
{
	return FString(FUTF8ToTCHAR(std::to_string(Value).c_str()).Get());
}

FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	char Buffer[64];
	std::snprintf(Buffer, sizeof(Buffer), "%f", Value);
	std::string Text(Buffer);
	// Trim trailing zeros down to the digits asked for, as the engine does.
	const SIZE_T Dot = Text.find('.');
	if (Dot != std::string::npos)
	{
		SIZE_T Keep = Text.size();
		while (Keep > Dot + 1 + static_cast<SIZE_T>(MinFractionalDigits) && Text[Keep - 1] == '0')
		{
			--Keep;
		}
		// With no fractional digits asked for, the bare dot goes too: 2.0 prints as "2.000000" and
		// ends as "2", while asking for 1 digit keeps "2.0".
		if (MinFractionalDigits == 0 && Keep == Dot + 1)
		{
			--Keep;
		}
		Text.resize(Keep);
	}
	return FString(Text.c_str());
}

FString FString::ChrN(int32 Count, TCHAR Char)
{
	// A negative count gives an empty string.
	return FString(std::u16string(static_cast<SIZE_T>(std::max(Count, 0)), Char));
}

FString FString::Join(const TArray<FString>& Items, const TCHAR* Separator)
{
	FString Result;
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		if (Index > 0)
		{
			// The separator goes only between items, so a single item comes back alone and no
			// items give an empty string.
			Result += Separator;
		}
		Result += Items[Index];
	}
	return Result;
}

uint32 GetTypeHash(const FString& String)
{
	// FNV-1a over the lower-cased text, so that strings equal under == hash alike.
	uint32 Hash = 2166136261u;
	for (TCHAR Char : String.GetStdString())
	{
		Hash = (Hash ^ FChar::ToLower(Char)) * 16777619u;
	}
	return Hash;
}

FString LexToString(int32 Value) { return FString::FromInt(Value); }
FString LexToString(int64 Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(float Value) { return FString::SanitizeFloat(Value); }
FString LexToString(double Value) { return FString::SanitizeFloat(Value); }
FString LexToString(bool Value) { return Value ? FString(TEXT("true")) : FString(TEXT("false")); }
FString LexToString(const FString& Value) { return Value; }
void LexFromString(int32& OutValue, const TCHAR* Text) { OutValue = FCString::Atoi(Text); }
void LexFromString(float& OutValue, const TCHAR* Text) { OutValue = FCString::Atof(Text); }
void LexFromString(double& OutValue, const TCHAR* Text) { OutValue = FCString::Atod(Text); }
void LexFromString(FString& OutValue, const TCHAR* Text) { OutValue = Text; }
