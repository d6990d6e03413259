/*
 * Drives the subdivision cook dialog through a Slate test driver. Each test opens
 * SSubdivCookDialog for a skeletal mesh, a static mesh or an Alembic cache, sets its widgets and
 * clicks Cook Subdiv. It then checks the status line and its colour, the log, what was written to
 * disk and whether the window closed. A failed cook keeps the form open with a red status that
 * FailedCookStatus can rebuild from the log; a successful one links or swaps the result, saves and
 * closes. Further tests open the dialog from the level editor toolbar and the content browser
 * menus to check which selected mesh it receives.
 */
#include "Editor/SubdivCookDialog.h"

#include "AssetRegistry/AssetData.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "ContentBrowserMenuContexts.h"
#include "CorvaneEditorModule.h"
#include "Editor/EditorEngine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PropertyCustomizationHelpers.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivCookDialogTestSupport.h"
#include "SubdivInfo.h"
#include "TestResources.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PlatformMemoryTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	/** A real cache of the shared test data, or empty (the calling test skips) when it is not there. */
	FString SharedCache(const char* Name)
	{
		// The cache is looked up in the alembic folder of the shared test data.
		const std::filesystem::path Path = GetSharedTestDataPath("alembic") / Name;
		// Only a regular file counts; anything else gives an empty string.
		return std::filesystem::is_regular_file(Path) ? FString(UTF8_TO_TCHAR(Path.string().c_str())) : FString();
	}

	std::string ErrorsOf(const FLogCapture& Log)
	{
		// Collects the logged errors as UTF-8 so gtest can compare and print them.
		return TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	}
} // namespace

TEST_F(FSubdivCookDialogTest, AlembicCookOfAMissingCacheFailsIntoOneScratchAssetAndStaysOpen)
{
	// The cache path names a file that does not exist.
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, nullptr, RootDir / TEXT("Exports/Gone.abc"));
	const TSharedRef<SWidget> Cook = FindText(Dialog, TEXT("Cook Subdiv"));
	USubdivInfo* FirstScratch = nullptr;
	// The cook is clicked twice to check that a second failure reuses the first scratch asset
	// instead of making another.
	for (int32 Click = 0; Click < 2; ++Click)
	{
		SCOPED_TRACE(Click);
		FLogCapture Log;
		ASSERT_TRUE(FSlateTestDriver::Click(Cook));
		EXPECT_EQ(Exact(StatusText(*Dialog)), FailedCookStatus(Log));
		// The status starts with the name of the step that failed.
		EXPECT_TRUE(Exact(StatusText(*Dialog)).rfind("Cook failed: CookFromAlembic: ", 0) == 0) << Exact(StatusText(*Dialog));
		EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("Cook Subdiv: Alembic cook failed (see log above)"))) << ErrorsOf(Log);
		EXPECT_FALSE(Dialog->bCooked);
		EXPECT_TRUE(Dialog->CookedAlembicPath.IsEmpty());
		ASSERT_NE(Dialog->AlembicResult, nullptr);
		EXPECT_EQ(Dialog->AlembicResult->GetOuter(), GetTransientPackage());
		// Held by the form through garbage collection, not through the root set.
		EXPECT_FALSE(Dialog->AlembicResult->IsRooted());
		const TWeakObjectPtr<USubdivInfo> Scratch = Dialog->AlembicResult;
		// The weak pointer still resolves after a full collection, so the dialog keeps the scratch
		// asset reachable.
		CollectGarbage(RF_NoFlags);
		ASSERT_TRUE(Scratch.IsValid());
		// A failed cook leaves the scratch asset with no levels.
		EXPECT_EQ(Dialog->AlembicResult->Levels.Num(), 0);
		// Remembers the asset from the first click, then requires the second click to yield the
		// same one.
		FirstScratch = FirstScratch ? FirstScratch : Dialog->AlembicResult;
		EXPECT_EQ(Dialog->AlembicResult, FirstScratch);
		EXPECT_TRUE(IsOpen(Dialog));
	}
}

