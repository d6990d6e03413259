/*
 * Drives the subdivision cook dialog SSubdivCookDialog through the FSubdivCookDialogTest fixture,
 * which imports cube meshes, opens dialogs and inspects their widget trees by widget type and by
 * visible text. The tests cover which rows each source mode (Alembic cache, static mesh, skeletal
 * mesh) shows, the level spin box range, the triangle and time estimate with its colour bands, and
 * the default output path. They also cover when Cook is enabled, the Subdiv Info asset picker
 * filter, the FBX and cache-copy rows, object lifetime across garbage collection and the window's
 * parent. The static helpers EstimateTriangles, EstimateSeconds, EstimateColor and
 * MakeDefaultOutputPath are checked both directly and through the status line.
 */
#include "Editor/SubdivCookDialog.h"

#include "AssetRegistry/AssetData.h"
#include "AssetThumbnail.h"
#include "Cook/SubdivStaticMeshWriter.h"
#include "EditorDirectories.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PropertyCustomizationHelpers.h"
#include "SubdivCookDialogTestSupport.h"
#include "SubdivInfo.h"
#include "SubdivInfoFactory.h"
#include "Tests/SlateTestDriver.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace
{
	// Rows are found by their exact visible text, so a label changed in the dialog must be changed
	// here too.
	const TCHAR* const AssetLabel = TEXT("Subdiv Info Asset");
	const TCHAR* const ManualFbxLabel = TEXT("Manual source FBX");
	const TCHAR* const CopyLabel = TEXT("Copy cache into the project");
	// Text of the warning row shown when the FBX file in use cannot be found; it is matched
	// exactly, so it is kept verbatim.
	const TCHAR* const MissingFbx = TEXT("FBX topilmadi — fbx yo'lini ko'rsating");
	const TCHAR* const OutputLabel = TEXT("Output mesh");
	const TCHAR* const NaniteLabel = TEXT("Enable Nanite");

	// Triangles is passed already formatted with group separators (for example "3,072"), so each
	// comparison also checks the dialog's number formatting.
	FString Estimate(const TCHAR* Triangles, const TCHAR* Seconds)
	{
		return FString::Printf(TEXT("You're about to cook %s triangles. Estimated ~%s seconds."), Triangles, Seconds);
	}

	// Takes the first SSpinBox<int32> in the tree; every test relies on the level box being that
	// first match.
	SSpinBox<int32>& LevelBox(const TSharedRef<SWidget>& Root)
	{
		return static_cast<SSpinBox<int32>&>(FSlateTestDriver::FindByType(Root, TEXT("SSpinBox<int32>"))[0].Get());
	}
} // namespace

