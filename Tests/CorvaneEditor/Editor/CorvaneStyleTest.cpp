/*
 * Checks that the editor style set is registered correctly. Loading the editor module must
 * register it with exactly the brushes in ExpectedBrushes, in that order, and each brush must
 * point at a PNG in a Resources folder that decodes to a non-empty image. Initialising and
 * shutting down the style must each take effect only once against the global Slate style registry.
 * GetStyle must create and register the set on demand. Every test reads the same global registry,
 * so what one step registers is what the next assertion in that test sees.
 */
#include "CorvaneEditorModule.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/CorvaneStyle.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"

namespace
{
	// One expected brush: its registry key, the stem of its PNG file, the edge length of its
	// square image size, and the grey level used for the tint's red, green and blue channels, with
	// alpha always 1.
	struct FExpectedBrush
	{
		const TCHAR* Key;
		const TCHAR* Image;
		double Size;
		float Tint;
	};

	// The order is part of the contract, because the first test compares GetBrushKeys()[Index]
	// with entry Index. For example, the toolbar entries must be 40 by 40 with a tint of (2, 2, 2,
	// 1).
	const FExpectedBrush ExpectedBrushes[] = {
		{TEXT("ClassIcon.SubdivInfo"), TEXT("SubdivInfoIcon"), 16.0, 1.0f},
		{TEXT("ClassThumbnail.SubdivInfo"), TEXT("SubdivInfoIcon"), 64.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Skeletal"), TEXT("SubdivInfoIcon"), 16.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Static"), TEXT("SubdivInfoIcon_2"), 16.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Skeletal.Toolbar"), TEXT("SubdivInfoIcon"), 40.0, 2.0f},
		{TEXT("Corvane.CookSubdiv.Static.Toolbar"), TEXT("SubdivInfoIcon_2"), 40.0, 2.0f},
		{TEXT("Corvane.CookSubdiv.Alembic.Toolbar"), TEXT("SubdivInfoIcon_3"), 40.0, 2.0f},
	};

	// Counts the registry names that equal the style set name, so a second registration would show
	// as 2 instead of 1.
	int32 CountRegisteredCorvaneStyles()
	{
		int32 Count = 0;
		for (const FName& Name : FSlateStyleRegistry::GetSlateStyleNames())
		{
			Count += Name == FCorvaneStyle::GetStyleSetName() ? 1 : 0;
		}
		return Count;
	}

	using FCorvaneStyleTest = FCorvaneEditorTest;
} // namespace

TEST_F(FCorvaneStyleTest, ModuleStartupRegistersEveryBrushOverARealPng)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	const FSlateStyleSet* Style = static_cast<const FSlateStyleSet*>(FSlateStyleRegistry::FindSlateStyle(TEXT("CorvaneStyle")));
	ASSERT_NE(Style, nullptr);
	// The count must match exactly, so any brush added to the style set without a row here fails
	// the test.
	ASSERT_EQ(Style->GetBrushKeys().Num(), static_cast<int32>(std::size(ExpectedBrushes)));
	IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	for (int32 Index = 0; Index < static_cast<int32>(std::size(ExpectedBrushes)); ++Index)
	{
		const FExpectedBrush& Expected = ExpectedBrushes[Index];
		SCOPED_TRACE(TCHAR_TO_UTF8(Expected.Key));
		EXPECT_EQ(Style->GetBrushKeys()[Index], FName(Expected.Key));
		const FSlateBrush* Brush = Style->GetOptionalBrush(Expected.Key);
		ASSERT_NE(Brush, nullptr);
		EXPECT_EQ(Brush->GetImageSize(), FVector2D(Expected.Size, Expected.Size));
		EXPECT_EQ(Brush->TintColor, FLinearColor(Expected.Tint, Expected.Tint, Expected.Tint, 1.0f));
		EXPECT_EQ(Brush->DrawAs, ESlateBrushDrawType::Image);
		EXPECT_EQ(Brush->Tiling, ESlateBrushTileType::NoTile);
		EXPECT_EQ(Brush->ImageType, ESlateBrushImageType::FullColor);

		// The resource name is the full file path. Its file name must be the table's stem plus
		// .png, and its parent folder must be named Resources.
		const FString File = Brush->GetResourceName().ToString();
		EXPECT_EQ(FPaths::GetCleanFilename(File), FString(Expected.Image) + TEXT(".png"));
		EXPECT_EQ(FPaths::GetCleanFilename(FPaths::GetPath(File)), FString(TEXT("Resources")));
		TArray<uint8> Bytes;
		// Loading and decoding the bytes proves the file exists and is a readable PNG with
		// positive dimensions, not merely that the brush names a path.
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *File)) << TCHAR_TO_UTF8(*File);
		const TSharedPtr<IImageWrapper> Png = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Png.IsValid());
		ASSERT_TRUE(Png->SetCompressed(Bytes.GetData(), Bytes.Num()));
		EXPECT_GT(Png->GetWidth(), 0);
		EXPECT_GT(Png->GetHeight(), 0);
	}
}

TEST_F(FCorvaneStyleTest, InitialisingTwiceRegistersOnceAndShuttingDownTwiceDoesNothingMore)
{
	// Starts from an unregistered state, since the fixture may already have registered the set.
	FCorvaneStyle::ShutdownStyle();
	EXPECT_EQ(CountRegisteredCorvaneStyles(), 0);
	FCorvaneStyle::InitializeStyle();
	FCorvaneStyle::InitializeStyle();
	EXPECT_EQ(CountRegisteredCorvaneStyles(), 1);
	FCorvaneStyle::ShutdownStyle();
	FCorvaneStyle::ShutdownStyle();
	EXPECT_EQ(CountRegisteredCorvaneStyles(), 0);
}

TEST_F(FCorvaneStyleTest, GetStyleCreatesAndRegistersTheSetWhenAbsent)
{
	// No InitializeStyle is called first, so GetStyle itself must register the set, and later
	// calls must return that same object.
	const ISlateStyle& Style = FCorvaneStyle::GetStyle();
	EXPECT_EQ(Style.GetStyleSetName(), FName(TEXT("CorvaneStyle")));
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("CorvaneStyle")), &Style);
	EXPECT_EQ(&FCorvaneStyle::GetStyle(), &Style);
	FCorvaneStyle::ShutdownStyle();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("CorvaneStyle")), nullptr);
}