TEST_F(FSubdivCookDialogTest, AlembicCookWithoutCopyReadsTheCacheWhereItLiesAndCloses)
{
	const FString Cache = SharedCache("staticMeshTest.abc");
	if (Cache.IsEmpty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, "staticMeshTest.abc is absent");
	}
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, nullptr, Cache);
	ASSERT_TRUE(IsShown(Dialog, TEXT("Copy cache into the project")));
	// The second checkbox is the copy option. Toggling it makes the cook read the shared file
	// where it lies.
	ASSERT_TRUE(FSlateTestDriver::Toggle(FSlateTestDriver::FindByType(Dialog, TEXT("SCheckBox"))[1]));
	// Level 1 produces levels 0 and 1, hence the two levels checked below.
	ASSERT_TRUE(FSlateTestDriver::SetValue(FindOne(Dialog, TEXT("SSpinBox<int32>")), 1));
	FLogCapture Log;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_EQ(ErrorsOf(Log), "");
	EXPECT_TRUE(Dialog->bCooked);
	// The cooked path is the shared file itself, and no AlembicSource folder appears in the
	// project.
	EXPECT_EQ(Exact(Dialog->CookedAlembicPath), Exact(Cache));
	ASSERT_NE(Dialog->AlembicResult, nullptr);
	EXPECT_EQ(Dialog->AlembicResult->Levels.Num(), 2);
	EXPECT_EQ(Dialog->AlembicResult->GetOuter(), GetTransientPackage());
	EXPECT_FALSE(IsOpen(Dialog));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(ProjectDir + TEXT("AlembicSource"))));
}

TEST_F(FSubdivCookDialogTest, AlembicCookCopiesTheCacheIntoTheProjectFirst)
{
	const FString Shared = SharedCache("staticMeshTest.abc");
	if (Shared.IsEmpty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, "staticMeshTest.abc is absent");
	}
	// A copy placed under RootDir/Exports, outside the project, makes the dialog copy the cache in
	// before cooking.
	const FString Outside = RootDir / TEXT("Exports/staticMeshTest.abc");
	ASSERT_EQ(IFileManager::Get().Copy(*Outside, *Shared), COPY_OK);
	// The copy keeps its Exports subfolder under AlembicSource in the project.
	const FString Target = ProjectDir + TEXT("AlembicSource/Exports/staticMeshTest.abc");

	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, nullptr, Outside);
	// The next copy into the project fails once, so the first click fails and the second succeeds.
	FFileManagerTestControl::FailCopiesUnder(ProjectDir, 1);
	FLogCapture FailedLog;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	// The failure control is reset right after the click so nothing else is affected.
	FFileManagerTestControl::Reset();
	const FString Status = StatusText(*Dialog);
	const FString Prefix = TEXT("Could not copy the cache into the project: ");
	ASSERT_TRUE(Status.StartsWith(Prefix, ESearchCase::CaseSensitive)) << Exact(Status);
	const FString CopyError = Status.Mid(Prefix.Len());
	EXPECT_FALSE(CopyError.IsEmpty());
	// The same error text appears in the status after the prefix and in the log after "Cook
	// Subdiv: ", as the only error logged.
	EXPECT_EQ(ErrorsOf(FailedLog), Exact(TEXT("Cook Subdiv: ") + CopyError + TEXT("\n")));
	EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
	EXPECT_FALSE(Dialog->bCooked);
	ASSERT_NE(Dialog->AlembicResult, nullptr);
	EXPECT_EQ(Dialog->AlembicResult->Levels.Num(), 0);
	EXPECT_TRUE(IsOpen(Dialog));

	// On the second click the copy succeeds and the cook reads the copied file.
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_TRUE(Dialog->bCooked);
	EXPECT_EQ(Exact(Dialog->CookedAlembicPath), Exact(Target));
	EXPECT_TRUE(FPaths::FileExists(Target));
	// With the level left at its default, the result holds one level.
	EXPECT_EQ(Dialog->AlembicResult->Levels.Num(), 1);
	EXPECT_FALSE(IsOpen(Dialog));
}

