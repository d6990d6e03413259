#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

class FArchive;

/** Text forms of a GUID. */
enum class EGuidFormats
{
	/** 32 upper-case hex digits: 00000000000000000000000000000000 */
	Digits,
	/** 32 lower-case hex digits. */
	DigitsLower,
	/** 00000000-0000-0000-0000-000000000000 */
	DigitsWithHyphens,
	/** 00000000-0000-0000-0000-000000000000 in lower case. */
	DigitsWithHyphensLower,
	/** {00000000-0000-0000-0000-000000000000} */
	DigitsWithHyphensInBraces,
	/** (00000000-0000-0000-0000-000000000000) */
	DigitsWithHyphensInParentheses,
	/** {0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}} */
	HexValuesInBraces,
	/** 00000000-00000000-00000000-00000000 */
	UniqueObjectGuid,
};

/**
 * 128-bit globally unique identifier as four 32-bit words. The zero GUID is the invalid one. The hyphenated
 * form reads the words as a big-endian UUID: A, then B split in two, then C split, then C's low half and D.
 */
struct CORE_API FGuid
{
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	constexpr FGuid() = default;
	constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD)
		: A(InA), B(InB), C(InC), D(InD) {}

	/** Parses any form Parse accepts; text that does not parse gives the zero GUID. */
	explicit FGuid(const FString& InGuidString);

	/** A random version-4 GUID; safe to call from any thread. */
	static FGuid NewGuid();

	/** Reads Digits, DigitsWithHyphens, braces, parentheses, HexValuesInBraces and UniqueObjectGuid forms. */
	static bool Parse(const FString& GuidString, FGuid& OutGuid);
	static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);

	constexpr bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }

	FString ToString(EGuidFormats Format = EGuidFormats::Digits) const;

	uint32& operator[](int32 Index);
	const uint32& operator[](int32 Index) const;

	friend constexpr bool operator==(const FGuid& X, const FGuid& Y)
	{
		return X.A == Y.A && X.B == Y.B && X.C == Y.C && X.D == Y.D;
	}

	friend constexpr bool operator!=(const FGuid& X, const FGuid& Y) { return !(X == Y); }

	/** Orders by A, then B, C and D. */
	friend constexpr bool operator<(const FGuid& X, const FGuid& Y)
	{
		return X.A != Y.A ? X.A < Y.A : (X.B != Y.B ? X.B < Y.B : (X.C != Y.C ? X.C < Y.C : X.D < Y.D));
	}

	friend uint32 GetTypeHash(const FGuid& Guid)
	{
		return HashCombine(HashCombine(Guid.A, Guid.B), HashCombine(Guid.C, Guid.D));
	}

	friend CORE_API FArchive& operator<<(FArchive& Ar, FGuid& Guid);
};

CORE_API FArchive& operator<<(FArchive& Ar, FGuid& Guid);

inline FString LexToString(const FGuid& Value)
{
	return Value.ToString();
}