TEST_F(FSubdivCookDialogTest, EachModeShowsItsRowsAndStartsAtItsLevel)
{
	// RootDir lies outside ProjectDir, so this file counts as a cache outside the project and
	// brings up the copy rows.
	const FString Outside = RootDir / TEXT("Exports/S50.abc");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("cache"), *Outside));
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_TRUE(Rock && Body);
	struct FCase
	{
		const char* Name;
		USkeletalMesh* Skeletal;
		UStaticMesh* Static;
		FString Alembic;
		int32 Level;
		TArray<FString> Shown;
		TArray<FString> Hidden;
	};
	// The cache's path below RootDir ("Exports/S50.abc") is rebuilt under the project's
	// AlembicSource folder.
	const FString CopiesTo = TEXT("Copies to: ") + ProjectDir + TEXT("AlembicSource/Exports/S50.abc");
	// The Alembic case opens at level 0 and both mesh cases at level 2; Shown and Hidden mix row
	// texts with widget type names such as SFilePathPicker, and IsShown checks both kinds.
	const FCase Cases[] = {
		{"alembic outside the project", nullptr, nullptr, Outside, 0, {CopyLabel, CopiesTo, TEXT("Subdiv Levels"), TEXT("Cook Subdiv"), TEXT("Cancel")},
			{AssetLabel, ManualFbxLabel, TEXT("SFilePathPicker"), MissingFbx, OutputLabel, NaniteLabel}},
		{"static mesh", nullptr, Rock, FString(), 2, {ManualFbxLabel, TEXT("SFilePathPicker"), OutputLabel, NaniteLabel, TEXT("Subdiv Levels")},
			{AssetLabel, CopyLabel, TEXT("SObjectPropertyEntryBox"), MissingFbx}},
		{"skeletal mesh", Body, nullptr, FString(), 2, {AssetLabel, TEXT("SObjectPropertyEntryBox"), ManualFbxLabel, TEXT("SFilePathPicker")},
			{CopyLabel, OutputLabel, NaniteLabel, MissingFbx}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Case.Skeletal, Case.Static, Case.Alembic);
		// Checks both the stored level and the spin box value, so the widget and the member agree
		// from the start.
		EXPECT_EQ(Dialog->Level, Case.Level);
		EXPECT_EQ(LevelBox(Dialog).GetValue(), Case.Level);
		// The tree dump is taken once per case and appended to every failure message to show what
		// was actually visible.
		const FString Tree = FSlateTestDriver::DescribeWidgetTree(Dialog);
		for (const FString& Row : Case.Shown)
		{
			EXPECT_TRUE(IsShown(Dialog, Row)) << Exact(Row) << "\n"
											  << Exact(Tree);
		}
		for (const FString& Row : Case.Hidden)
		{
			EXPECT_FALSE(IsShown(Dialog, Row)) << Exact(Row) << "\n"
											   << Exact(Tree);
		}
		// Each case closes its window before the next case opens its own.
		FSlateApplication::Get().RequestDestroyWindow(FSlateApplication::Get().FindWidgetWindow(Dialog).ToSharedRef());
	}
}

TEST_F(FSubdivCookDialogTest, TheLevelBoxStopsAtZeroAndHasNoUpperLimit)
{
	// The cache file need not exist for the level box to be built.
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, nullptr, RootDir / TEXT("Exports/S50.abc"));
	SSpinBox<int32>& Box = LevelBox(Dialog);
	// Get(-1) yields -1 when the attribute is unset, so a missing minimum fails here instead of
	// passing by accident.
	EXPECT_EQ(Box.GetMinValue().Get(-1), 0);
	EXPECT_FALSE(Box.GetMaxValue().IsSet());
	EXPECT_EQ(Box.GetMinSliderValue().Get(-1), 0);
	// Only the slider stops at 8; typed values go past it, as the 12 below shows.
	EXPECT_EQ(Box.GetMaxSliderValue().Get(-1), 8);
	EXPECT_EQ(Box.GetDelta(), 1);
	const TSharedRef<SWidget> BoxWidget = FSlateTestDriver::FindByType(Dialog, TEXT("SSpinBox<int32>"))[0];
	// Setting values through the widget: 12 is kept, while -4 is clamped to the minimum of 0.
	ASSERT_TRUE(FSlateTestDriver::SetValue(BoxWidget, 12.0));
	EXPECT_EQ(Dialog->Level, 12);
	ASSERT_TRUE(FSlateTestDriver::SetValue(BoxWidget, -4.0));
	EXPECT_EQ(Dialog->Level, 0);

	struct FCase
	{
		int32 NewValue;
		int32 Expected;
	};
	// OnLevelChanged is called directly, bypassing the spin box minimum, so the dialog has to
	// clamp by itself: -3 becomes 0.
	for (const FCase& Case : {FCase{0, 0}, FCase{-3, 0}, FCase{3, 3}})
	{
		SCOPED_TRACE(Case.NewValue);
		Dialog->OnLevelChanged(Case.NewValue);
		EXPECT_EQ(Dialog->Level, Case.Expected);
	}
}