TEST_F(FSubdivCookDialogTest, CancelClosesWithoutCooking)
{
	const FString Cache = RootDir / TEXT("Exports/S50.abc");
	// A placeholder file makes the path exist; Cancel must neither read nor copy it.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("cache"), *Cache));
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, nullptr, Cache);
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cancel"))));
	EXPECT_FALSE(IsOpen(Dialog));
	EXPECT_FALSE(Dialog->bCooked);
	// Cancel creates no scratch asset.
	EXPECT_EQ(Dialog->AlembicResult, nullptr);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(ProjectDir + TEXT("AlembicSource"))));
}

TEST_F(FSubdivCookDialogTest, SkeletalCookWithoutAnAssetLogsAndChangesNothing)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_NE(Body, nullptr);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
	const FString StatusBefore = StatusText(*Dialog);
	FLogCapture Log;
	// The button is disabled; the handler itself still refuses.
	EXPECT_FALSE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	// OnCookClicked reports the event as handled even when it refuses.
	EXPECT_TRUE(Dialog->OnCookClicked().IsEventHandled());
	// With a source mesh but no asset chosen, the error names both.
	EXPECT_EQ(ErrorsOf(Log), "Cook Subdiv: missing SubdivInfo or source mesh\n");
	EXPECT_EQ(Body->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	// The refusal leaves the mesh package clean and the status line unchanged.
	EXPECT_FALSE(Body->GetPackage()->IsDirty());
	EXPECT_EQ(Exact(StatusText(*Dialog)), Exact(StatusBefore));
	EXPECT_TRUE(IsOpen(Dialog));

	// With no source at all, the error names only the source.
	const TSharedRef<SSubdivCookDialog> NoSource = OpenDialog(nullptr, nullptr, FString());
	Log.Clear();
	NoSource->OnCookClicked();
	EXPECT_EQ(ErrorsOf(Log), "Cook Subdiv: missing source mesh\n");
}

TEST_F(FSubdivCookDialogTest, SkeletalCookFailureKeepsTheFormOpenInRed)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_NE(Body, nullptr);
	USubdivInfo* Asset = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
	SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Dialog, TEXT("SObjectPropertyEntryBox")).Get());
	ASSERT_TRUE(Picker.ChooseAsset(FAssetData(Asset)));
	// A file path that does not exist makes the cook from the skeletal mesh fail.
	ASSERT_TRUE(FSlateTestDriver::PickFilePath(FindOne(Dialog, TEXT("SFilePathPicker")), RootDir / TEXT("Gone.fbx")));
	FLogCapture Log;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("Cook Subdiv: cook failed (see log above)"))) << ErrorsOf(Log);
	// The asset keeps zero levels, and no user data links the mesh to it.
	EXPECT_EQ(Asset->Levels.Num(), 0);
	EXPECT_EQ(Body->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	EXPECT_EQ(Exact(StatusText(*Dialog)), FailedCookStatus(Log));
	EXPECT_TRUE(Exact(StatusText(*Dialog)).rfind("Cook failed: CookFromSkeletalMesh: ", 0) == 0) << Exact(StatusText(*Dialog));
	EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
	EXPECT_TRUE(IsOpen(Dialog));
}

TEST_F(FSubdivCookDialogTest, ACookTooLargeForTheMachineIsRefusedInRedAndChangesNothing)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Body, nullptr);
	ASSERT_NE(Rock, nullptr);
	USubdivInfo* Asset = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);
	const int32 LevelsBefore = Asset->Levels.Num();
	// Far less memory than level 2 of a six-quad cube needs.
	const FScopedAvailablePhysicalOverride Budget(4 << 10);
	struct FCase
	{
		const char* Name;
		USkeletalMesh* Skeletal;
		UStaticMesh* Static;
	};
	const FCase Cases[] = {
		{"skeletal", Body, nullptr},
		{"static", nullptr, Rock},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Case.Skeletal, Case.Static, FString());
		if (Case.Skeletal)
		{
			SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Dialog, TEXT("SObjectPropertyEntryBox")).Get());
			// Only the skeletal dialog needs an asset picked; the static dialog cooks straight to
			// a new mesh.
			ASSERT_TRUE(Picker.ChooseAsset(FAssetData(Asset)));
		}
		FLogCapture Log;
		ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
		// Both cases are refused at level 2, with the level left as the dialog set it.
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("BuildAllLevels failed: level 2 needs up to "))) << ErrorsOf(Log);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT(" of levels, more than the 4 KiB this process can have"))) << ErrorsOf(Log);
		// The form names the reason the cook was refused.
		EXPECT_EQ(Exact(StatusText(*Dialog)), FailedCookStatus(Log));
		EXPECT_TRUE(Exact(StatusText(*Dialog)).find("BuildAllLevels failed: level 2 needs up to ") != std::string::npos) << Exact(StatusText(*Dialog));
		EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
		EXPECT_TRUE(IsOpen(Dialog));
	}
	// After both cases the asset's levels and the mesh's user data are unchanged.
	EXPECT_EQ(Asset->Levels.Num(), LevelsBefore);
	EXPECT_EQ(Body->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	// Rock_2_Subdiv is the package the static cook would have created at this level.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Meshes/Rock_2_Subdiv")), nullptr);
}

