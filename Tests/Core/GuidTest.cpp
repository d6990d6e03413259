/*
 * Exercises the GUID value type: a default GUID is all zeros and counts as invalid, and fresh
 * GUIDs are random version 4 values. Every listed text format both prints and parses the same four
 * words. A failed parse keeps the output untouched, comparison goes word by word, and an archive
 * carries exactly sixteen bytes.
 */
#include "CoreMinimal.h"
#include "Misc/Guid.h"
#include "Containers/Set.h"

#include <gtest/gtest.h>

TEST(Guid, DefaultIsZeroAndInvalid)
{
	const FGuid Guid;
	EXPECT_FALSE(Guid.IsValid());
	EXPECT_EQ(Guid, FGuid(0, 0, 0, 0));
	// A single nonzero word is enough for a GUID to be valid.
	EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());
	FGuid Other(1, 2, 3, 4);
	Other.Invalidate();
	EXPECT_FALSE(Other.IsValid());
}

TEST(Guid, NewGuidIsUniqueVersionFour)
{
	TSet<FGuid> Seen;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const FGuid Guid = FGuid::NewGuid();
		ASSERT_TRUE(Guid.IsValid());
		// Bits 12 to 15 of the second word hold the version nibble, and the top two bits of the
		// third word hold the variant, binary 10, as for random UUIDs.
		EXPECT_EQ((Guid.B >> 12) & 0xF, 4u);
		EXPECT_EQ(Guid.C >> 30, 2u);
		// Checking before adding catches any repeat among the 1000 draws.
		EXPECT_FALSE(Seen.Contains(Guid));
		Seen.Add(Guid);
	}
}

TEST(Guid, TextFormsAndParsing)
{
	const FGuid Guid(0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u);
	struct FCase
	{
		EGuidFormats Format;
		const TCHAR* Text;
	};
	const FCase Cases[] = {
		{EGuidFormats::Digits, TEXT("0123456789ABCDEFFEDCBA9876543210")},
		{EGuidFormats::DigitsLower, TEXT("0123456789abcdeffedcba9876543210")},
		{EGuidFormats::DigitsWithHyphens, TEXT("01234567-89AB-CDEF-FEDC-BA9876543210")},
		{EGuidFormats::DigitsWithHyphensInBraces, TEXT("{01234567-89AB-CDEF-FEDC-BA9876543210}")},
		{EGuidFormats::DigitsWithHyphensInParentheses, TEXT("(01234567-89AB-CDEF-FEDC-BA9876543210)")},
		{EGuidFormats::UniqueObjectGuid, TEXT("01234567-89ABCDEF-FEDCBA98-76543210")},
		{EGuidFormats::HexValuesInBraces, TEXT("{0x01234567,0x89AB,0xCDEF,{0xFE,0xDC,0xBA,0x98,0x76,0x54,0x32,0x10}}")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.Text)));
		EXPECT_EQ(Guid.ToString(Case.Format), FString(Case.Text));
		FGuid Parsed;
		ASSERT_TRUE(FGuid::Parse(FString(Case.Text), Parsed));
		EXPECT_EQ(Parsed, Guid);
	}
	// Without an argument ToString uses the plain 32-digit uppercase form.
	EXPECT_EQ(Guid.ToString(), FString(TEXT("0123456789ABCDEFFEDCBA9876543210")));
}

TEST(Guid, ParseRefusesMalformedTextAndLeavesTheOutputAlone)
{
	const TCHAR* Bad[] = {
		TEXT(""),
		TEXT("0123456789ABCDEFFEDCBA987654321"),
		TEXT("0123456789ABCDEFFEDCBA987654321G"),
		TEXT("01234567-89AB-CDEF-FEDC_BA9876543210"),
		TEXT("{01234567-89AB-CDEF-FEDC-BA9876543210)"),
	};
	for (const TCHAR* Text : Bad)
	{
		SCOPED_TRACE(ToUTF8(FString(Text)));
		FGuid Out(9, 9, 9, 9);
		EXPECT_FALSE(FGuid::Parse(FString(Text), Out));
		// Parse must not write a partial result on failure, so the nonzero sentinel has to
		// survive.
		EXPECT_EQ(Out, FGuid(9, 9, 9, 9));
	}
}

TEST(Guid, OrdersByWordsInTurn)
{
	EXPECT_LT(FGuid(1, 9, 9, 9), FGuid(2, 0, 0, 0));
	EXPECT_LT(FGuid(1, 1, 1, 1), FGuid(1, 1, 1, 2));
	EXPECT_FALSE(FGuid(1, 1, 1, 1) < FGuid(1, 1, 1, 1));
	EXPECT_NE(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(4, 3, 2, 1)));
}

TEST(Guid, SerializesAllFourWords)
{
	FGuid Original(0xDEADBEEFu, 1u, 2u, 3u);
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Writer << Original;
	// Four 32-bit words and nothing more, so no header or length prefix is written.
	EXPECT_EQ(Bytes.Num(), 16);
	FGuid Loaded;
	FMemoryReader Reader(Bytes);
	Reader << Loaded;
	EXPECT_EQ(Loaded, Original);
}