TEST_F(FSubdivCookDialogTest, EstimateGrowsFourfoldPerLevelWithAtLeastOneSecond)
{
	// Our FBX writer's cube of 6 quads: 12 triangles once imported.
	UStaticMesh* Cube = ImportCubeStaticMesh(TEXT("/Game/Meshes/Cube"), 1);
	ASSERT_NE(Cube, nullptr);
	ASSERT_EQ(Cube->GetNumTriangles(0), 12);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Cube, FString());
	const TSharedRef<SWidget> BoxWidget = FSlateTestDriver::FindByType(Dialog, TEXT("SSpinBox<int32>"))[0];
	struct FCase
	{
		int32 Level;
		const TCHAR* Triangles;
	};
	// Each level multiplies the count by four: 12, 12*4 = 48, 12*16 = 192; all of them are far
	// under 30,000 triangles, so the seconds stay at the minimum of 1.
	for (const FCase& Case : {FCase{0, TEXT("12")}, FCase{1, TEXT("48")}, FCase{2, TEXT("192")}})
	{
		SCOPED_TRACE(Case.Level);
		ASSERT_TRUE(FSlateTestDriver::SetValue(BoxWidget, Case.Level));
		EXPECT_EQ(Exact(StatusText(*Dialog)), Exact(Estimate(Case.Triangles, TEXT("1"))));
		EXPECT_EQ(StatusColor(*Dialog), FLinearColor::White);
	}

	// A level far past the cap stops growing there, and the line is red.
	ASSERT_TRUE(FSlateTestDriver::SetValue(BoxWidget, 40));
	// At level 40, 12*4^40 is past the cap, so the line shows the cap itself; the seconds part is
	// left unchecked because it comes from float arithmetic.
	EXPECT_TRUE(StatusText(*Dialog).StartsWith(TEXT("You're about to cook 400,000,000,000,000,000 triangles. Estimated ~"), ESearchCase::CaseSensitive))
		<< Exact(StatusText(*Dialog));
	// The cap is above 100,000,000 triangles, so the line takes the top colour band.
	EXPECT_EQ(StatusColor(*Dialog), FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));

	// A bare mesh with no imported geometry reports 0 triangles, yet the estimate still shows at
	// least one second.
	UStaticMesh* Empty = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/Meshes/Empty")), TEXT("Empty"), RF_Public);
	const TSharedRef<SSubdivCookDialog> EmptyDialog = OpenDialog(nullptr, Empty, FString());
	EXPECT_EQ(Exact(StatusText(*EmptyDialog)), Exact(Estimate(TEXT("0"), TEXT("1"))));
}

TEST_F(FSubdivCookDialogTest, EstimateNeverShrinksWithTheLevelAndItsSecondsStayPositive)
{
	const int64 Cap = SSubdivCookDialog::EstimateTriangleCap;
	// Cap/4 - 1 and Cap/4 + 1 meet the cap from either side one level up; Cap + 1 and the int64
	// maximum start above it, so the check that the estimate never drops below the source forbids
	// capping a source down.
	for (const int64 Source : {int64(1), int64(12), int64(1'000'000'000), Cap / 4 - 1, Cap / 4 + 1, Cap - 1, Cap, Cap + 1, std::numeric_limits<int64>::max()})
	{
		SCOPED_TRACE(Source);
		int64 Previous = 0;
		// 4^64 is far beyond int64, so reaching level 64 shows the estimate saturates instead of
		// wrapping around to a smaller value.
		for (int32 Level = 0; Level <= 64; ++Level)
		{
			const int64 Triangles = SSubdivCookDialog::EstimateTriangles(Source, Level);
			ASSERT_GE(Triangles, Previous) << "level " << Level;
			ASSERT_GE(Triangles, Source) << "level " << Level;
			const int64 Seconds = SSubdivCookDialog::EstimateSeconds(Triangles);
			ASSERT_GE(Seconds, 1) << "level " << Level;
			// Within float rounding of a second per 30,000 triangles.
			ASSERT_NEAR(static_cast<double>(Seconds), std::max(1.0, static_cast<double>(Triangles) / 30000.0), static_cast<double>(Seconds) * 1e-6 + 1.0);
			Previous = Triangles;
		}
	}
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(12, 0), 12);
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(12, 2), 192);
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(1'000'000, 40), Cap);
	// Zero or negative sources and negative levels all give 0 triangles.
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(0, 3), 0);
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(-5, 3), 0);
	EXPECT_EQ(SSubdivCookDialog::EstimateTriangles(12, -1), 0);
	EXPECT_EQ(SSubdivCookDialog::EstimateSeconds(0), 1);
	// 30,001 / 30,000 is just above 1, and the result is 2, so seconds are rounded up rather than
	// truncated.
	EXPECT_EQ(SSubdivCookDialog::EstimateSeconds(30001), 2);
}

