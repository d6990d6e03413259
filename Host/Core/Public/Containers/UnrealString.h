/*
 * Defines FString as a wrapper around std::u16string that adds engine-style comparison, searching
 * and slicing, plus the path that routes FString::Printf through the compile-time format check.
 * Printf takes a TCheckedFormatString, so the literal is validated against the argument types,
 * then widens each argument into a tagged FFormatArgValue and hands the array to FormatValues. The
 * conversion classes own a converted copy of a string, and the macros expose its pointer for the
 * rest of the full expression.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/CheckedFormat.h"
#include "Misc/CString.h"

#include <string>
#include <string_view>

namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

namespace ESearchDir
{
	enum Type
	{
		FromStart,
		FromEnd,
	};
}

namespace UE::Core::Private
{
	/** One printf argument, widened to what its conversion reads. */
	struct FFormatArgValue
	{
		// Says which union member holds the value; Int32 and Int64 both use Integer.
		EFormatArgKind Kind;
		union
		{
			int64 Integer;
			double Real;
			const TCHAR* WideString;
			const ANSICHAR* AnsiString;
			const void* Pointer;
		};
	};

	template <typename T>
	FFormatArgValue MakeFormatArgValue(const T& Value)
	{
		FFormatArgValue Result;
		constexpr EFormatArgKind Kind = GetFormatArgKind<T>();
		Result.Kind = Kind;
		if constexpr (Kind == EFormatArgKind::Int32 || Kind == EFormatArgKind::Int64)
		{
			// Both integer kinds widen to int64, so one member serves every integer argument.
			Result.Integer = static_cast<int64>(Value);
		}
		else if constexpr (Kind == EFormatArgKind::Double)
		{
			Result.Real = static_cast<double>(Value);
		}
		else if constexpr (Kind == EFormatArgKind::WideString)
		{
			Result.WideString = Value;
		}
		else if constexpr (Kind == EFormatArgKind::AnsiString)
		{
			Result.AnsiString = Value;
		}
		else if constexpr (Kind == EFormatArgKind::Pointer)
		{
			Result.Pointer = static_cast<const void*>(Value);
		}
		else
		{
			// Only instantiated for unsupported types, where it stops the build with this message.
			static_assert(Kind != EFormatArgKind::Unsupported, "type cannot be formatted");
		}
		return Result;
	}
}

/**
 * The engine's string: UTF-16 characters, compared and hashed without regard to case unless
 * ESearchCase::CaseSensitive is asked for. operator* never returns null.
 */
class CORE_API FString
{
public:
	using ElementType = TCHAR;

	FString() = default;
	// A null pointer yields an empty string, so the stored text is never null.
	FString(const TCHAR* Text)
		: Data(Text ? Text : u"") {}
	FString(const ANSICHAR* Text);
	// Copies exactly Count characters, embedded nulls included, without looking for a terminator.
	FString(int32 Count, const TCHAR* Text)
		: Data(Text, static_cast<SIZE_T>(Count)) {}
	explicit FString(std::u16string_view View)
		: Data(View) {}
	explicit FString(std::u16string&& InData)
		: Data(MoveTemp(InData)) {}

	// Size and access

