#include "CoreMinimal.h"

#include <gtest/gtest.h>

#define LOCTEXT_NAMESPACE "Corvane.CookDialog"

TEST(FText, CarriesNamespaceAndKey)
{
	const FText Label = LOCTEXT("CookButton", "Cook");
	EXPECT_EQ(FTextInspector::GetNamespace(Label), FString(TEXT("Corvane.CookDialog")));
	EXPECT_EQ(FTextInspector::GetKey(Label), FString(TEXT("CookButton")));
	EXPECT_EQ(Label.ToString(), FString(TEXT("Cook")));
	EXPECT_FALSE(FText::FromString(TEXT("x")).ShouldGatherForLocalization());
}

TEST(FText, FormatsOrderedAndNamedArguments)
{
	const FText Ordered = FText::Format(LOCTEXT("Tris", "{0} triangles at level {1}"), 1234567, 3);
	EXPECT_EQ(Ordered.ToString(), FString(TEXT("1,234,567 triangles at level 3")));

	FFormatNamedArguments Args;
	Args.Add(TEXT("Name"), FText::FromString(TEXT("Cage")));
	const FText Named = FText::Format(LOCTEXT("Named", "{Name} `{escaped} {Missing}"), Args);
	EXPECT_EQ(Named.ToString(), FString(TEXT("Cage {escaped} {Missing}")));
	EXPECT_EQ(FText::AsNumber(2.5).ToString(), FString(TEXT("2.5")));
}

#undef LOCTEXT_NAMESPACE