TEST_F(FSubdivCookDialogTest, EstimateColourFollowsTheTriangleCount)
{
	struct FCase
	{
		int64 Triangles;
		FLinearColor Colour;
	};
	// Bands are white up to 8,000,000, yellow up to 32,000,000, dark red up to 100,000,000 and
	// pure red above; each boundary is tested on both sides, and every upper bound belongs to the
	// lower band.
	const FCase Cases[] = {
		{0, FLinearColor::White},
		{8'000'000, FLinearColor::White},
		{8'000'001, FLinearColor::Yellow},
		{32'000'000, FLinearColor::Yellow},
		{32'000'001, FLinearColor(0.9f, 0.1f, 0.1f, 1.0f)},
		{100'000'000, FLinearColor(0.9f, 0.1f, 0.1f, 1.0f)},
		{100'000'001, FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Triangles);
		EXPECT_EQ(SSubdivCookDialog::EstimateColor(Case.Triangles), Case.Colour);
	}
}

TEST_F(FSubdivCookDialogTest, DefaultOutputFollowsTheLevelUntilEdited)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Rock, nullptr);
	// The default is <mesh>_<level>_Subdiv in the mesh's folder; a negative level is written as 0,
	// and a null mesh gives an empty path.
	EXPECT_EQ(Exact(SSubdivCookDialog::MakeDefaultOutputPath(Rock, 2)), "/Game/Meshes/Rock_2_Subdiv");
	EXPECT_EQ(Exact(SSubdivCookDialog::MakeDefaultOutputPath(Rock, 3)), "/Game/Meshes/Rock_3_Subdiv");
	EXPECT_EQ(Exact(SSubdivCookDialog::MakeDefaultOutputPath(Rock, -2)), "/Game/Meshes/Rock_0_Subdiv");
	EXPECT_EQ(Exact(SSubdivCookDialog::MakeDefaultOutputPath(nullptr, 2)), "");

	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Rock, FString());
	// A static mesh opens at level 2, hence Rock_2_Subdiv.
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Meshes/Rock_2_Subdiv");
	const TSharedRef<SWidget> TextBox = FindOne(Dialog, TEXT("SEditableTextBox"));
	// The readable value of the text box comes back wrapped in quotes.
	EXPECT_EQ(Exact(TextBox->GetReadableValue()), "\"/Game/Meshes/Rock_2_Subdiv\"");
	Dialog->OnLevelChanged(3);
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Meshes/Rock_3_Subdiv");

	// The same default typed in another case is still the default.
	ASSERT_TRUE(FSlateTestDriver::CommitText(TextBox, FText::FromString(TEXT("/game/meshes/ROCK_3_subdiv"))));
	Dialog->OnLevelChanged(1);
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Meshes/Rock_1_Subdiv");

	// Surrounding spaces and tabs are trimmed on commit, and a path other than the default is no
	// longer tied to the level.
	ASSERT_TRUE(FSlateTestDriver::CommitText(TextBox, FText::FromString(TEXT("  /Game/Baked/RockHigh \t"))));
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Baked/RockHigh");
	Dialog->OnLevelChanged(4);
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Baked/RockHigh");
	// The estimate still follows the level: 12*4^4 = 3,072.
	EXPECT_EQ(Exact(StatusText(*Dialog)), Exact(Estimate(TEXT("3,072"), TEXT("1"))));
}

