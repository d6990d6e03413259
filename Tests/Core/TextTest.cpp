/*
 * Checks localized text and date formatting. It covers the namespace and key that LOCTEXT records,
 * how Format fills ordered and named arguments, how AsMemory picks a binary or SI unit, and how
 * FDateTime::ToString fills its format fields.
 */
#include "CoreMinimal.h"
#include "Misc/DateTime.h"

#include <gtest/gtest.h>

// LOCTEXT takes its namespace from this macro, and CarriesNamespaceAndKey compares against this
// exact string.
#define LOCTEXT_NAMESPACE "Corvane.CookDialog"

TEST(FText, CarriesNamespaceAndKey)
{
	const FText Label = LOCTEXT("CookButton", "Cook");
	EXPECT_EQ(FTextInspector::GetNamespace(Label), FString(TEXT("Corvane.CookDialog")));
	EXPECT_EQ(FTextInspector::GetKey(Label), FString(TEXT("CookButton")));
	EXPECT_EQ(Label.ToString(), FString(TEXT("Cook")));
	// Text built with FromString, unlike LOCTEXT text, is not gathered for localization.
	EXPECT_FALSE(FText::FromString(TEXT("x")).ShouldGatherForLocalization());
}

TEST(FText, FormatsOrderedAndNamedArguments)
{
	// The number 1234567 is written with digit grouping as 1,234,567, while 3 needs none.
	const FText Ordered = FText::Format(LOCTEXT("Tris", "{0} triangles at level {1}"), 1234567, 3);
	EXPECT_EQ(Ordered.ToString(), FString(TEXT("1,234,567 triangles at level 3")));

	FFormatNamedArguments Args;
	Args.Add(TEXT("Name"), FText::FromString(TEXT("Cage")));
	// The backtick makes the next brace literal, so {escaped} is printed as written, and {Missing}
	// has no argument and is kept as it stands.
	const FText Named = FText::Format(LOCTEXT("Named", "{Name} `{escaped} {Missing}"), Args);
	EXPECT_EQ(Named.ToString(), FString(TEXT("Cage {escaped} {Missing}")));
	EXPECT_EQ(FText::AsNumber(2.5).ToString(), FString(TEXT("2.5")));
}

TEST(FText, AsMemoryWritesBytesInTheLargestUnitBelowTheNext)
{
	EXPECT_EQ(FText::AsMemory(0).ToString(), FString(TEXT("0 B")));
	EXPECT_EQ(FText::AsMemory(1023).ToString(), FString(TEXT("1,023 B")));
	EXPECT_EQ(FText::AsMemory(1024).ToString(), FString(TEXT("1 KiB")));
	// 1536 / 1024 = 1.5, so the result is 1.5 KiB.
	EXPECT_EQ(FText::AsMemory(1536).ToString(), FString(TEXT("1.5 KiB")));
	// Exactly one MiB stays in KiB: the unit only grows once the count passes 1024 of it.
	EXPECT_EQ(FText::AsMemory(1048576).ToString(), FString(TEXT("1,024 KiB")));
	// 3 * 1048576 + 524288 = 3670016 bytes, which is 3.5 MiB.
	EXPECT_EQ(FText::AsMemory(3ull * 1048576 + 524288).ToString(), FString(TEXT("3.5 MiB")));
	EXPECT_EQ(FText::AsMemory(5ull * 1073741824).ToString(), FString(TEXT("5 GiB")));
	// SI units divide by 1000: 1536 / 1000 = 1.536, written as 1.5 kB.
	EXPECT_EQ(FText::AsMemory(1536, EMemoryUnitStandard::SI).ToString(), FString(TEXT("1.5 kB")));
}

TEST(FDateTime, ToStringWritesTheFormatFields)
{
	const FDateTime Time(2024, 3, 9, 7, 5, 4);
	EXPECT_EQ(Time.ToString(TEXT("%Y-%m-%d %H:%M:%S")), FString(TEXT("2024-03-09 07:05:04")));
	// A doubled percent sign writes one literal percent.
	EXPECT_EQ(Time.ToString(TEXT("100%% at %H")), FString(TEXT("100% at 07")));
	// With no format, the fields are joined by dots with a dash between the date and the time.
	EXPECT_EQ(Time.ToString(), FString(TEXT("2024.03.09-07.05.04")));
}

#undef LOCTEXT_NAMESPACE
