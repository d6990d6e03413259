// Text import of every property type: the engine's text form, as ExportTextItem_Direct writes it.
#include "Misc/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	void ReportError(FOutputDevice* ErrorText, const FString& Message)
	{
		// A null device makes imports fail silently, and only the null return then signals the
		// failure.
		if (ErrorText)
		{
			ErrorText->Log(ELogVerbosity::Warning, Message);
		}
	}

	bool IsSpace(TCHAR Char)
	{
		// Only these four ASCII characters are skipped as spaces. Any other whitespace stops a
		// number or word like an ordinary character.
		return Char == TEXT(' ') || Char == TEXT('\t') || Char == TEXT('\r') || Char == TEXT('\n');
	}

	bool IsDigit(TCHAR Char)
	{
		return Char >= TEXT('0') && Char <= TEXT('9');
	}

	bool IsHexDigit(TCHAR Char)
	{
		return IsDigit(Char) || (Char >= TEXT('a') && Char <= TEXT('f')) || (Char >= TEXT('A') && Char <= TEXT('F'));
	}

	bool IsWordChar(TCHAR Char)
	{
		// ASCII letters, digits and underscore: the characters of a struct member name or a
		// boolean word.
		return IsDigit(Char) || (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z')) || Char == TEXT('_');
	}

	bool IsDelimited(int32 PortFlags)
	{
		// Set for values inside a struct or array list, where ',' and ')' belong to the enclosing
		// list.
		return (PortFlags & PPF_Delimited) != 0;
	}

	/** Where an unquoted value ends: at a ',' or ')' when delimited, else at the end of the text. */
	bool IsValueEnd(TCHAR Char, int32 PortFlags)
	{
		// Without the flag only the terminating NUL ends a value, so "a,b" is one unquoted value.
		return Char == TEXT('\0') || (IsDelimited(PortFlags) && (Char == TEXT(',') || Char == TEXT(')')));
	}

	const TCHAR* SkipSpaces(const TCHAR* Buffer)
	{
		while (IsSpace(*Buffer))
		{
			++Buffer;
		}
		return Buffer;
	}

	/** The rest of the value as the user wrote it, for messages. */
	FString ValueForMessage(const TCHAR* Buffer, int32 PortFlags)
	{
		const TCHAR* End = Buffer;
		while (!IsValueEnd(*End, PortFlags))
		{
			++End;
		}
		// Both ends are trimmed. For example, delimited text " 2x ,Y" gives "2x".
		return FString(static_cast<int32>(End - Buffer), Buffer).TrimStartAndEnd();
	}

	/** Reads an unquoted value up to its end, trailing spaces left out. */
	const TCHAR* ReadUnquoted(const TCHAR* Buffer, int32 PortFlags, FString& OutValue)
	{
		// Leading spaces are the caller's to skip, and only trailing ones are trimmed.
		const TCHAR* End = Buffer;
		while (!IsValueEnd(*End, PortFlags))
		{
			++End;
		}
		OutValue = FString(static_cast<int32>(End - Buffer), Buffer).TrimEnd();
		// Returns the delimiter or NUL itself, not past it, so a list reader still sees the ',' or
		// ')'.
		return End;
	}

	TCHAR Unescape(TCHAR Escaped)
	{
		switch (Escaped)
		{
		case TEXT('n'): return TEXT('\n');
		case TEXT('t'): return TEXT('\t');
		case TEXT('r'): return TEXT('\r');
		default: return Escaped;
		}
	}

	/** Reads a string in double quotes with \" \\ \n \t \r escapes; Buffer is at the opening quote. */
	const TCHAR* ReadQuoted(const TCHAR* Buffer, FString& OutValue, FOutputDevice* ErrorText)
	{
		const TCHAR* Start = Buffer;
		OutValue.Empty();
		// Steps past the opening quote.
		++Buffer;
		while (*Buffer != TEXT('"'))
		{
			if (*Buffer == TEXT('\0'))
			{
				// The message shows everything from the opening quote to the end of the buffer.
				ReportError(ErrorText, FString::Printf(TEXT("%s has no closing quote"), Start));
				return nullptr;
			}
			const TCHAR Char = *Buffer++;
			// A backslash just before NUL is kept literally, and the next pass then reports the
			// missing quote. For example, "a\"b" reads as a"b.
			OutValue.AppendChar(Char == TEXT('\\') && *Buffer != TEXT('\0') ? Unescape(*Buffer++) : Char);
		}
		// Returns just past the closing quote.
		return Buffer + 1;
	}

	/** A string value: quoted or up to its end when delimited, the whole text otherwise. */
	const TCHAR* ReadStringValue(const TCHAR* Buffer, int32 PortFlags, FString& OutValue, FOutputDevice* ErrorText)
	{
		if (!IsDelimited(PortFlags))
		{
			// An undelimited string takes the entire rest of the buffer verbatim, quotes, spaces
			// and commas included.
			OutValue = FString(Buffer);
			return Buffer + OutValue.Len();
		}
		if (*Buffer == TEXT('"'))
		{
			return ReadQuoted(Buffer, OutValue, ErrorText);
		}
		return ReadUnquoted(Buffer, PortFlags, OutValue);
	}

	/** Copies the ASCII characters of a number for the C library's parsers. */
	std::string ToAscii(const TCHAR* Begin, const TCHAR* End)
	{
		std::string Result;
		for (const TCHAR* Char = Begin; Char < End; ++Char)
		{
			// Each TCHAR is narrowed to a char. The only caller passes a range its scanner has
			// limited to signs, digits, '.' and 'e'.
			Result.push_back(static_cast<char>(*Char));
		}
		return Result;
	}

	/** Reads sign and digits (decimal, or hex after 0x) of a whole number. Null when there are none. */
	const TCHAR* ReadWholeNumber(const TCHAR* Buffer, bool& bOutNegative, uint64& OutMagnitude, bool& bOutOverflow)
	{
		// The sign is recorded even for "-0", which both integer importers accept as zero.
		bOutNegative = *Buffer == TEXT('-');
		if (*Buffer == TEXT('-') || *Buffer == TEXT('+'))
		{
			++Buffer;
		}
		uint64 Base = 10;
		// "0x" is a hex prefix only when a hex digit follows. Bare "0x" reads as decimal 0, then
		// the 'x' fails IsNumberEnd.
		if (Buffer[0] == TEXT('0') && (Buffer[1] == TEXT('x') || Buffer[1] == TEXT('X')) && IsHexDigit(Buffer[2]))
		{
			Base = 16;
			Buffer += 2;
		}
		const TCHAR* DigitsStart = Buffer;
		OutMagnitude = 0;
		bOutOverflow = false;
		while (Base == 16 ? IsHexDigit(*Buffer) : IsDigit(*Buffer))
		{
			const TCHAR Char = *Buffer++;
			// OR-ing 0x20 folds 'A'-'F' onto 'a'-'f', so 'C' gives 12.
			const uint64 Digit = IsDigit(Char) ? uint64(Char - TEXT('0')) : uint64((Char | 0x20) - TEXT('a') + 10);
			// This flags Magnitude*Base+Digit passing 2^64-1. For example, "18446744073709551616"
			// has Magnitude 1844674407370955161 at its last digit, above the limit
			// 1844674407370955160. Once set, the flag stays set while the magnitude keeps
			// wrapping.
			if (OutMagnitude > (~uint64(0) - Digit) / Base)
			{
				bOutOverflow = true;
			}
			OutMagnitude = OutMagnitude * Base + Digit;
		}
		// Null when no digit follows the sign or prefix, as for "", "-" or "+x".
		return Buffer == DigitsStart ? nullptr : Buffer;
	}

	/** Whether a number ended where a value may end (a space, or the value's end), not inside a word like "2x" or "2.5". */
	bool IsNumberEnd(const TCHAR* End, int32 PortFlags)
	{
		// Trailing text rejects the number: "2.5" read as an integer stops at '.', and "12abc"
		// stops at 'a'.
		return IsValueEnd(*End, PortFlags) || IsSpace(*End);
	}

	/** Splits "Class'Path'" into its two parts; false for a bare path. */
	bool SplitClassAndPath(const FString& Text, FString& OutClassName, FString& OutPath)
	{
		int32 Quote = INDEX_NONE;
		// Needs a trailing quote, plus a first quote that is neither the first nor the last
		// character. So "'abc'" and "Foo'" count as bare paths.
		if (!Text.EndsWith(TEXT("'")) || !Text.FindChar(TEXT('\''), Quote) || Quote == 0 || Quote == Text.Len() - 1)
		{
			return false;
		}
		OutClassName = Text.Left(Quote);
		// The path runs from after the first quote up to, but not including, the last. In
		// "SM'/G.A'" (Len 8, Quote 2), Mid(3, 4) gives "/G.A".
		OutPath = Text.Mid(Quote + 1, Text.Len() - Quote - 2);
		return true;
	}

	bool IsOrDerivesFromClassNamed(const UClass* Class, const FString& Name)
	{
		// Compares short class names up the super class chain, so naming a parent class also
		// matches.
		for (const UClass* Current = Class; Current; Current = Current->GetSuperClass())
		{
			if (Current->GetName() == Name)
			{
				return true;
			}
		}
		return false;
	}

	/** The object at Path: in memory, or loaded from the saved package that holds it. */
	UObject* FindOrLoadObject(const FString& Path)
	{
		// Memory is searched first, with no outer restriction.
		if (UObject* Found = StaticFindObject(nullptr, nullptr, *Path))
		{
			return Found;
		}
		// A load is attempted only for a well-formed path whose package exists on disk. Anything
		// else yields null with no load attempt.
		if (!FPackageName::IsValidObjectPath(Path) || !FPackageName::DoesPackageExist(FPackageName::ObjectPathToPackageName(Path)))
		{
			return nullptr;
		}
		return StaticLoadObject(nullptr, nullptr, *Path);
	}

	/** Reads "(" then items separated by ',' up to ")"; ReadItem reads one item and returns past it, or null. */
	template <typename ReadItemType>
	const TCHAR* ImportParenthesisedList(const TCHAR* Buffer, const FString& TypeName, int32 PortFlags, FOutputDevice* ErrorText, ReadItemType&& ReadItem)
	{
		const TCHAR* Start = Buffer;
		// Spaces are allowed before the '('.
		Buffer = SkipSpaces(Buffer);
		if (*Buffer != TEXT('('))
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a %s: it must be written in parentheses"), *ValueForMessage(Start, PortFlags), *TypeName));
			return nullptr;
		}
		Buffer = SkipSpaces(Buffer + 1);
		// "()" is an empty list, and ReadItem is never called.
		if (*Buffer == TEXT(')'))
		{
			return Buffer + 1;
		}
		while (true)
		{
			// Spaces before each item are skipped, and ReadItem reports its own errors.
			Buffer = ReadItem(SkipSpaces(Buffer));
			if (!Buffer)
			{
				return nullptr;
			}
			Buffer = SkipSpaces(Buffer);
			if (*Buffer == TEXT(')'))
			{
				return Buffer + 1;
			}
			if (*Buffer == TEXT('\0'))
			{
				ReportError(ErrorText, FString::Printf(TEXT("%s: missing ')'"), *TypeName));
				return nullptr;
			}
			if (*Buffer != TEXT(','))
			{
				// The message quotes the rest of the buffer from the unexpected character.
				ReportError(ErrorText, FString::Printf(TEXT("%s: expected ',' or ')' at '%s'"), *TypeName, Buffer));
				return nullptr;
			}
			// After a trailing comma, as in "(1,)", ReadItem is handed the ')'. Whether that fails
			// depends on the item reader.
			++Buffer;
		}
	}
}