TEST_F(FSubdivCookDialogTest, CookIsEnabledOnlyWhenTheInputsAreComplete)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_TRUE(Rock && Body);
	USubdivInfo* FromBody = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);

	// A cache path is enough to cook even when the file is missing; with no triangle count the
	// status line shows a prompt instead of an estimate.
	const TSharedRef<SSubdivCookDialog> Alembic = OpenDialog(nullptr, nullptr, RootDir / TEXT("Nowhere.abc"));
	EXPECT_TRUE(Alembic->CanCook());
	EXPECT_EQ(Exact(StatusText(*Alembic)), "Choose a subdivision level, then click Cook Subdiv.");
	EXPECT_EQ(StatusColor(*Alembic), FLinearColor::White);

	// With no mesh and no cache there is nothing to cook.
	const TSharedRef<SSubdivCookDialog> Nothing = OpenDialog(nullptr, nullptr, FString());
	EXPECT_FALSE(Nothing->CanCook());

	const TSharedRef<SSubdivCookDialog> Skeletal = OpenDialog(Body, nullptr, FString());
	const TSharedRef<SWidget> SkeletalCook = FindText(Skeletal, TEXT("Cook Subdiv"));
	EXPECT_FALSE(SkeletalCook->IsEnabled());
	// A skeletal mesh cannot be cooked until a Subdiv Info asset is chosen, and the status line
	// says so in yellow.
	EXPECT_EQ(Exact(StatusText(*Skeletal)), "Select or create a Subdiv Info Asset");
	EXPECT_EQ(StatusColor(*Skeletal), FLinearColor::Yellow);
	SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Skeletal, TEXT("SObjectPropertyEntryBox")).Get());
	ASSERT_TRUE(Picker.ChooseAsset(FAssetData(FromBody)));
	EXPECT_TRUE(SkeletalCook->IsEnabled());
	EXPECT_EQ(Exact(Picker.GetObjectPath()), Exact(FromBody->GetPathName()));
	// Once an asset is chosen the estimate appears for the starting level 2: 192.
	EXPECT_EQ(Exact(StatusText(*Skeletal)), Exact(Estimate(TEXT("192"), TEXT("1"))));
	// The thumbnail beside the picker shows the chosen asset.
	EXPECT_TRUE(IsShown(Skeletal, TEXT("SI_Body")));

	const TSharedRef<SSubdivCookDialog> Static = OpenDialog(nullptr, Rock, FString());
	const TSharedRef<SWidget> StaticCook = FindText(Static, TEXT("Cook Subdiv"));
	const TSharedRef<SWidget> TextBox = FindOne(Static, TEXT("SEditableTextBox"));
	EXPECT_TRUE(StaticCook->IsEnabled());
	EXPECT_EQ(Exact(StatusText(*Static)), Exact(Estimate(TEXT("192"), TEXT("1"))));
	// The three bad paths are empty, not starting with "/", and containing ':'; each must fail
	// ValidateOutputPackagePath and disable Cook, and the status line shows that function's own
	// error in red.
	for (const TCHAR* Bad : {TEXT(""), TEXT("Meshes/Rock_2_Subdiv"), TEXT("/Game/Bad:Name")})
	{
		SCOPED_TRACE(Exact(Bad));
		ASSERT_TRUE(FSlateTestDriver::CommitText(TextBox, FText::FromString(Bad)));
		FString Error;
		ASSERT_FALSE(ValidateOutputPackagePath(Bad, Error));
		EXPECT_FALSE(StaticCook->IsEnabled());
		EXPECT_EQ(Exact(StatusText(*Static)), Exact(Error));
		EXPECT_EQ(StatusColor(*Static), FLinearColor::Red);
	}
}