	const TCHAR* operator*() const { return Data.c_str(); }
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	void Empty(int32 Slack = 0);
	void Reset(int32 Slack = 0) { Empty(Slack); }
	void Reserve(int32 Slack) { Data.reserve(static_cast<SIZE_T>(Slack)); }
	// Counts the terminator: capacity 15 reports 32 bytes, capacity 0 reports 0.
	SIZE_T GetAllocatedSize() const { return Data.capacity() > 0 ? (Data.capacity() + 1) * sizeof(TCHAR) : 0; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	TCHAR& operator[](int32 Index);
	const TCHAR& operator[](int32 Index) const;
	const std::u16string& GetStdString() const { return Data; }

	// Appending

	FString& Append(const FString& Text)
	{
		Data += Text.Data;
		return *this;
	}
	FString& Append(const TCHAR* Text, int32 Count)
	{
		Data.append(Text, static_cast<SIZE_T>(Count));
		return *this;
	}
	FString& AppendChar(TCHAR Char)
	{
		Data.push_back(Char);
		return *this;
	}
	FString& AppendInt(int32 Value);
	FString& operator+=(const FString& Text) { return Append(Text); }
	FString& operator+=(const TCHAR* Text)
	{
		Data += Text;
		return *this;
	}
	FString& operator+=(TCHAR Char) { return AppendChar(Char); }
	/** Appends a path part with exactly one '/' between the two. */
	FString& PathAppend(const TCHAR* Part, int32 PartLen);
	FString& operator/=(const FString& Part) { return PathAppend(*Part, Part.Len()); }
	FString& operator/=(const TCHAR* Part);

	friend FString operator+(const FString& A, const FString& B) { return FString(A.Data + B.Data); }
	friend FString operator+(const FString& A, const TCHAR* B) { return FString(A.Data + B); }
	friend FString operator+(const TCHAR* A, const FString& B) { return FString(A + B.Data); }
	// An rvalue left side is extended in place and moved out, so after the first + a chain like A
	// + B + C reuses one buffer.
	friend FString operator+(FString&& A, const FString& B)
	{
		A.Data += B.Data;
		return MoveTemp(A);
	}
	friend FString operator+(FString&& A, const TCHAR* B)
	{
		A.Data += B;
		return MoveTemp(A);
	}
	// Copies A, then appends B through PathAppend's one-slash rule.
	friend FString operator/(const FString& A, const FString& B)
	{
		FString Result(A);
		Result /= B;
		return Result;
	}
	friend FString operator/(const FString& A, const TCHAR* B)
	{
		FString Result(A);
		Result /= B;
		return Result;
	}

	// Comparison: case-insensitive unless told otherwise, as the engine's.

	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	// Like Equals above, defaults to case-sensitive; the operators below pass IgnoreCase
	// explicitly.
	int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	// Compares against the raw pointer with FCString::Stricmp; zero means equal.
	friend bool operator==(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B) == 0; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	// Passes IgnoreCase, so sorting a TArray<FString> ranks strings that differ only in case as
	// equivalent.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	// Searching

	int32 Find(const FString& SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	// Builds a temporary FString so both overloads share one search.
	int32 Find(const TCHAR* SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(FString(SubString), SearchCase, SearchDir, StartPosition);
	}
	bool Contains(const FString& SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Find(SubString, SearchCase) != INDEX_NONE;
	}
	bool FindChar(TCHAR Char, int32& OutIndex) const;
	bool FindLastChar(TCHAR Char, int32& OutIndex) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const { return StartsWith(FString(Prefix), SearchCase); }
	bool EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const { return EndsWith(FString(Suffix), SearchCase); }
	bool IsNumeric() const { return FCString::IsNumeric(**this); }

	// Pieces

	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
	// Each Inline form builds the new string and assigns it back, costing a copy rather than
	// editing in place.
	void LeftInline(int32 Count) { *this = Left(Count); }
	void LeftChopInline(int32 Count) { *this = LeftChop(Count); }
	void RightInline(int32 Count) { *this = Right(Count); }
	void RightChopInline(int32 Count) { *this = RightChop(Count); }
	void MidInline(int32 Start, int32 Count = 0x7fffffff) { *this = Mid(Start, Count); }
	bool Split(const FString& Separator, FString* OutLeft, FString* OutRight,
		ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	int32 ParseIntoArrayWS(TArray<FString>& OutArray) const;
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty = true) const;

	// Changing

	FString ToUpper() const;
	FString ToLower() const;
	void ToUpperInline() { *this = ToUpper(); }
	void ToLowerInline() { *this = ToLower(); }
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	FString Reverse() const;

	// Making

	template <typename... ArgTypes>
	static FString Printf(TCheckedFormatString<ArgTypes...> Format, ArgTypes&&... Args)
	{
		// The trailing empty value keeps the array non-empty when there are no arguments; the
		// count passed leaves it out.
		const UE::Core::Private::FFormatArgValue Values[] = {UE::Core::Private::MakeFormatArgValue(Args)..., {}};
		return FormatValues(Format.Format, Values, sizeof...(ArgTypes));
	}

	/** Runs a format whose arguments were checked by the caller. */
	static FString FormatValues(const TCHAR* Format, const UE::Core::Private::FFormatArgValue* Values, int32 NumValues);
	static FString FromInt(int32 Value);
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);
	// Builds a one-character string from the address of the parameter.
	static FString Chr(TCHAR Char) { return FString(1, &Char); }
	static FString ChrN(int32 Count, TCHAR Char);
	static FString Join(const TArray<FString>& Items, const TCHAR* Separator);

private:
	// Holds the characters exactly as given; case is only ignored by the comparison and search
	// functions.
	std::u16string Data;
};

CORE_API uint32 GetTypeHash(const FString& String);

/** Lexical conversions the engine offers for strings. */
CORE_API FString LexToString(int32 Value);
CORE_API FString LexToString(int64 Value);
CORE_API FString LexToString(float Value);
CORE_API FString LexToString(double Value);
CORE_API FString LexToString(bool Value);
CORE_API FString LexToString(const FString& Value);
CORE_API void LexFromString(int32& OutValue, const TCHAR* Text);
CORE_API void LexFromString(float& OutValue, const TCHAR* Text);
CORE_API void LexFromString(double& OutValue, const TCHAR* Text);
CORE_API void LexFromString(FString& OutValue, const TCHAR* Text);

/** Owns the UTF-8 form of a TCHAR string for the length of a call. */
class CORE_API FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Text);
	FTCHARToUTF8(const TCHAR* Text, int32 Count);
	// Valid only while this object lives.
	const ANSICHAR* Get() const { return Converted.c_str(); }
	// Counts UTF-8 code units, not characters.
	int32 Length() const { return static_cast<int32>(Converted.size()); }

private:
	std::string Converted;
};

/** Owns the TCHAR form of a UTF-8 string for the length of a call. */
class CORE_API FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const ANSICHAR* Text);
	FUTF8ToTCHAR(const ANSICHAR* Text, int32 Count);
	const TCHAR* Get() const { return Converted.c_str(); }
	int32 Length() const { return static_cast<int32>(Converted.size()); }

private:
	std::u16string Converted;
};

// The temporary converter lives until the end of the full expression, so the pointer must not be
// kept past that statement.
#define TCHAR_TO_UTF8(Text) (FTCHARToUTF8(Text).Get())
#define UTF8_TO_TCHAR(Text) (FUTF8ToTCHAR(Text).Get())
// The ANSI macros are the same UTF-8 conversion.
#define TCHAR_TO_ANSI(Text) TCHAR_TO_UTF8(Text)
#define ANSI_TO_TCHAR(Text) UTF8_TO_TCHAR(Text)

/** Converts at OS boundaries only. */
CORE_API std::string ToUTF8(const FString& Text);
CORE_API FString FromUTF8(const std::string_view Text);