TEST_F(FSubdivCookDialogTest, ToolbarCookButtonsOpenOneWindowForTheSelectedMesh)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	// Runs the registered menu startup callbacks so the toolbar section exists.
	FToolMenusTestControl::RunStartupCallbacks();
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_TRUE(Body && Rock);
	// First shows only Body, while Second shows both Body and Rock.
	AActor* First = SpawnActorShowing({Body});
	AActor* Second = SpawnActorShowing({Body, Rock});
	const FToolMenuSection* Section = UToolMenus::Get()->FindMenu(TEXT("LevelEditor.LevelEditorToolBar.User"))->FindSection(TEXT("Corvane"));
	ASSERT_NE(Section, nullptr);
	const TSharedPtr<SWindow> MainWindow = IMainFrameModule::Get().GetParentWindow();
	ASSERT_TRUE(MainWindow.IsValid());
	struct FCase
	{
		const TCHAR* Entry;
		UObject* Mesh;
	};
	for (const FCase& Case : {FCase{TEXT("CookSubdivSkeletalFromSelection"), Body}, FCase{TEXT("CookSubdivStaticFromSelection"), Rock}})
	{
		SCOPED_TRACE(Exact(Case.Entry));
		const FToolMenuEntry* Entry = Section->FindEntry(Case.Entry);
		ASSERT_NE(Entry, nullptr);
		Select({});
		// With nothing selected the entry does nothing, so only the main window remains.
		EXPECT_FALSE(Entry->Execute(FToolMenuContext()));
		EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);

		Select({First, Second});
		// Body is the skeletal mesh of the first selected actor. For the static entry, Rock is
		// found on Second, the only selected actor that shows a static mesh.
		ASSERT_TRUE(Entry->Execute(FToolMenuContext()));
		const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetAllWindows();
		ASSERT_EQ(Windows.Num(), 2);
		// Window 0 is the main window, so the new dialog is at index 1.
		const TSharedRef<SWindow> Window = Windows[1];
		EXPECT_EQ(Exact(Window->GetTitle().ToString()), "Cook Zephrel");
		// The title is a localized text with the key CookWindowTitle.
		EXPECT_EQ(Window->GetTitle().GetKey(), FString(TEXT("CookWindowTitle")));
		EXPECT_FALSE(Window->IsModalWindow());
		EXPECT_EQ(Window->GetSizingRule(), ESizingRule::Autosized);
		EXPECT_FALSE(Window->HasMaximizeBox());
		EXPECT_EQ(Window->GetParentWindow(), MainWindow);
		ASSERT_EQ(Window->GetContent()->GetType(), FName(TEXT("SSubdivCookDialog")));
		const SSubdivCookDialog& Dialog = static_cast<const SSubdivCookDialog&>(Window->GetContent().Get());
		EXPECT_EQ(Dialog.SourceMesh, Case.Mesh);
		// The window is destroyed so the next case starts with only the main window again.
		Window->RequestDestroyWindow();
	}
}