namespace UE::CoreUObject::Private
{
	const TCHAR* ImportSignedText(const TCHAR* Buffer, int64 Min, int64 Max, const TCHAR* TypeName, int32 PortFlags, int64& OutValue, FOutputDevice* ErrorText)
	{
		bool bNegative = false;
		bool bOverflow = false;
		uint64 Magnitude = 0;
		const TCHAR* End = ReadWholeNumber(Buffer, bNegative, Magnitude, bOverflow);
		// Hex is accepted, but text after the digits must be a space or the value's end, so "1.5"
		// and "7px" are rejected.
		if (!End || !IsNumberEnd(End, PortFlags))
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a whole number"), *ValueForMessage(Buffer, PortFlags)));
			return nullptr;
		}
		// Magnitudes are compared before negation, so that the most negative value of each type fits.
		const uint64 Limit = bNegative ? uint64(-(Min + 1)) + 1 : uint64(Max);
		// For int8 (Min -128, Max 127), Limit is 128 for negatives and 127 otherwise, so "-128"
		// passes and "128" fails. Computing it as -(Min+1)+1 never negates Min itself.
		if (bOverflow || Magnitude > Limit)
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is out of range for %s"), *ValueForMessage(Buffer, PortFlags), TypeName));
			return nullptr;
		}
		// Negating Magnitude-1 and then subtracting 1 reaches INT64_MIN for a magnitude of 2^63
		// without overflowing int64.
		OutValue = bNegative ? (Magnitude == 0 ? 0 : -int64(Magnitude - 1) - 1) : int64(Magnitude);
		return End;
	}

	const TCHAR* ImportUnsignedText(const TCHAR* Buffer, uint64 Max, const TCHAR* TypeName, int32 PortFlags, uint64& OutValue, FOutputDevice* ErrorText)
	{
		bool bNegative = false;
		bool bOverflow = false;
		uint64 Magnitude = 0;
		const TCHAR* End = ReadWholeNumber(Buffer, bNegative, Magnitude, bOverflow);
		if (!End || !IsNumberEnd(End, PortFlags))
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a whole number"), *ValueForMessage(Buffer, PortFlags)));
			return nullptr;
		}
		// Any minus sign with a nonzero magnitude fails, so "-0" is 0 but "-1" is out of range.
		// "0xFF" fits a Max of 255.
		if (bOverflow || Magnitude > Max || (bNegative && Magnitude != 0))
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is out of range for %s"), *ValueForMessage(Buffer, PortFlags), TypeName));
			return nullptr;
		}
		OutValue = Magnitude;
		return End;
	}

	const TCHAR* ImportRealText(const TCHAR* Buffer, double Max, const TCHAR* TypeName, int32 PortFlags, double& OutValue, FOutputDevice* ErrorText)
	{
		// sign, digits, an optional fraction, an optional exponent: the form the C library reads without locale or hex.
		const TCHAR* Cursor = Buffer;
		if (*Cursor == TEXT('-') || *Cursor == TEXT('+'))
		{
			++Cursor;
		}
		// Digits before and after the point are counted together, so ".5" and "5." are numbers but
		// "." and "-" are not.
		int32 NumDigits = 0;
		for (; IsDigit(*Cursor); ++Cursor)
		{
			++NumDigits;
		}
		if (*Cursor == TEXT('.'))
		{
			for (++Cursor; IsDigit(*Cursor); ++Cursor)
			{
				++NumDigits;
			}
		}
		// The exponent is taken only when a digit follows, so "1e" leaves Cursor on 'e' and fails
		// IsNumberEnd. Words such as "inf" and "nan" have no digits and never reach strtod.
		if (NumDigits > 0 && (*Cursor == TEXT('e') || *Cursor == TEXT('E')))
		{
			const TCHAR* Exponent = Cursor + 1;
			if (*Exponent == TEXT('-') || *Exponent == TEXT('+'))
			{
				++Exponent;
			}
			if (IsDigit(*Exponent))
			{
				for (Cursor = Exponent; IsDigit(*Cursor); ++Cursor)
				{
				}
			}
		}
		if (NumDigits == 0 || !IsNumberEnd(Cursor, PortFlags))
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a number"), *ValueForMessage(Buffer, PortFlags)));
			return nullptr;
		}
		const std::string Ascii = ToAscii(Buffer, Cursor);
		// strtod reads only the scanned characters.
		const double Value = std::strtod(Ascii.c_str(), nullptr);
		// Rejects overflow to infinity and anything above Max. For example, a Max of 3.4e38 turns
		// away 1e39.
		if (!std::isfinite(Value) || std::fabs(Value) > Max)
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is out of range for %s"), *ValueForMessage(Buffer, PortFlags), TypeName));
			return nullptr;
		}
		OutValue = Value;
		return Cursor;
	}
}

