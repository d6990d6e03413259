/*
 * Implements a small FText: immutable shared text data with an optional namespace and key and a
 * culture-invariant flag, number formatting with comma groups and up to three decimals, memory
 * sizes, and substitution of {Name} or {0} in patterns. Each FFormatArgumentValue turns its value
 * into its final string at construction through AsNumber. Format and FormatOrdered therefore only
 * splice prepared strings, both through ReplaceArguments, and differ only in how they look up a
 * name.
 */
#include "Internationalization/Text.h"

FFormatArgumentValue::FFormatArgumentValue(const FText& Value)
	: Formatted(Value.ToString()) {}
FFormatArgumentValue::FFormatArgumentValue(int32 Value)
	: Formatted(FText::AsNumber(Value).ToString()) {}
FFormatArgumentValue::FFormatArgumentValue(int64 Value)
	: Formatted(FText::AsNumber(Value).ToString()) {}
FFormatArgumentValue::FFormatArgumentValue(float Value)
	: Formatted(FText::AsNumber(static_cast<double>(Value)).ToString()) {}
FFormatArgumentValue::FFormatArgumentValue(double Value)
	: Formatted(FText::AsNumber(Value).ToString()) {}

namespace
{
	// Groups digits by three as the engine's default number formatting does.
	FString GroupDigits(const FString& Digits)
	{
		const bool bNegative = Digits.StartsWith(TEXT("-"));
		const FString Body = bNegative ? Digits.RightChop(1) : Digits;
		FString Result;
		for (int32 Index = 0; Index < Body.Len(); ++Index)
		{
			// A comma goes before each digit whose remaining count is a multiple of three:
			// "1234567" (length 7) gets commas before indexes 1 and 4, giving "1,234,567".
			if (Index > 0 && (Body.Len() - Index) % 3 == 0)
			{
				Result.AppendChar(TEXT(','));
			}
			Result.AppendChar(Body[Index]);
		}
		return bNegative ? TEXT("-") + Result : Result;
	}

