/*
 * Tests the content browser modules through test controls: folder selection, conversion of virtual
 * /All paths to package paths for /Game and for a /Rocks mount, a switch that hides the data
 * subsystem, and an asset context menu that loads its selection and filters it by class. SetUp
 * registers /Rocks/ for each test; TearDown unregisters it and resets both test controls, so
 * changes to selection or availability do not carry into the next test.
 */
#include "ContentBrowserDataModule.h"
#include "ContentBrowserDataSubsystem.h"
#include "ContentBrowserMenuContexts.h"
#include "ContentBrowserModule.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "ToolMenuContext.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Tests/ContentBrowserDataTestControl.h"
#include "Tests/ContentBrowserTestControl.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	class ContentBrowserTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// A plug-in root beside /Game, as a mounted plug-in's content.
			ContentDir = UTF8_TO_TCHAR((std::filesystem::temp_directory_path() / "ContentBrowserTest-Plugin").string().c_str());
			// The directory is never created; the tests only convert paths under /Rocks/.
			FPackageName::RegisterMountPoint(TEXT("/Rocks/"), ContentDir);
		}
		virtual void TearDown() override
		{
			FPackageName::UnRegisterMountPoint(TEXT("/Rocks/"), ContentDir);
			FContentBrowserTestControl::Reset();
			FContentBrowserDataTestControl::SetAvailable(true);
		}

		FString ContentDir;
	};
} // namespace

TEST_F(ContentBrowserTest, TheBrowserReportsTheFoldersSelectedInIt)
{
	FContentBrowserModule& ContentBrowser = FModuleManager::LoadModuleChecked<FContentBrowserModule>(TEXT("ContentBrowser"));
	TArray<FString> Folders = {TEXT("stale")};
	// GetSelectedFolders replaces the array rather than appending to it, so the stale entry is
	// gone when nothing is selected.
	ContentBrowser.Get().GetSelectedFolders(Folders);
	EXPECT_TRUE(Folders.IsEmpty());
	FContentBrowserTestControl::SetSelectedFolders({TEXT("/All/Game/Chars"), TEXT("/All/Game/Props")});
	ContentBrowser.Get().GetSelectedFolders(Folders);
	EXPECT_EQ(Folders, (TArray<FString>{TEXT("/All/Game/Chars"), TEXT("/All/Game/Props")}));
	TArray<FString> PathViewFolders;
	ContentBrowser.Get().GetSelectedPathViewFolders(PathViewFolders);
	EXPECT_EQ(PathViewFolders, Folders);
}

TEST_F(ContentBrowserTest, VirtualPathsOfMountedRootsConvertToPackagePaths)
{
	UContentBrowserDataSubsystem* Subsystem = IContentBrowserDataModule::Get().GetSubsystem();
	ASSERT_NE(Subsystem, nullptr);
	struct FCase
	{
		const TCHAR* Virtual;
		bool bConverts;
		const TCHAR* Internal;
	};
	// A path converts only when it is /All/ followed by a mounted root; a trailing slash is
	// dropped. /All alone, class folders, paths without /All and relative paths do not convert.
	const FCase Cases[] = {
		{TEXT("/All/Game/SKM"), true, TEXT("/Game/SKM")},
		{TEXT("/All/Game"), true, TEXT("/Game")},
		{TEXT("/All/Game/SKM/"), true, TEXT("/Game/SKM")},
		{TEXT("/All/Rocks/Granite"), true, TEXT("/Rocks/Granite")},
		{TEXT("/All"), false, TEXT("")},
		{TEXT("/All/"), false, TEXT("")},
		{TEXT("/All/Classes_Game/Actors"), false, TEXT("")},
		{TEXT("/Game/SKM"), false, TEXT("")},
		{TEXT("not/a/path"), false, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Virtual));
		FString Internal;
		EXPECT_EQ(Subsystem->TryConvertVirtualPathToInternal(Case.Virtual, Internal), Case.bConverts);
		if (Case.bConverts)
		{
			EXPECT_EQ(Internal, FString(Case.Internal));
		}
	}

	TArray<FString> Converted;
	// The batch returns false if any path fails, yet still outputs the paths that converted, in
	// order, leaving out the failures.
	EXPECT_FALSE(Subsystem->TryConvertVirtualPathsToInternal({TEXT("/All"), TEXT("/All/Game/B"), TEXT("/All/Rocks")}, Converted));
	EXPECT_EQ(Converted, (TArray<FString>{TEXT("/Game/B"), TEXT("/Rocks")}));
	// Converted is replaced, not appended, on the next call.
	EXPECT_TRUE(Subsystem->TryConvertVirtualPathsToInternal({TEXT("/All/Game/A")}, Converted));
	EXPECT_EQ(Converted, TArray<FString>{TEXT("/Game/A")});
}

TEST_F(ContentBrowserTest, WithoutTheDataSubsystemTheModuleReportsNone)
{
	FContentBrowserDataTestControl::SetAvailable(false);
	EXPECT_EQ(IContentBrowserDataModule::Get().GetSubsystem(), nullptr);
	FContentBrowserDataTestControl::SetAvailable(true);
	EXPECT_NE(IContentBrowserDataModule::Get().GetSubsystem(), nullptr);
}

TEST_F(ContentBrowserTest, AnAssetMenuContextLoadsItsSelectionAndFiltersItByClass)
{
	UStaticMesh* Rock = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/MenuContext/Rock")), TEXT("Rock"), RF_Public | RF_Standalone);
	USkeletalMesh* Hero = NewObject<USkeletalMesh>(CreatePackage(TEXT("/Game/MenuContext/Hero")), TEXT("Hero"), RF_Public | RF_Standalone);
	UContentBrowserAssetContextMenuContext* Context = NewObject<UContentBrowserAssetContextMenuContext>();
	// The middle entry names an asset that does not exist; loading skips it.
	Context->SelectedAssets = {FAssetData(Rock), FAssetData(FSoftObjectPath(TEXT("/Game/MenuContext/Missing.Missing")), UStaticMesh::StaticClass()),
		FAssetData(Hero)};

	EXPECT_EQ(Context->LoadSelectedObjects(), (TArray<UObject*>{Rock, Hero}));
	EXPECT_EQ(Context->LoadSelectedObjects<UStaticMesh>(), TArray<UStaticMesh*>{Rock});
	// LoadFirstSelectedObject returns null when more than one asset is selected.
	EXPECT_EQ(Context->LoadFirstSelectedObject<UStaticMesh>(), nullptr) << "three are selected";
	Context->SelectedAssets = {FAssetData(Hero)};
	EXPECT_EQ(Context->LoadFirstSelectedObject<USkeletalMesh>(), Hero);
	// Hero is not a static mesh, so filtering by class leaves nothing.
	EXPECT_EQ(Context->LoadFirstSelectedObject<UStaticMesh>(), nullptr);

	// Menus find it among their context objects.
	EXPECT_EQ(FToolMenuContext(Context).FindContext<UContentBrowserAssetContextMenuContext>(), Context);

	for (UObject* Asset : TArray<UObject*>{Rock, Hero})
	{
		// Clearing both flags lets CollectGarbage reclaim the meshes.
		Asset->ClearFlags(RF_Public | RF_Standalone);
	}
	CollectGarbage();
}