TEST_F(FSubdivCookDialogTest, AContentBrowserCookOpensOneDialogForTheFirstSelectedAssetOfItsKind)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	FToolMenusTestControl::RunStartupCallbacks();
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 2);
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	UStaticMesh* Pebble = ImportCubeStaticMesh(TEXT("/Game/Meshes/Pebble"), 1);
	ASSERT_TRUE(Body && Rock && Pebble);
	UContentBrowserAssetContextMenuContext* Selection = NewObject<UContentBrowserAssetContextMenuContext>(GetTransientPackage());
	// Rock comes before Pebble, and Body sits between them.
	Selection->SelectedAssets = {FAssetData(Rock), FAssetData(Body), FAssetData(Pebble)};
	struct FCase
	{
		const TCHAR* Menu;
		UObject* Mesh;
	};
	for (const FCase& Case : {FCase{TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"), Body}, FCase{TEXT("ContentBrowser.AssetContextMenu.StaticMesh"), Rock}})
	{
		SCOPED_TRACE(Exact(Case.Menu));
		const UToolMenu* Menu = UToolMenus::Get()->FindMenu(Case.Menu);
		const FToolMenuSection* Section = Menu ? Menu->FindSection(TEXT("Corvane")) : nullptr;
		const FToolMenuEntry* Entry = Section ? Section->FindEntry(TEXT("CookSubdiv")) : nullptr;
		ASSERT_NE(Entry, nullptr);
		// A menu opened without the content browser's selection has nothing to cook.
		Entry->Execute(FToolMenuContext());
		EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);

		// The skeletal menu picks Body although Rock comes first. The static menu picks Rock, the
		// first static mesh, not Pebble.
		ASSERT_TRUE(Entry->Execute(FToolMenuContext(Selection)));
		const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetAllWindows();
		ASSERT_EQ(Windows.Num(), 2);
		EXPECT_EQ(Exact(Windows[1]->GetTitle().ToString()), "Cook Zephrel");
		EXPECT_FALSE(Windows[1]->IsModalWindow());
		ASSERT_EQ(Windows[1]->GetContent()->GetType(), FName(TEXT("SSubdivCookDialog")));
		EXPECT_EQ(static_cast<const SSubdivCookDialog&>(Windows[1]->GetContent().Get()).SourceMesh, Case.Mesh);
		Windows[1]->RequestDestroyWindow();
	}
}

TEST_F(FSubdivCookDialogTest, SkeletalCookLinksTheMeshRedrawsPlacedComponentsSavesBothAndCloses)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 2);
	ASSERT_NE(Body, nullptr);
	USubdivInfo* Asset = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);
	// The dialog's work after a cook acts on the editor's current world, which is set to the test
	// world here.
	GEditor->GetEditorWorldContext().SetCurrentWorld(World);

	// A placed subdivision component drawing the asset, one that is not registered, and a placed skeletal mesh of the source.
	AActor* Placed = World->SpawnActor(AActor::StaticClass());
	USubdivComponent* Drawing = NewObject<USubdivComponent>(Placed);
	Drawing->SubdivInfo = Asset;
	Placed->SetRootComponent(Drawing);
	Drawing->RegisterComponent();
	// This component is never registered, so it has no render state to mark dirty.
	USubdivComponent* NotRegistered = NewObject<USubdivComponent>(Placed);
	NotRegistered->SubdivInfo = Asset;
	AActor* PlacedMesh = SpawnActorShowing({Body});
	ASSERT_TRUE(Drawing->IsRenderStateCreated());
	ASSERT_FALSE(Drawing->IsRenderStateDirty());

	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
	SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Dialog, TEXT("SObjectPropertyEntryBox")).Get());
	ASSERT_TRUE(Picker.ChooseAsset(FAssetData(Asset)));
	// Level 1 leaves the asset with two levels.
	ASSERT_TRUE(FSlateTestDriver::SetValue(FindOne(Dialog, TEXT("SSpinBox<int32>")), 1));
	FLogCapture Log;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_EQ(ErrorsOf(Log), "");

	EXPECT_EQ(Asset->Levels.Num(), 2);
	const USubdivAssetUserData* UserData = Body->GetAssetUserData<USubdivAssetUserData>();
	ASSERT_NE(UserData, nullptr);
	EXPECT_EQ(UserData->SubdivInfo, Asset);
	// The cook marks the registered component's render state dirty and skips the unregistered one.
	EXPECT_TRUE(Drawing->IsRenderStateDirty());
	EXPECT_FALSE(NotRegistered->IsRenderStateDirty());
	// The next frame rebuilds the placed component's render state from the new levels.
	World->Tick(LEVELTICK_All, 1.0f / 30.0f);
	EXPECT_FALSE(Drawing->IsRenderStateDirty());
	EXPECT_TRUE(Drawing->IsRenderStateCreated());
	// The rescan attached a subdivision component to the placed source mesh at once.
	TArray<USubdivComponent*> Attached;
	PlacedMesh->GetComponents(Attached);
	ASSERT_EQ(Attached.Num(), 1);
	EXPECT_EQ(Attached[0]->SubdivInfo, Asset);

	for (const TCHAR* Package : {TEXT("/Game/Subdiv/SI_Body"), TEXT("/Game/Meshes/Body")})
	{
		SCOPED_TRACE(Exact(Package));
		EXPECT_TRUE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(Package, FPackageName::GetAssetPackageExtension())));
		// Both packages are written and left clean.
		EXPECT_FALSE(FindPackage(nullptr, Package)->IsDirty());
	}
	EXPECT_FALSE(IsOpen(Dialog));
}