	// Walks a pattern and replaces each {Name} by what Lookup gives for it.
	template <typename LookupType>
	FString ReplaceArguments(const FString& Pattern, LookupType Lookup)
	{
		FString Result;
		for (int32 Index = 0; Index < Pattern.Len(); ++Index)
		{
			const TCHAR Char = Pattern[Index];
			// A backtick escapes a brace: "`{" emits "{" and does not start an argument.
			if (Char == TEXT('`') && Index + 1 < Pattern.Len() && (Pattern[Index + 1] == TEXT('{') || Pattern[Index + 1] == TEXT('}')))
			{
				Result.AppendChar(Pattern[++Index]);
				continue;
			}
			int32 Close = INDEX_NONE;
			if (Char == TEXT('{'))
			{
				Close = Pattern.Find(TEXT("}"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Index);
			}
			// A '{' with no later '}', like every other character, is copied unchanged.
			if (Close == INDEX_NONE)
			{
				Result.AppendChar(Char);
				continue;
			}
			const FString Name = Pattern.Mid(Index + 1, Close - Index - 1);
			FString Replacement;
			if (Lookup(Name, Replacement))
			{
				Result += Replacement;
			}
			else
			{
				// An unknown name stays in the output, braces included, e.g. "{Missing}".
				Result += Pattern.Mid(Index, Close - Index + 1);
			}
			// Resumes after the first '}' found, so a '{' inside the braces becomes part of the
			// name.
			Index = Close;
		}
		return Result;
	}
}

// Even an empty FText allocates its data, so Data is never null.
FText::FText()
	: Data(MakeShared<const FTextData>())
{
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

FText FText::FromString(const FString& String)
{
	return FText(MakeShared<const FTextData>(FTextData{String, FString(), FString(), false}));
}

FText FText::FromString(FString&& String)
{
	return FText(MakeShared<const FTextData>(FTextData{MoveTemp(String), FString(), FString(), false}));
}

FText FText::AsCultureInvariant(const FString& String)
{
	return FText(MakeShared<const FTextData>(FTextData{String, FString(), FString(), true}));
}

FText FText::AsLocalizable(const FString& Namespace, const FString& Key, const FString& Source)
{
	return FText(MakeShared<const FTextData>(FTextData{Source, Namespace, Key, false}));
}

FText FText::AsMemory(uint64 NumBytes, EMemoryUnitStandard UnitStandard)
{
	// Below 1024 the count is shown in plain bytes, e.g. "512 B".
	if (NumBytes < 1024)
	{
		return AsCultureInvariant(FString::Printf(TEXT("%s B"), *AsNumber(static_cast<int64>(NumBytes)).ToString()));
	}
	const TCHAR* const Prefixes = UnitStandard == EMemoryUnitStandard::IEC ? TEXT("KMGTPEZY") : TEXT("kMGTPEZY");
	int32 Prefix = 0;
	// The number shown stays below 1024 of the next unit, so 1 MiB reads "1,024 KiB".
	for (; NumBytes > 1024 * 1024; NumBytes >>= 10)
	{
		// Example: 5000000 bytes exceeds 1048576, shifts once to 4882 with Prefix 1, and 4882 /
		// 1024 shows as "4.768 MiB"; each shift drops the low ten bits.
		++Prefix;
	}
	const double Number = static_cast<double>(NumBytes) / 1024.0;
	const TCHAR* const Suffix = UnitStandard == EMemoryUnitStandard::IEC ? TEXT("iB") : TEXT("B");
	return AsCultureInvariant(FString::Printf(TEXT("%s %c%s"), *AsNumber(Number).ToString(), Prefixes[Prefix], Suffix));
}

FText FText::AsNumber(int32 Value)
{
	return AsNumber(static_cast<int64>(Value));
}

FText FText::AsNumber(int64 Value)
{
	return AsCultureInvariant(GroupDigits(FString::Printf(TEXT("%lld"), Value)));
}

FText FText::AsNumber(double Value)
{
	// Up to three fractional digits, trailing zeros dropped, as the engine's default.
	FString Fixed = FString::Printf(TEXT("%.3f"), Value);
	while (Fixed.EndsWith(TEXT("0")))
	{
		// Trailing zeros go, then a bare dot: 2.500 becomes "2.5" and 3.000 becomes "3".
		Fixed.LeftChopInline(1);
	}
	if (Fixed.EndsWith(TEXT(".")))
	{
		Fixed.LeftChopInline(1);
	}
	FString Whole;
	FString Fraction;
	// The whole part is grouped on its own so fraction digits get no commas: 12345.678 becomes
	// "12,345.678".
	if (!Fixed.Split(TEXT("."), &Whole, &Fraction))
	{
		Whole = Fixed;
	}
	return AsCultureInvariant(Fraction.IsEmpty() ? GroupDigits(Whole) : GroupDigits(Whole) + TEXT(".") + Fraction);
}

FText FText::FormatOrdered(const FText& Pattern, const FFormatOrderedArguments& Arguments)
{
	return FromString(ReplaceArguments(Pattern.ToString(), [&Arguments](const FString& Name, FString& Out) {
		// Only numeric names select an argument: "{0}" takes Arguments[0], while "{x}" or an
		// out-of-range "{5}" stays as written.
		if (!Name.IsNumeric())
		{
			return false;
		}
		const int32 Index = FCString::Atoi(*Name);
		if (!Arguments.IsValidIndex(Index))
		{
			return false;
		}
		Out = Arguments[Index].ToFormattedString();
		return true;
	}));
}

FText FText::Format(const FText& Pattern, const FFormatNamedArguments& Arguments)
{
	return FromString(ReplaceArguments(Pattern.ToString(), [&Arguments](const FString& Name, FString& Out) {
		// The name is looked up exactly as written between the braces; a name with no entry is
		// left in the text.
		const FFormatArgumentValue* Found = Arguments.Find(Name);
		if (!Found)
		{
			return false;
		}
		Out = Found->ToFormattedString();
		return true;
	}));
}