// FProperty

const TCHAR* FProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	if (!Buffer || !PropertyPtr)
	{
		// A null buffer or destination fails without any message.
		return nullptr;
	}
	return ImportText_Internal(Buffer, PropertyPtr, OwnerObject, PortFlags, ErrorText);
}

// Simple values

const TCHAR* FBoolProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* End = Buffer;
	// The word is the run of word characters, so in "1.0" it stops at '.', which then fails
	// IsNumberEnd.
	while (IsWordChar(*End))
	{
		++End;
	}
	const FString Word(static_cast<int32>(End - Buffer), Buffer);
	const bool bTrue = Word == TEXT("True") || Word == TEXT("Yes") || Word == TEXT("1");
	const bool bFalse = Word == TEXT("False") || Word == TEXT("No") || Word == TEXT("0");
	if ((!bTrue && !bFalse) || !IsNumberEnd(End, PortFlags))
	{
		ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a boolean (True or False)"), *ValueForMessage(Buffer, PortFlags)));
		return nullptr;
	}
	SetPropertyValue(PropertyPtr, bTrue);
	return End;
}

const TCHAR* FStrProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FString Value;
	const TCHAR* End = ReadStringValue(Buffer, PortFlags, Value, ErrorText);
	if (End)
	{
		// The destination is written only when the read succeeded.
		SetPropertyValue(PropertyPtr, Value);
	}
	return End;
}