TEST_F(FSubdivCookDialogTest, SkeletalCookWhoseSaveFailsOrIsDeclinedIsReportedAsAFailure)
{
	USkeletalMesh* Body = ImportCubeSkeletalMesh(TEXT("/Game/Meshes/Body"), 1);
	ASSERT_NE(Body, nullptr);
	USubdivInfo* Asset = MakeSubdivInfoAsset(TEXT("/Game/Subdiv/SI_Body"), Body);
	const FEditorFileUtilsTestControl::FScopedReset ResetSaves;
	for (const EEditorSaveResponse Response : {EEditorSaveResponse::Decline, EEditorSaveResponse::FailCheckout})
	{
		SCOPED_TRACE(static_cast<int32>(Response));
		FEditorFileUtilsTestControl::Reset();
		FEditorFileUtilsTestControl::SetResponse(Response);
		const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(Body, nullptr, FString());
		SObjectPropertyEntryBox& Picker = static_cast<SObjectPropertyEntryBox&>(FindOne(Dialog, TEXT("SObjectPropertyEntryBox")).Get());
		ASSERT_TRUE(Picker.ChooseAsset(FAssetData(Asset)));
		FLogCapture Log;
		ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
		// One error line covers both a decline and a failed checkout.
		EXPECT_EQ(ErrorsOf(Log), "Cook Subdiv: saving the cooked asset and its mesh failed or was declined\n");
		EXPECT_EQ(Exact(StatusText(*Dialog)), "Cooked, but saving the asset and the mesh failed or was declined: they are not saved.");
		EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
		EXPECT_TRUE(IsOpen(Dialog));
		// The editor was asked once, for both packages, only to check out and save.
		const TArray<FEditorSaveCall>& Calls = FEditorFileUtilsTestControl::GetCalls();
		ASSERT_EQ(Calls.Num(), 1);
		// The asset package is listed before the mesh package.
		EXPECT_EQ(Calls[0].Packages, (TArray<UPackage*>{Asset->GetPackage(), Body->GetPackage()}));
		EXPECT_FALSE(Calls[0].bCheckDirty);
		EXPECT_FALSE(Calls[0].bPromptToSave);
		EXPECT_FALSE(Calls[0].bAlreadyCheckedOut);
		EXPECT_TRUE(Calls[0].bCanBeDeclined);
		for (const UObject* Saved : {static_cast<const UObject*>(Asset), static_cast<const UObject*>(Body)})
		{
			EXPECT_FALSE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(Saved->GetPackage()->GetName(), FPackageName::GetAssetPackageExtension())));
			// Neither package is written and both stay dirty, so the cooked changes remain in
			// memory.
			EXPECT_TRUE(Saved->GetPackage()->IsDirty());
		}
		// The dialog stays open on failure, so its window is closed here before the next response
		// is tried.
		FSlateApplication::Get().RequestDestroyWindow(FSlateApplication::Get().FindWidgetWindow(Dialog).ToSharedRef());
	}
}

