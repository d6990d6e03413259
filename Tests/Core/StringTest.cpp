/*
 * Checks behaviour of FString and FName that other code relies on: equality and hashing that
 * ignore case by default, with case-sensitive comparison on request. It also covers printf-style
 * formatting, slicing and searching, joining paths with '/', and UTF-8 round trips. Results are
 * mostly checked with case-sensitive Equals, so a case-insensitive == cannot hide a wrongly cased
 * result.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

TEST(FString, ComparesAndHashesIgnoringCase)
{
	const FString Lower(TEXT("skin_sg"));
	const FString Upper(TEXT("SKIN_SG"));
	EXPECT_TRUE(Lower == Upper);
	EXPECT_EQ(GetTypeHash(Lower), GetTypeHash(Upper));
	EXPECT_FALSE(Lower.Equals(Upper, ESearchCase::CaseSensitive));
	EXPECT_TRUE(Lower.Equals(Upper, ESearchCase::IgnoreCase));

	// Because both hashing and equality ignore case, the second Add finds the first key and
	// replaces its value, leaving one entry that holds 1.
	TMap<FString, int32> Slots;
	Slots.Add(TEXT("Skin_SG"), 0);
	Slots.Add(TEXT("SKIN_sg"), 1);
	EXPECT_EQ(Slots.Num(), 1);
	EXPECT_EQ(Slots.FindRef(TEXT("skin_sg")), 1);
}

TEST(FString, PrintfFormatsEachConversion)
{
	struct FCase
	{
		const char* Name;
		FString Actual;
		const TCHAR* Expected;
	};
	const FString Wide(TEXT("wide"));
	// %s takes a TCHAR string and %hs a narrow one. A width pads on the left unless '-' is given,
	// and %03d pads with zeros.
	const FCase Cases[] = {
		{"wide string", FString::Printf(TEXT("[%s]"), *Wide), TEXT("[wide]")},
		{"narrow string", FString::Printf(TEXT("[%hs]"), "narrow"), TEXT("[narrow]")},
		{"int32", FString::Printf(TEXT("%d/%d"), -7, 2147483647), TEXT("-7/2147483647")},
		{"int64", FString::Printf(TEXT("%lld"), int64(-9000000000)), TEXT("-9000000000")},
		{"unsigned", FString::Printf(TEXT("%u %x"), 4294967295u, 255u), TEXT("4294967295 ff")},
		{"float", FString::Printf(TEXT("%f %.2f"), 1.5, 2.0f), TEXT("1.500000 2.00")},
		{"padding", FString::Printf(TEXT("[%5s][%-5s][%03d]"), TEXT("ab"), TEXT("cd"), 7), TEXT("[   ab][cd   ][007]")},
		{"percent", FString::Printf(TEXT("100%%")), TEXT("100%")},
		{"non-ASCII", FString::Printf(TEXT("%hs"), "\xC3\xA9t\xC3\xA9"), TEXT("\u00E9t\u00E9")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_TRUE(Case.Actual.Equals(Case.Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Case.Actual);
	}
}

TEST(FString, PiecesAndSearches)
{
	const FString Path(TEXT("/Game/Demo/Cage.Cage"));
	int32 Dot = INDEX_NONE;
	ASSERT_TRUE(Path.FindLastChar(TEXT('.'), Dot));
	EXPECT_EQ(Path.Left(Dot), FString(TEXT("/Game/Demo/Cage")));
	EXPECT_EQ(Path.RightChop(Dot + 1), FString(TEXT("Cage")));
	// Find ignores case by default, and "Demo" starts at index 6, just after "/Game/". Mid
	// starting past the end gives an empty string.
	EXPECT_EQ(Path.Find(TEXT("demo")), 6);
	EXPECT_EQ(Path.Find(TEXT("demo"), ESearchCase::CaseSensitive), INDEX_NONE);
	EXPECT_TRUE(Path.StartsWith(TEXT("/game")));
	EXPECT_EQ(Path.Mid(1, 4), FString(TEXT("Game")));
	EXPECT_EQ(Path.Mid(100, 4), FString());

	TArray<FString> Parts;
	// With empty parts culled, "a::b:c" gives a, b and c. Without culling, the empty piece between
	// the two colons is kept, which makes 4.
	EXPECT_EQ(FString(TEXT("a::b:c")).ParseIntoArray(Parts, TEXT(":"), true), 3);
	EXPECT_EQ(FString(TEXT("a::b:c")).ParseIntoArray(Parts, TEXT(":"), false), 4);

	FString Replaced(TEXT("ns1:ns2:Skin"));
	// ReplaceInline also ignores case by default, so "NS" matches both "ns" and the count is 2.
	EXPECT_EQ(Replaced.ReplaceInline(TEXT("NS"), TEXT("x")), 2);
	EXPECT_TRUE(Replaced.Equals(TEXT("x1:x2:Skin"), ESearchCase::CaseSensitive));
}

TEST(FString, PathAppendKeepsOneSlash)
{
	// The / operator joins with exactly one slash whether or not either side already has one, and
	// it adds none when the left side is empty.
	EXPECT_TRUE((FString(TEXT("a/")) / TEXT("/b")).Equals(TEXT("a/b"), ESearchCase::CaseSensitive));
	EXPECT_TRUE((FString(TEXT("a")) / TEXT("b")).Equals(TEXT("a/b"), ESearchCase::CaseSensitive));
	EXPECT_TRUE((FString() / TEXT("b")).Equals(TEXT("b"), ESearchCase::CaseSensitive));
}

TEST(FString, ConvertsUTF8BothWays)
{
	// The expected length of 9 is 5 for "Skin ", one for the three-byte sequence, one for the
	// space and two for the four-byte sequence.
	const char* Source = "Skin \xE2\x9C\x93 \xF0\x9F\x98\x80";
	const FString Wide(UTF8_TO_TCHAR(Source));
	EXPECT_EQ(Wide.Len(), 9); // the emoji is a surrogate pair
	EXPECT_STREQ(TCHAR_TO_UTF8(*Wide), Source);
	// A lone byte that is not valid UTF-8 is not dropped; it comes back as the three-byte sequence
	// expected here.
	EXPECT_STREQ(TCHAR_TO_UTF8(*FString(UTF8_TO_TCHAR("\xFF"))), "\xEF\xBF\xBD");
}

TEST(FName, IgnoresCaseAndKeepsSpelling)
{
	const FName First(TEXT("Skin_SG"));
	const FName Second(TEXT("SKIN_SG"));
	EXPECT_EQ(First, Second);
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Second));
	// Names that compare equal still each keep the spelling they were built from.
	EXPECT_TRUE(First.ToString().Equals(TEXT("Skin_SG"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Second.ToString().Equals(TEXT("SKIN_SG"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(FName().IsNone());
	// Any casing of none is the None name. FNAME_Find looks a name up without adding it, so a name
	// that was never added gives None.
	EXPECT_TRUE(FName(TEXT("none")).IsNone());
	EXPECT_EQ(FName().ToString(), FString(TEXT("None")));
	EXPECT_TRUE(FName(TEXT("NeverAddedName"), FNAME_Find).IsNone());
}