const TCHAR* FNameProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FString Value;
	const TCHAR* End = ReadStringValue(Buffer, PortFlags, Value, ErrorText);
	if (End)
	{
		// Read exactly like a string, then converted to an FName.
		SetPropertyValue(PropertyPtr, FName(*Value));
	}
	return End;
}

const TCHAR* FTextProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FText& Text = *static_cast<FText*>(PropertyPtr);
	// INVTEXT("Source") and NSLOCTEXT("Namespace", "Key", "Source"), as the export writes them.
	const bool bInvariant = FString(Buffer).StartsWith(TEXT("INVTEXT("), ESearchCase::CaseSensitive);
	// Both prefixes are matched case-sensitively, so "invtext(" is imported as plain text.
	const bool bLocalized = FString(Buffer).StartsWith(TEXT("NSLOCTEXT("), ESearchCase::CaseSensitive);
	if (!bInvariant && !bLocalized)
	{
		FString Value;
		const TCHAR* End = ReadStringValue(Buffer, PortFlags, Value, ErrorText);
		if (End)
		{
			// Text without either macro becomes culture-invariant text from the string.
			Text = FText::FromString(Value);
		}
		return End;
	}
	TArray<FString> Parts;
	// Skipping 7 or 9 characters, the lengths of INVTEXT and NSLOCTEXT, leaves Buffer on the '('.
	const TCHAR* End = ImportParenthesisedList(Buffer + (bInvariant ? 7 : 9), FString(TEXT("text")), PortFlags, ErrorText, [&](const TCHAR* Item) -> const TCHAR* {
		if (*Item != TEXT('"'))
		{
			ReportError(ErrorText, FString::Printf(TEXT("text: expected a quoted string at '%s'"), Item));
			return nullptr;
		}
		// Each part must be a quoted string, and it is added before it is read.
		return ReadQuoted(Item, Parts.Add_GetRef(FString()), ErrorText);
	});
	if (!End)
	{
		return nullptr;
	}
	// Counted after the list is read. For example, INVTEXT("a","b") fails with "takes 1 quoted
	// strings, not 2".
	if (Parts.Num() != (bInvariant ? 1 : 3))
	{
		ReportError(ErrorText, FString::Printf(TEXT("%s takes %d quoted strings, not %d"), bInvariant ? TEXT("INVTEXT") : TEXT("NSLOCTEXT"), bInvariant ? 1 : 3, Parts.Num()));
		return nullptr;
	}
	// NSLOCTEXT's parts are namespace, key and source, in that order.
	Text = bInvariant ? FText::FromString(Parts[0]) : FText::AsLocalizable(Parts[0], Parts[1], Parts[2]);
	return End;
}