TEST_F(FSubdivCookDialogTest, PickerOffersOnlyAssetsCookedFromSkeletalMeshesAndCreatesBesideTheSource)
{
	// The folder is created on disk so that the dialog can remember it as the last new-asset
	// folder.
	std::filesystem::create_directories(std::filesystem::path(TCHAR_TO_UTF8(*(ProjectDir + TEXT("Content/Characters")))));
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Characters/Body"), 1);
	ASSERT_NE(Body, nullptr);
	USubdivInfo* FromBody = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);
	// A null source stands for an asset made from an Alembic cache, which this skeletal-mesh
	// dialog must reject.
	USubdivInfo* FromAlembic = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Cache"), nullptr);

	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
	// ShouldFilterAsset returning true hides an asset; of the three, only the Subdiv Info made
	// from a skeletal mesh passes.
	EXPECT_FALSE(Dialog->ShouldFilterAsset(FAssetData(FromBody)));
	EXPECT_TRUE(Dialog->ShouldFilterAsset(FAssetData(FromAlembic)));
	EXPECT_TRUE(Dialog->ShouldFilterAsset(FAssetData(Body)));
	SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Dialog, TEXT("SObjectPropertyEntryBox")).Get());
	// Of the three candidates, only SI_Body is offered.
	const TArray<FAssetData> Offered = Picker.GetOfferedAssets({FAssetData(FromAlembic), FAssetData(Body), FAssetData(FromBody)});
	ASSERT_EQ(Offered.Num(), 1);
	EXPECT_EQ(Offered[0].AssetName, FName(TEXT("SI_Body")));
	// Choosing a filtered asset directly is refused and leaves the selection empty.
	EXPECT_FALSE(Picker.ChooseAsset(FAssetData(FromAlembic)));
	EXPECT_FALSE(Dialog->SelectedSubdivInfo.IsValid());

	const TArray<UFactory*> Factories = Picker.GetNewAssetFactories();
	// The picker's only "create new" factory is the dialog's own.
	ASSERT_EQ(Factories.Num(), 1);
	EXPECT_EQ(Factories[0], Dialog->NewAssetFactory);
	// Here the factory proposes SI_Body for the source mesh named Body.
	EXPECT_EQ(Exact(Factories[0]->GetDefaultNewAssetName()), "SI_Body");
	// Opening the dialog set the editor's remembered new-asset folder to the source's folder on
	// disk, so a new asset is created beside the source.
	EXPECT_EQ(Exact(FPaths::ConvertRelativePathToFull(FEditorDirectories::Get().GetLastDirectory(ELastDirectory::NEW_ASSET))),
		Exact(FPaths::ConvertRelativePathToFull(ProjectDir + TEXT("Content/Characters"))));
	EXPECT_EQ(static_cast<int32>(ELastDirectory::NEW_ASSET), 12);

	// A source whose folder does not exist on disk leaves the remembered folder alone.
	USkeletalMesh* Elsewhere = NewObject<USkeletalMesh>(CreatePackage(TEXT("/Game/NotOnDisk/Arm")), TEXT("Arm"), RF_Public);
	const TSharedRef<SSubdivCookDialog> Other = OpenDialog(Elsewhere, nullptr, FString());
	EXPECT_EQ(Exact(FPaths::ConvertRelativePathToFull(FEditorDirectories::Get().GetLastDirectory(ELastDirectory::NEW_ASSET))),
		Exact(FPaths::ConvertRelativePathToFull(ProjectDir + TEXT("Content/Characters"))));
}

TEST_F(FSubdivCookDialogTest, MissingFbxRowFollowsThePathInUse)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_NE(Body, nullptr);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
	// The manual path starts filled in with the mesh's own import file.
	EXPECT_EQ(Exact(Dialog->ManualFbxPath), Exact(CubeFbxPath(1)));
	EXPECT_EQ(Exact(Dialog->ImportFbxPath), Exact(CubeFbxPath(1)));
	EXPECT_FALSE(IsShown(Dialog, MissingFbx));

	const TSharedRef<SWidget> Picker = FindOne(Dialog, TEXT("SFilePathPicker"));
	const SFilePathPicker& PickerWidget = static_cast<const SFilePathPicker&>(Picker.Get());
	EXPECT_EQ(Exact(PickerWidget.GetFileTypeFilter()), "FBX files (*.fbx)|*.fbx");
	EXPECT_EQ(Exact(PickerWidget.GetBrowseTitle().ToString()), "Source FBX");
	EXPECT_EQ(Exact(PickerWidget.GetBrowseButtonToolTip().ToString()), "Choose the source FBX file");
	// The picker returns full paths, which the existence check below needs.
	EXPECT_TRUE(PickerWidget.DoesDialogReturnFullPath());
	// Picking a file that does not exist stores it and shows it, and the missing-file warning
	// appears.
	ASSERT_TRUE(FSlateTestDriver::PickFilePath(Picker, RootDir / TEXT("Gone.fbx")));
	EXPECT_EQ(Exact(Dialog->ManualFbxPath), Exact(RootDir / TEXT("Gone.fbx")));
	EXPECT_EQ(Exact(PickerWidget.GetFilePath()), Exact(RootDir / TEXT("Gone.fbx")));
	EXPECT_TRUE(IsShown(Dialog, MissingFbx));

	// Without the manual path the mesh's own import file is the one in use, and it exists.
	// The first check box is "Manual source FBX".
	ASSERT_TRUE(FSlateTestDriver::Toggle(FindOne(Dialog, TEXT("SCheckBox"))));
	EXPECT_FALSE(Dialog->bUseManualFbx);
	EXPECT_FALSE(IsShown(Dialog, TEXT("SFilePathPicker")));
	EXPECT_FALSE(IsShown(Dialog, MissingFbx));

	// A mesh made with NewObject has no import file, so ImportFbxPath stays empty and the warning
	// shows.
	USkeletalMesh* NotImported = NewObject<USkeletalMesh>(CreatePackage(TEXT("/Game/Meshes/Made")), TEXT("Made"), RF_Public);
	const TSharedRef<SSubdivCookDialog> NoImport = OpenDialog(NotImported, nullptr, FString());
	EXPECT_TRUE(NoImport->ImportFbxPath.IsEmpty());
	EXPECT_TRUE(IsShown(NoImport, MissingFbx));
}

