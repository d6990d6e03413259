/*
 * Exercises editor widgets that dialogs are built from (splitter, file path picker, spin box, text
 * block, box, asset thumbnail and object picker) and editor-wide state: the remembered last
 * folders and the editor world context. Most widgets are bound to test locals through lambdas and
 * then driven through FSlateTestDriver or their own methods. Each test then checks that the bound
 * state changes only when the widget would accept that input.
 */
#include "AssetRegistry/AssetData.h"
#include "AssetThumbnail.h"
#include "Editor/EditorEngine.h"
#include "EditorDirectories.h"
#include "Engine/World.h"
#include "Misc/Paths.h"
#include "PropertyCustomizationHelpers.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

TEST(EditorDialogWidgets, SplitterSharesSpaceByItsValuesAndListsItsPanes)
{
	const TSharedRef<SSplitter> Splitter = SNew(SSplitter)
											   .Orientation(EOrientation::Orient_Horizontal)
		+ SSplitter::Slot().Value(0.4f)[SNew(STextBlock).Text(INVTEXT("Left"))]
		+ SSplitter::Slot().Value(0.6f)[SNew(STextBlock).Text(INVTEXT("Right"))];
	ASSERT_EQ(Splitter->GetChildWidgets().Num(), 2);
	EXPECT_EQ(Splitter->GetChildWidgets()[1]->GetReadableText(), FString(TEXT("Right")));
	// GetSlotFraction reports each slot's Value as given, 0.4 and 0.6 here; an index past the last
	// slot, 2, is expected to yield 0.
	EXPECT_FLOAT_EQ(Splitter->GetSlotFraction(0), 0.4f);
	EXPECT_FLOAT_EQ(Splitter->GetSlotFraction(1), 0.6f);
	EXPECT_EQ(Splitter->GetSlotFraction(2), 0.0f);
	const TSharedRef<SSplitter> Empty = SNew(SSplitter) + SSplitter::Slot().Value(0.0f);
	// A slot whose Value is 0 also reports 0.
	EXPECT_EQ(Empty->GetSlotFraction(0), 0.0f);
}

TEST(EditorDialogWidgets, FilePathPickerReportsAPickOnlyWhenAPersonCouldMakeIt)
{
	FString Picked;
	bool bReadOnly = false;
	bool bEnabled = true;
	const TSharedRef<SFilePathPicker> Bound = SNew(SFilePathPicker)
												  .FilePath_Lambda([&Picked]() { return Picked; })
												  .FileTypeFilter(TEXT("FBX files (*.fbx)|*.fbx"))
												  .IsReadOnly_Lambda([&bReadOnly]() { return bReadOnly; })
												  .IsEnabled_Lambda([&bEnabled]() { return bEnabled; })
												  .OnPathPicked_Lambda([&Picked](const FString& Path) { Picked = Path; });
	// Picking through the driver fires OnPathPicked, which writes Picked, and FilePath_Lambda
	// reads it back, so GetFilePath shows the pick only through that round trip.
	ASSERT_TRUE(FSlateTestDriver::PickFilePath(Bound, TEXT("/tmp/a.fbx")));
	EXPECT_EQ(Bound->GetFilePath(), FString(TEXT("/tmp/a.fbx")));
	// The first line of the tree description gives the widget type followed by its current value
	// in quotes, then a newline.
	EXPECT_TRUE(FSlateTestDriver::DescribeWidgetTree(Bound).StartsWith(TEXT("SFilePathPicker value=\"/tmp/a.fbx\"\n"), ESearchCase::CaseSensitive));
	bReadOnly = true;
	// Read-only refuses the pick here, as disabled does below; in neither case does OnPathPicked
	// fire, so Picked keeps "/tmp/a.fbx".
	EXPECT_FALSE(FSlateTestDriver::PickFilePath(Bound, TEXT("/tmp/b.fbx")));
	bReadOnly = false;
	bEnabled = false;
	EXPECT_FALSE(FSlateTestDriver::PickFilePath(Bound, TEXT("/tmp/b.fbx")));
	EXPECT_EQ(Picked, FString(TEXT("/tmp/a.fbx")));

	// A picker without a bound path keeps what was picked, as its field would.
	const TSharedRef<SFilePathPicker> Unbound = SNew(SFilePathPicker);
	ASSERT_TRUE(Unbound->PickFilePath(TEXT("/tmp/c.fbx")));
	EXPECT_EQ(Unbound->GetFilePath(), FString(TEXT("/tmp/c.fbx")));
	// Held as a plain SWidget reference; the driver still recognises the picker and refuses the
	// pick because it is collapsed.
	const TSharedRef<SWidget> Hidden = SNew(SFilePathPicker).Visibility(EVisibility::Collapsed);
	EXPECT_FALSE(FSlateTestDriver::PickFilePath(Hidden, TEXT("/tmp/d.fbx")));
}