// Object references

const TCHAR* FObjectPropertyBase::ImportObjectPath(const TCHAR* Buffer, FString& OutPath, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* End = *Buffer == TEXT('"') ? ReadQuoted(Buffer, OutPath, ErrorText) : ReadUnquoted(Buffer, PortFlags, OutPath);
	// An empty path, from "" or from nothing before a ',', is an error. "None" is the way to write
	// no object.
	if (End && OutPath.IsEmpty())
	{
		ReportError(ErrorText, FString::Printf(TEXT("no object path given for %s (None for no object)"), *GetName()));
		return nullptr;
	}
	return End;
}

const TCHAR* FObjectPropertyBase::ImportObjectReference(const TCHAR* Buffer, UObject*& OutObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	OutObject = nullptr;
	FString Text;
	const TCHAR* End = ImportObjectPath(Buffer, Text, PortFlags, ErrorText);
	// "None" succeeds with a null object, and a failed path read passes its null through.
	if (!End || Text == TEXT("None"))
	{
		return End;
	}
	FString ClassName;
	FString Path = Text;
	// With no class prefix, Path stays the whole text.
	const bool bHasClassName = SplitClassAndPath(Text, ClassName, Path);
	UObject* Object = FindOrLoadObject(Path);
	if (!Object)
	{
		ReportError(ErrorText, FString::Printf(TEXT("no object '%s', in memory or in a saved package"), *Path));
		return nullptr;
	}
	UClass* Required = GetPropertyClass();
	// The object must be of the property's class and, when a class was written, of that class or a
	// subclass. The message names the written class only when that second test is the one that
	// failed.
	if (!Object->IsA(Required) || (bHasClassName && !IsOrDerivesFromClassNamed(Object->GetClass(), ClassName)))
	{
		ReportError(ErrorText, FString::Printf(TEXT("'%s' is a %s, not a %s"), *Path, *Object->GetClass()->GetName(), bHasClassName && Object->IsA(Required) ? *ClassName : *Required->GetName()));
		return nullptr;
	}
	OutObject = Object;
	return End;
}