TEST_F(FSubdivCookDialogTest, CopyRowsAppearOnlyForACacheOutsideTheProject)
{
	// A cache already under the project shows no copy rows.
	const FString Inside = ProjectDir + TEXT("AlembicSource/Shot.abc");
	const FString Outside = RootDir / TEXT("Exports/S50.abc");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("cache"), *Inside));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("cache"), *Outside));

	const TSharedRef<SSubdivCookDialog> InsideDialog = OpenDialog(nullptr, nullptr, Inside);
	EXPECT_FALSE(IsShown(InsideDialog, CopyLabel));
	EXPECT_FALSE(ShownWidgets(InsideDialog).ContainsByPredicate([](const FString& Each) { return Each.StartsWith(TEXT("Copies to: ")); }));

	const TSharedRef<SSubdivCookDialog> OutsideDialog = OpenDialog(nullptr, nullptr, Outside);
	EXPECT_TRUE(IsShown(OutsideDialog, CopyLabel));
	EXPECT_TRUE(IsShown(OutsideDialog, TEXT("Copies to: ") + ProjectDir + TEXT("AlembicSource/Exports/S50.abc")));
	// Copying into the project starts out switched on.
	EXPECT_TRUE(OutsideDialog->bCopyCacheIntoProject);
	// The second check box; the first, "Manual source FBX", is hidden for a cache.
	ASSERT_TRUE(FSlateTestDriver::Toggle(FSlateTestDriver::FindByType(OutsideDialog, TEXT("SCheckBox"))[1]));
	EXPECT_FALSE(OutsideDialog->bCopyCacheIntoProject);
}