TEST_F(FSubdivCookDialogTest, StaticCookFailureKeepsTheFormOpenWithTheFlowsMessageInRed)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Rock, nullptr);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Rock, FString());
	// A nonexistent FBX path makes the static bake fail.
	ASSERT_TRUE(FSlateTestDriver::PickFilePath(FindOne(Dialog, TEXT("SFilePathPicker")), RootDir / TEXT("Gone.fbx")));
	FLogCapture Log;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("Cook Subdiv: cook failed (see log above)"))) << ErrorsOf(Log);
	EXPECT_EQ(Exact(StatusText(*Dialog)), FailedCookStatus(Log));
	EXPECT_TRUE(Exact(StatusText(*Dialog)).rfind("Cook failed: CookStaticMeshToAsset: ", 0) == 0) << Exact(StatusText(*Dialog));
	EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
	// No output package exists at the default path.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Meshes/Rock_2_Subdiv")), nullptr);
	EXPECT_TRUE(IsOpen(Dialog));
}

TEST_F(FSubdivCookDialogTest, StaticCookBakesSwapsPlacedInstancesSavesAndCloses)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Rock, nullptr);
	GEditor->GetEditorWorldContext().SetCurrentWorld(World);
	AActor* Placed = SpawnActorShowing({Rock});
	const FEditorFileUtilsTestControl::FScopedReset ResetSaves;

	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Rock, FString());
	ASSERT_TRUE(FSlateTestDriver::SetValue(FindOne(Dialog, TEXT("SSpinBox<int32>")), 1));
	// Setting level 1 makes the suggested output path the source name followed by the level and
	// _Subdiv.
	EXPECT_EQ(Exact(Dialog->OutputMeshPath), "/Game/Meshes/Rock_1_Subdiv");
	FLogCapture Log;
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	EXPECT_EQ(ErrorsOf(Log), "");
	UStaticMesh* Baked = FindObject<UStaticMesh>(nullptr, TEXT("/Game/Meshes/Rock_1_Subdiv.Rock_1_Subdiv"));
	ASSERT_NE(Baked, nullptr);
	// The six-quad cube at level 1 becomes 24 quads, which make 48 triangles.
	EXPECT_EQ(Baked->GetNumTriangles(0), 48);
	TArray<UStaticMeshComponent*> Components;
	Placed->GetComponents(Components);
	ASSERT_EQ(Components.Num(), 1);
	// The placed instance now shows the bake.
	EXPECT_EQ(Components[0]->GetStaticMesh(), Baked);
	EXPECT_TRUE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(TEXT("/Game/Meshes/Rock_1_Subdiv"), FPackageName::GetAssetPackageExtension())));
	EXPECT_FALSE(IsOpen(Dialog));
}

TEST_F(FSubdivCookDialogTest, StaticCookWhoseSaveIsDeclinedStaysOpenInRed)
{
	UStaticMesh* Rock = ImportCubeStaticMesh(TEXT("/Game/Meshes/Rock"), 1);
	ASSERT_NE(Rock, nullptr);
	const FEditorFileUtilsTestControl::FScopedReset ResetSaves;
	FEditorFileUtilsTestControl::SetResponse(EEditorSaveResponse::Decline);
	const TSharedRef<SSubdivCookDialog> Dialog = OpenDialog(nullptr, Rock, FString());
	ASSERT_TRUE(FSlateTestDriver::Click(FindText(Dialog, TEXT("Cook Subdiv"))));
	// At the default level the bake is Rock_2_Subdiv. Declining its save means the source is not
	// saved either.
	EXPECT_TRUE(StatusText(*Dialog).EndsWith(
		TEXT(" Saving /Game/Meshes/Rock_2_Subdiv was declined, so /Game/Meshes/Rock was not saved either: neither is on disk."), ESearchCase::CaseSensitive))
		<< Exact(StatusText(*Dialog));
	EXPECT_EQ(StatusColor(*Dialog), FLinearColor::Red);
	// The bake's file was not written.
	EXPECT_FALSE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(TEXT("/Game/Meshes/Rock_2_Subdiv"), FPackageName::GetAssetPackageExtension())));
	EXPECT_TRUE(IsOpen(Dialog));
}