const TCHAR* FObjectProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	UObject* Object = nullptr;
	const TCHAR* End = ImportObjectReference(Buffer, Object, PortFlags, ErrorText);
	if (End)
	{
		// Set only on success, so a failed import leaves the property unchanged.
		SetObjectPropertyValue(PropertyPtr, Object);
	}
	return End;
}

const TCHAR* FWeakObjectProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	UObject* Object = nullptr;
	const TCHAR* End = ImportObjectReference(Buffer, Object, PortFlags, ErrorText);
	if (End)
	{
		*static_cast<FWeakObjectPtr*>(PropertyPtr) = FWeakObjectPtr(Object);
	}
	return End;
}

const TCHAR* FSoftObjectProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const
{
	// A soft reference names what may not exist yet: the path is checked for form, not looked up.
	FString Text;
	const TCHAR* End = ImportObjectPath(Buffer, Text, PortFlags, ErrorText);
	if (!End)
	{
		return nullptr;
	}
	FString ClassName;
	FString Path = Text;
	// A class prefix is dropped, and only the path's form is checked.
	SplitClassAndPath(Text, ClassName, Path);
	FText Reason;
	if (Text != TEXT("None") && !FPackageName::IsValidObjectPath(Path, &Reason))
	{
		ReportError(ErrorText, FString::Printf(TEXT("'%s' is not an object path: %s"), *Path, *Reason.ToString()));
		return nullptr;
	}
	*static_cast<FSoftObjectPtr*>(PropertyPtr) = Text == TEXT("None") ? FSoftObjectPtr() : FSoftObjectPtr(FSoftObjectPath(Path));
	return End;
}