TEST(EditorDialogWidgets, SpinBoxSliderRangeIsApartFromItsLimits)
{
	int32 Value = 2;
	const TSharedRef<SSpinBox<int32>> Box = SNew(SSpinBox<int32>)
												.Value_Lambda([&Value]() { return Value; })
												.OnValueChanged_Lambda([&Value](int32 NewValue) { Value = NewValue; })
												.MinValue(TOptional<int32>(0))
												.MinSliderValue(TOptional<int32>(0))
												.MaxSliderValue(TOptional<int32>(8))
												.Delta(1);
	// Only MinValue was given, so the hard maximum is unset while the slider maximum is 8; Get(-1)
	// would return -1 only if the slider maximum were unset.
	EXPECT_FALSE(Box->GetMaxValue().IsSet());
	EXPECT_EQ(Box->GetMaxSliderValue().Get(-1), 8);
	EXPECT_EQ(Box->GetDelta(), 1);
	// 20 lies past the slider maximum of 8 but is accepted because no MaxValue limits it, while -1
	// below is clamped up to MinValue 0.
	ASSERT_TRUE(FSlateTestDriver::SetValue(Box, 20.0));
	EXPECT_EQ(Value, 20);
	ASSERT_TRUE(FSlateTestDriver::SetValue(Box, -1.0));
	EXPECT_EQ(Value, 0);
}

TEST(EditorDialogWidgets, TextColourAndBoxSizesAreKeptAsGiven)
{
	const TSharedRef<STextBlock> Plain = SNew(STextBlock);
	// A text block given no colour has none specified, so GetSpecifiedColor is only read on the
	// block that was given one.
	EXPECT_FALSE(Plain->GetColorAndOpacity().IsColorSpecified());
	const TSharedRef<STextBlock> Grey = SNew(STextBlock).ColorAndOpacity(FLinearColor(0.6f, 0.6f, 0.6f, 1.0f)).Justification(ETextJustify::Center);
	EXPECT_EQ(Grey->GetColorAndOpacity().GetSpecifiedColor(), FLinearColor(0.6f, 0.6f, 0.6f, 1.0f));
	EXPECT_EQ(Grey->GetJustification(), ETextJustify::Center);
	Grey->SetColorAndOpacity(FSlateColor(FLinearColor::Red));
	EXPECT_EQ(Grey->GetColorAndOpacity().GetSpecifiedColor(), FLinearColor::Red);
	const TSharedRef<SBox> Box = SNew(SBox).WidthOverride(64.0f).HeightOverride(32.0f).HAlign(HAlign_Left).VAlign(VAlign_Center);
	EXPECT_EQ(Box->GetWidthOverride(), 64.0f);
	EXPECT_EQ(Box->GetHeightOverride(), 32.0f);
	EXPECT_EQ(Box->GetHAlign(), HAlign_Left);
	EXPECT_EQ(Box->GetVAlign(), VAlign_Center);
}

TEST(EditorDialogWidgets, ThumbnailWidgetFollowsTheAssetItIsGiven)
{
	UPackage* Package = CreatePackage(TEXT("/Game/ThumbnailTest/Shown"));
	UObject* Shown = NewObject<UPackage>(Package, TEXT("Shown"), RF_Public);
	const TSharedRef<FAssetThumbnailPool> Pool = MakeShared<FAssetThumbnailPool>(16, 0.005, 3);
	// The pool reports back the size of 16 and the per-frame real-time limit of 3 it was
	// constructed with.
	EXPECT_EQ(Pool->GetNumInPool(), 16u);
	EXPECT_EQ(Pool->GetMaxRealTimeThumbnailsPerFrame(), 3u);
	const TSharedRef<FAssetThumbnail> Thumbnail = MakeShared<FAssetThumbnail>(static_cast<UObject*>(nullptr), 64, 64, Pool);
	// The widget is made once and follows later SetAsset calls without being rebuilt: empty text
	// for the null asset, the object's name "Shown" once set, empty again for a default
	// FAssetData.
	const TSharedRef<SWidget> Widget = Thumbnail->MakeThumbnailWidget();
	EXPECT_TRUE(Widget->GetReadableText().IsEmpty());
	Thumbnail->SetAsset(FAssetData(Shown));
	EXPECT_EQ(Widget->GetReadableText(), FString(TEXT("Shown")));
	EXPECT_EQ(Thumbnail->GetAsset(), Shown);
	Thumbnail->SetAsset(FAssetData());
	EXPECT_TRUE(Widget->GetReadableText().IsEmpty());
}