TEST_F(FSubdivCookDialogTest, FormHoldsWhatItNeedsThroughCollectionAndReleasesItWhenClosed)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_NE(Body, nullptr);
	const TWeakObjectPtr<USkeletalMesh> WeakBody = Body;
	// Only the forms keep the mesh: nothing else holds it, as a mesh the content browser unloads.
	Body->ClearFlags(RF_Standalone);
	// Two windows on one mesh: they are not modal.
	TSharedPtr<SSubdivCookDialog> First = OpenDialog(Body, nullptr, FString());
	TSharedPtr<SSubdivCookDialog> Second = OpenDialog(Body, nullptr, FString());
	// The dialog holds the mesh without rooting it, and its factory lives unrooted in the
	// transient package, so garbage collection below shows whether the dialog keeps them alive.
	EXPECT_EQ(First->SourceMesh, Body);
	EXPECT_FALSE(Body->IsRooted());
	ASSERT_NE(First->NewAssetFactory, nullptr);
	EXPECT_FALSE(First->NewAssetFactory->IsRooted());
	EXPECT_EQ(First->NewAssetFactory->GetOuter(), GetTransientPackage());
	// Expects a thumbnail pool of 16 entries and a 64 by 64 thumbnail.
	EXPECT_EQ(First->ThumbnailPool->GetNumInPool(), 16u);
	EXPECT_EQ(First->AssetThumbnail->GetSize(), FIntPoint(64, 64));
	const TWeakObjectPtr<USubdivInfoFactory> FirstFactory = First->NewAssetFactory;
	const TWeakPtr<SSubdivCookDialog> WeakFirst = First;

	// Cancel closes the window without cooking and without an Alembic result.
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(First.ToSharedRef(), TEXT("Cancel"))));
	EXPECT_FALSE(IsOpen(First.ToSharedRef()));
	EXPECT_FALSE(First->bCooked);
	EXPECT_EQ(First->AlembicResult, nullptr);
	First.Reset();
	// After the test drops its pointer the form is gone, so the closed window kept no reference to
	// it.
	ASSERT_FALSE(WeakFirst.IsValid()) << "the closed window let go of its form";
	// Collection shows both halves: the mesh survives because the second form still holds it,
	// while the first form's factory is collected.
	CollectGarbage(RF_NoFlags);
	ASSERT_TRUE(WeakBody.IsValid()) << "the second window still shows the mesh";
	EXPECT_FALSE(FirstFactory.IsValid()) << "the closed form let go of its factory";

	ASSERT_TRUE(IsOpen(Second.ToSharedRef()));
	EXPECT_EQ(Second->SourceMesh, Body);
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Second.ToSharedRef(), TEXT("Cancel"))));
	EXPECT_FALSE(IsOpen(Second.ToSharedRef()));
	Second.Reset();
	CollectGarbage(RF_NoFlags);
	// With both forms gone, nothing holds the mesh, so collection removes it.
	EXPECT_FALSE(WeakBody.IsValid()) << "no form holds the mesh once both are gone";
}

// A mesh its owner rooted must still be rooted after the dialog closes, so the dialog must not
// remove a root it did not add.
TEST_F(FSubdivCookDialogTest, AMeshItsOwnerRootedStaysRootedAfterTheFormCloses)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Rock, nullptr);
	Rock->ClearFlags(RF_Standalone);
	Rock->AddToRoot();
	const TWeakObjectPtr<UStaticMesh> WeakRock = Rock;
	{
		const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Rock, FString());
		ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cancel"))));
	}
	CollectGarbage(RF_NoFlags);
	ASSERT_TRUE(WeakRock.IsValid());
	EXPECT_TRUE(Rock->IsRooted());
	// Unrooted here so that the mesh does not linger into later tests.
	Rock->RemoveFromRoot();
}

namespace
{
	/** The open window titled "Cook Zephrel", or null. */
	TSharedPtr<SWindow> FindCookWindow()
	{
		// Scans all open windows for the dialog's title and returns the first match.
		for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetAllWindows())
		{
			if (Window->GetTitle().ToString() == TEXT("Cook Zephrel"))
			{
				return Window;
			}
		}
		return nullptr;
	}
}

TEST_F(FSubdivCookDialogTest, TheCookWindowSitsOverTheMainFrameOrStandsAloneWithoutIt)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Parented"), 1);
	ASSERT_NE(Body, nullptr);
	const TSharedPtr<SWindow> MainFrame = IMainFrameModule::Get().GetParentWindow();
	ASSERT_TRUE(MainFrame.IsValid());
	// The returned dialog is not kept; its window is found by title instead.
	OpenDialog(Body, nullptr, FString());
	const TSharedPtr<SWindow> OverMainFrame = FindCookWindow();
	ASSERT_TRUE(OverMainFrame.IsValid());
	EXPECT_EQ(OverMainFrame->GetParentWindow(), MainFrame);
	FSlateApplication::Get().RequestDestroyWindow(OverMainFrame.ToSharedRef());

	// Closes the main frame so the next dialog has no parent to attach to.
	FSlateApplication::Get().RequestDestroyWindow(MainFrame.ToSharedRef());
	ASSERT_FALSE(IMainFrameModule::Get().GetParentWindow().IsValid());
	OpenDialog(Body, nullptr, FString());
	const TSharedPtr<SWindow> Alone = FindCookWindow();
	ASSERT_TRUE(Alone.IsValid()) << "the window opens all the same";
	// Without a main frame the dialog opens as a top-level window.
	EXPECT_FALSE(Alone->GetParentWindow().IsValid());
}