// Structs and arrays

const TCHAR* FStructProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	UScriptStruct* ScriptStruct = GetStruct();
	if (ICppStructOps* Ops = ScriptStruct->GetCppStructOps())
	{
		const TCHAR* Cursor = Buffer;
		bool bHasNativeForm = false;
		// The native importer advances Cursor itself.
		if (Ops->ImportTextItem(Cursor, PropertyPtr, bHasNativeForm))
		{
			return Cursor;
		}
		// When ImportTextItem fails without setting bHasNativeForm, the text falls through to the
		// (Member=Value, ...) form below.
		if (bHasNativeForm)
		{
			ReportError(ErrorText, FString::Printf(TEXT("'%s' is not a %s"), *ValueForMessage(Buffer, PortFlags), *ScriptStruct->GetName()));
			return nullptr;
		}
	}
	return ImportParenthesisedList(Buffer, ScriptStruct->GetName(), PortFlags, ErrorText, [&](const TCHAR* Item) -> const TCHAR* {
		const TCHAR* NameEnd = Item;
		while (IsWordChar(*NameEnd))
		{
			++NameEnd;
		}
		const FString MemberName(static_cast<int32>(NameEnd - Item), Item);
		// Spaces are allowed between the member name and '='.
		const TCHAR* Equals = SkipSpaces(NameEnd);
		if (MemberName.IsEmpty() || *Equals != TEXT('='))
		{
			ReportError(ErrorText, FString::Printf(TEXT("%s: expected Member=Value at '%s'"), *ScriptStruct->GetName(), Item));
			return nullptr;
		}
		// Members are found by name, and this code leaves members that are not named at their
		// current values.
		FProperty* Member = ScriptStruct->FindPropertyByName(FName(*MemberName));
		if (!Member)
		{
			ReportError(ErrorText, FString::Printf(TEXT("%s has no member '%s'"), *ScriptStruct->GetName(), *MemberName));
			return nullptr;
		}
		// The member is read as delimited. In "(X=1, Y=2)", X reads "1" and stops at the ','.
		return Member->ImportText_Direct(SkipSpaces(Equals + 1), Member->ContainerPtrToValuePtr<void>(PropertyPtr), OwnerObject, PortFlags | PPF_Delimited, ErrorText);
	});
}

const TCHAR* FArrayProperty::ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	// The array is emptied first. On failure it keeps the elements added so far, including the one
	// that failed.
	SetNum(PropertyPtr, 0);
	return ImportParenthesisedList(Buffer, GetCPPType(), PortFlags, ErrorText, [&](const TCHAR* Item) -> const TCHAR* {
		const int32 Index = Num(PropertyPtr);
		// The array grows by one before the import, so GetElement addresses a constructed element.
		SetNum(PropertyPtr, Index + 1);
		return Inner->ImportText_Direct(Item, GetElement(PropertyPtr, Index), OwnerObject, PortFlags | PPF_Delimited, ErrorText);
	});
}
