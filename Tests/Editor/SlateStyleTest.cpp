/*
 * Tests a Slate style set and the global style registry. A helper builds a style with two image
 * brushes under a content root. The tests check the order of brush keys, resolved paths and brush
 * properties, the fallbacks for missing keys, and that FSlateIcon finds a brush only while its
 * style is registered.
 */
#include "Brushes/SlateImageBrush.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Textures/SlateIcon.h"

#include <gtest/gtest.h>

namespace
{
	// Shared by the style set and the icons, which find the style in the registry by this name.
	const FName TestStyleName(TEXT("SlateStyleTestStyle"));

	TSharedRef<FSlateStyleSet> MakeTestStyle()
	{
		TSharedRef<FSlateStyleSet> Style = MakeShared<FSlateStyleSet>(TestStyleName);
		Style->SetContentRoot(TEXT("/plugins/Thing/Resources"));
		// RootToContentDir joins the content root, the name and the extension, so Icon_2 becomes
		// /plugins/Thing/Resources/Icon_2.png, as checked below.
		Style->Set(TEXT("Icon.Small"), new FSlateImageBrush(Style->RootToContentDir(TEXT("Icon"), TEXT(".png")), FVector2D(16.0, 16.0)));
		Style->Set(TEXT("Icon.Large"),
			new FSlateImageBrush(Style->RootToContentDir(TEXT("Icon_2"), TEXT(".png")), FVector2D(40.0, 40.0), FLinearColor(2.0f, 2.0f, 2.0f, 1.0f)));
		return Style;
	}
} // namespace

TEST(SlateStyleSet, ImageBrushesResolveAgainstTheContentRootInTheOrderAdded)
{
	const TSharedRef<FSlateStyleSet> Style = MakeTestStyle();
	// Keys come back in the order they were set, Small before Large.
	ASSERT_EQ(Style->GetBrushKeys().Num(), 2);
	EXPECT_EQ(Style->GetBrushKeys()[0], FName(TEXT("Icon.Small")));
	EXPECT_EQ(Style->GetBrushKeys()[1], FName(TEXT("Icon.Large")));

	const FSlateBrush* Large = Style->GetOptionalBrush(TEXT("Icon.Large"));
	ASSERT_NE(Large, nullptr);
	EXPECT_EQ(Large->GetResourceName().ToString(), FString(TEXT("/plugins/Thing/Resources/Icon_2.png")));
	EXPECT_EQ(Large->GetImageSize(), FVector2D(40.0, 40.0));
	EXPECT_EQ(Large->TintColor, FLinearColor(2.0f, 2.0f, 2.0f, 1.0f));
	// Draw type, tiling and image type were never passed, so these are the image brush's defaults.
	EXPECT_EQ(Large->DrawAs, ESlateBrushDrawType::Image);
	EXPECT_EQ(Large->Tiling, ESlateBrushTileType::NoTile);
	EXPECT_EQ(Large->ImageType, ESlateBrushImageType::FullColor);
}

TEST(SlateStyleSet, MissingKeyGivesTheDefaultOrTheCallersBrush)
{
	const TSharedRef<FSlateStyleSet> Style = MakeTestStyle();
	// GetOptionalBrush gives null for an unknown key, while GetBrush gives a default brush with no
	// resource name.
	EXPECT_EQ(Style->GetOptionalBrush(TEXT("Nope")), nullptr);
	const FSlateBrush* Default = Style->GetBrush(TEXT("Nope"));
	ASSERT_NE(Default, nullptr);
	EXPECT_TRUE(Default->GetResourceName().IsNone());
	EXPECT_NE(Style->GetBrush(TEXT("Icon.Small")), Default);
}

TEST(SlateStyleRegistry, IconsResolveOnlyWhileTheirStyleIsRegistered)
{
	const TSharedRef<FSlateStyleSet> Style = MakeTestStyle();
	const FSlateIcon Icon(TestStyleName, TEXT("Icon.Small"));
	EXPECT_TRUE(Icon.IsSet());
	// An icon only names its style; before registration nothing resolves, so GetIcon is null
	// although IsSet is true.
	EXPECT_EQ(Icon.GetIcon(), nullptr);

	FSlateStyleRegistry::RegisterSlateStyle(*Style);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TestStyleName), &Style.Get());
	EXPECT_EQ(Icon.GetIcon(), Style->GetOptionalBrush(TEXT("Icon.Small")));
	EXPECT_EQ(FSlateIcon(TestStyleName, TEXT("Missing")).GetIcon(), nullptr);

	FSlateStyleRegistry::UnRegisterSlateStyle(*Style);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TestStyleName), nullptr);
	EXPECT_EQ(Icon.GetIcon(), nullptr);
	// Unregistering by name returns false once the style is already gone.
	EXPECT_FALSE(FSlateStyleRegistry::UnRegisterSlateStyle(TestStyleName));
}