TEST(EditorDialogWidgets, EditorRemembersTheLastFolderOfEachKind)
{
	FEditorDirectories& Directories = FEditorDirectories::Get();
	// Reset first so stored folders from earlier tests cannot leak in; every kind reads
	// FPaths::ProjectDir() while unset, and setting NEW_ASSET leaves FBX at that default.
	Directories.ResetLastDirectories();
	EXPECT_EQ(Directories.GetLastDirectory(ELastDirectory::NEW_ASSET), FPaths::ProjectDir());
	Directories.SetLastDirectory(ELastDirectory::NEW_ASSET, TEXT("/tmp/Assets"));
	EXPECT_EQ(Directories.GetLastDirectory(ELastDirectory::NEW_ASSET), FString(TEXT("/tmp/Assets")));
	EXPECT_EQ(Directories.GetLastDirectory(ELastDirectory::FBX), FPaths::ProjectDir());
	Directories.ResetLastDirectories();
	EXPECT_EQ(Directories.GetLastDirectory(ELastDirectory::NEW_ASSET), FPaths::ProjectDir());
}

TEST(EditorDialogWidgets, PickerWithoutAPropertyTellsItsOwnerOfOfferedChoicesOnly)
{
	UObject* Kept = NewObject<UPackage>(CreatePackage(TEXT("/Game/PickerHost/Kept")), TEXT("Kept"), RF_Public);
	UObject* Hidden = NewObject<UPackage>(CreatePackage(TEXT("/Game/PickerHost/Hidden")), TEXT("Hidden"), RF_Public);
	FString Chosen = TEXT("unset");
	const TSharedRef<SObjectPropertyEntryBox> Picker =
		SNew(SObjectPropertyEntryBox)
			.ObjectPath_Lambda([&Chosen]() { return Chosen; })
			.OnShouldFilterAsset_Lambda([Hidden](const FAssetData& Asset) { return Asset.GetAsset() == Hidden; })
			.OnObjectChanged_Lambda([&Chosen](const FAssetData& Asset) { Chosen = Asset.IsValid() ? Asset.GetObjectPathString() : FString(); });
	EXPECT_TRUE(Picker->GetNewAssetFactories().IsEmpty());
	EXPECT_FALSE(Picker->ChooseAsset(FAssetData(Hidden)));
	EXPECT_EQ(Chosen, FString(TEXT("unset")));
	ASSERT_TRUE(Picker->ChooseAsset(FAssetData(Kept)));
	EXPECT_EQ(Picker->GetObjectPath(), Kept->GetPathName());
	// The readable value is the chosen object's path wrapped in double quotes.
	EXPECT_EQ(Picker->GetReadableValue(), TEXT("\"") + Kept->GetPathName() + TEXT("\""));
	// An empty FAssetData is an accepted choice that clears the path: it is not valid, so the
	// change lambda writes an empty string.
	ASSERT_TRUE(Picker->ChooseAsset(FAssetData()));
	EXPECT_TRUE(Picker->GetObjectPath().IsEmpty());
}

TEST(EditorDialogWidgets, EditorWorldContextLetsGoOfADestroyedWorld)
{
	UEditorEngine* Editor = FEditorEngineTestControl::Create();
	EXPECT_EQ(Editor->GetEditorWorldContext().World(), nullptr);
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false);
	Editor->GetEditorWorldContext().SetCurrentWorld(World);
	EXPECT_EQ(Editor->GetEditorWorldContext(false).World(), World);
	World->DestroyWorld(false);
	// Garbage collection after DestroyWorld is what the context is expected to notice; afterwards
	// World() reports null rather than the destroyed world.
	CollectGarbage();
	EXPECT_EQ(Editor->GetEditorWorldContext().World(), nullptr);
	FEditorEngineTestControl::Destroy();
}
