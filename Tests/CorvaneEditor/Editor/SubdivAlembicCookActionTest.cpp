/*
 * Tests the editor action that cooks a subdivision asset from an Alembic cache. It covers turning
 * content-browser selections into a target package folder, and the guard that judges a package
 * path as free, owned by a cook of the same cache, or refused. It also covers publishing a cooked
 * scratch asset into a saved package, the file dialog that starts a cook, the menu and toolbar
 * entries, and restoring a replaced cache copy when a cook is not published.
 * SubdivAlembicCookActionTest gives each process its own project on disk, with /Game mapped to its
 * Content folder. Tests queue answers for modal windows, message boxes, file dialogs and saves
 * through the test-control classes before calling the code. Objects made during a test are
 * unrooted and garbage-collected in TearDown, so packages do not leak between tests.
 */
#include "Editor/SubdivAlembicCookAction.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "CorvaneEditorModule.h"
#include "../CorvaneProgramTestSupport.h"
#include "CorvaneEditorTestSupport.h"
#include "Engine/StaticMesh.h"
#include "FileHelpers.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "IDesktopPlatform.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "SubdivAlembicPath.h"
#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "Tests/ContentBrowserDataTestControl.h"
#include "Tests/ContentBrowserTestControl.h"
#include "Tests/DesktopPlatformTestControl.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/MessageDialogTestControl.h"
#include "Tests/PathsTestControl.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	// Menu, section and entry names under which the module registers its content-browser entry.
	// FindEntry looks them up in that order.
	const TCHAR* const AddNewMenu = TEXT("ContentBrowser.AddNewContextMenu");
	const TCHAR* const GetContentSection = TEXT("ContentBrowserGetContent");
	const TCHAR* const EntryName = TEXT("Corvane_SubdivFromAlembic");

	// Refusal text expected when the target path holds something not cooked from the given cache.
	// It is matched word for word against the guard's reason and the message box.
	FString NotCookedFrom(const FString& PackagePath, const FString& AlembicPath)
	{
		return FString::Printf(TEXT("'%s' already exists and was not cooked from '%s' — refusing to overwrite it"), *PackagePath, *AlembicPath);
	}

	/**
	 * A project folder of its own with /Game on its Content/, the main frame open, and every dialog,
	 * save and browser selection answered by the test:
	 *
	 *   <root>/Project/Content/...             packages
	 *   <root>/Project/AlembicSource/rock.abc  the cache the cook read (inside the project)
	 *   <root>/Exports/rock.abc                the cache the user chose (outside it)
	 */
	class SubdivAlembicCookActionTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The process id keeps parallel test processes apart, and the wipe clears leftovers
			// from earlier runs.
			const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivAlembicCookActionTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Project" / "Content");
			RootDir = UTF8_TO_TCHAR(Root.string().c_str());
			ProjectDir = RootDir / TEXT("Project/");
			FPathsTestControl::SetProjectDir(ProjectDir);
			ChosenPath = RootDir / TEXT("Exports/rock.abc");
			// CookedPath and OtherCachePath lie in the project's default cache folder, so they are
			// stored relative to the project. ChosenPath lies outside the project.
			CookedPath = SubdivAlembicPath::GetDefaultSourceDir() + TEXT("rock.abc");
			OtherCachePath = SubdivAlembicPath::GetDefaultSourceDir() + TEXT("other.abc");
			FSlateApplication::Create();
			IMainFrameModule::Get().CreateDefaultMainFrame(false, false);
			// Each test control is reset before use, so queued answers left over from elsewhere
			// cannot be consumed here.
			FMessageDialogTestControl::Reset();
			FDesktopPlatformTestControl::Reset();
			FEditorFileUtilsTestControl::Reset();
			// Records every in-memory asset creation the registry announces, so a test can check
			// exactly which assets were announced.
			AssetCreatedHandle = IAssetRegistry::Get()->OnInMemoryAssetCreated().AddLambda([this](UObject* Asset) { AnnouncedAssets.Add(Asset); });
		}

		virtual void TearDown() override
		{
			// The delegate is removed first because its lambda captures this fixture. Scratches
			// are unrooted before ForgetPackages, so the collection can free them too.
			IAssetRegistry::Get()->OnInMemoryAssetCreated().Remove(AssetCreatedHandle);
			for (USubdivInfo* Scratch : Scratches)
			{
				Scratch->RemoveFromRoot();
			}
			ForgetPackages();
			FSlateApplicationTestControl::ClearModalHandlers();
			FSlateApplication::Shutdown();
			FMessageDialogTestControl::Reset();
			FDesktopPlatformTestControl::Reset();
			FEditorFileUtilsTestControl::Reset();
			FContentBrowserTestControl::Reset();
			FContentBrowserDataTestControl::SetAvailable(true);
			FPathsTestControl::SetProjectDir(FString());
			IFileManager::Get().DeleteDirectory(*RootDir, false, true);
		}

		/** A cooked scratch asset as the cook dialog leaves it: transient, rooted, recording the cache it read. */
		USubdivInfo* MakeScratch(const FSubdivCage& Cage, const FString& CachePath)
		{
			FString Error;
			const FString Name = FString::Printf(TEXT("AlembicScratch%d"), Scratches.Num());
			// Names are numbered by the current count of scratches, so several scratches in one
			// test do not clash inside the transient package.
			USubdivInfo* Scratch = MakeCookedAsset(Cage, 2, GetTransientPackage(), *Name, Error);
			if (!Scratch)
			{
				ADD_FAILURE() << TCHAR_TO_UTF8(*Error);
				return nullptr;
			}
			// Without Public and Standalone the scratch looks unlike a published asset, so a test
			// can tell that publishing made its own object.
			Scratch->ClearFlags(RF_Public | RF_Standalone);
			// Stored in the same form a cook records, which is relative when the cache is inside
			// the project.
			Scratch->SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(CachePath);
			// Rooting keeps the scratch alive through ForgetPackages' collections until TearDown.
			Scratch->AddToRoot();
			Scratches.Add(Scratch);
			return Scratch;
		}

		FAlembicCookToPublish MakeCook(const USubdivInfo* Result) const
		{
			FAlembicCookToPublish Cook;
			Cook.TargetFolder = TEXT("/Game/Chars");
			Cook.ChosenAlembicPath = ChosenPath;
			Cook.CookedAlembicPath = CookedPath;
			// With the cache named rock.abc, level 2 gives the asset name rock_2_Subdiv under
			// /Game/Chars, the path most tests check.
			Cook.Level = 2;
			Cook.Result = Result;
			return Cook;
		}

		/** Saves Asset's package to its file and drops it from memory, so only the file is left. */
		static void SaveToDiskOnly(UObject* Asset)
		{
			UPackage* Package = Asset->GetPackage();
			const FString PackageName = Package->GetName();
			FSavePackageArgs Args;
			ASSERT_TRUE(UPackage::SavePackage(Package, Asset, *FileOf(PackageName), Args));
			// After saving, the package is collected. The following assertion proves that later
			// code can only reach the asset by loading the file from disk.
			ForgetPackages();
			ASSERT_EQ(FindPackage(nullptr, *PackageName), nullptr);
		}

		/** Lets the garbage collector take every asset and package that nothing roots. */
		static void ForgetPackages()
		{
			for (TObjectIterator<UPackage> It; It; ++It)
			{
				// Only /Game packages are touched, so the transient package and engine packages
				// stay.
				if (*It != GetTransientPackage() && It->GetName().StartsWith(TEXT("/Game/")))
				{
					ForEachObjectWithOuter(*It, [](UObject* Object) {
						// Standalone objects would survive collection even when nothing refers to
						// them, so the flag is cleared before marking them as garbage. Rooted
						// objects, such as scratches, still stay.
						Object->ClearFlags(RF_Public | RF_Standalone);
						Object->MarkAsGarbage();
					});
					It->MarkAsGarbage();
				}
			}
			CollectGarbage(RF_NoFlags);
		}

		static FString FileOf(const FString& PackagePath)
		{
			// Maps a long package name to its file on disk with the asset extension, through the
			// /Game mount on the project's Content folder.
			return FPackageName::LongPackageNameToFilename(PackagePath, FPackageName::GetAssetPackageExtension());
		}

		static FString MessageBoxTexts()
		{
			FString Texts;
			for (const FRecordedMessageDialog& Dialog : FMessageDialogTestControl::GetRecorded())
			{
				// Joins every recorded message with a separator line. Used only for failure
				// output.
				Texts += Dialog.Message.ToString() + TEXT("\n--\n");
			}
			return Texts;
		}

		/** Answers the next cook window: level 1, then Cook Subdiv; a window a failed cook leaves open is closed after. */
		static void CookAtLevelOneInTheNextWindow()
		{
			FSlateApplicationTestControl::QueueModalHandler([](const TSharedRef<SWindow>& Window) {
				// Exactly one integer spin box must be present. Setting it to 1 makes asset names
				// end in _1_Subdiv.
				const TArray<TSharedRef<SWidget>> Levels = FSlateTestDriver::FindByType(Window, TEXT("SSpinBox<int32>"));
				ASSERT_EQ(Levels.Num(), 1) << TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window));
				ASSERT_TRUE(FSlateTestDriver::SetValue(Levels[0], 1));
				const TSharedPtr<SWidget> Cook = FSlateTestDriver::FindByText(Window, TEXT("Cook Subdiv"));
				ASSERT_TRUE(Cook.IsValid());
				ASSERT_TRUE(FSlateTestDriver::Click(Cook.ToSharedRef()));
			});
		}

		/** Answers the next "Alembic Cache Already Exists" question with the button labelled Label. */
		static void AnswerConflictWith(const TCHAR* Label)
		{
			FSlateApplicationTestControl::QueueModalHandler([Label](const TSharedRef<SWindow>& Window) {
				// Checks the title first, so a handler meant for the conflict question fails
				// loudly if a different window reaches it in the queue.
				ASSERT_EQ(Window->GetTitle().ToString(), FString(TEXT("Alembic Cache Already Exists")));
				const TSharedPtr<SWidget> Button = FSlateTestDriver::FindByText(Window, Label);
				ASSERT_TRUE(Button.IsValid());
				ASSERT_TRUE(FSlateTestDriver::Click(Button.ToSharedRef()));
			});
		}

		/** The names of the files in Dir, sorted. */
		static TArray<FString> FilesIn(const FString& Dir)
		{
			TArray<FString> Names;
			IFileManager::Get().FindFiles(Names, *(Dir / TEXT("*")), true, false);
			return Names;
		}

		static FString ReadText(const FString& Path)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *Path);
			return Text;
		}

		FString RootDir;
		FString ProjectDir;
		FString ChosenPath;
		FString CookedPath;
		FString OtherCachePath;
		// Rooted scratch assets, unrooted in TearDown.
		TArray<USubdivInfo*> Scratches;
		// Assets announced through OnInMemoryAssetCreated since SetUp, in announcement order.
		TArray<UObject*> AnnouncedAssets;
		FDelegateHandle AssetCreatedHandle;
	};

	using SubdivAlembicCookTargetTest = SubdivAlembicCookActionTest;
} // namespace

TEST_F(SubdivAlembicCookTargetTest, VirtualFoldersBecomePackagePathsOrNothing)
{
	struct FCase
	{
		const TCHAR* Virtual;
		const TCHAR* Expected;
	};
	// Only paths under the /All virtual root, or paths that are already package paths, map to a
	// package folder. For example, /All/Game/SKM drops /All to give /Game/SKM. A root on its own,
	// a lower-case /all, relative text and the empty string all give an empty result.
	const FCase Cases[] = {
		{TEXT("/All/Game/SKM"), TEXT("/Game/SKM")},
		{TEXT("/Game/SKM"), TEXT("/Game/SKM")},
		// A root alone names no package folder.
		{TEXT("/All/Game"), TEXT("")},
		{TEXT("/All"), TEXT("")},
		{TEXT("/All/"), TEXT("")},
		{TEXT("/all/Game/SKM"), TEXT("")},
		{TEXT("not/a/path"), TEXT("")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Virtual));
		EXPECT_EQ(VirtualFolderToPackagePath(Case.Virtual), FString(Case.Expected));
	}
}

TEST_F(SubdivAlembicCookTargetTest, TheTargetFolderIsTheFirstUsableSelectionElseGame)
{
	struct FCase
	{
		const char* Name;
		TArray<FString> Selected;
		const TCHAR* WithData;
		const TCHAR* WithoutData;
	};
	const FCase Cases[] = {
		{"empty selection", {}, TEXT("/Game"), TEXT("/Game")},
		{"virtual folder", {TEXT("/All/Game/SKM")}, TEXT("/Game/SKM"), TEXT("/Game/SKM")},
		{"package folder", {TEXT("/Game/SKM")}, TEXT("/Game/SKM"), TEXT("/Game/SKM")},
		{"the virtual root", {TEXT("/All")}, TEXT("/Game"), TEXT("/Game")},
		{"not a path", {TEXT("not/a/path")}, TEXT("/Game"), TEXT("/Game")},
		// The data subsystem skips what it cannot convert; the fallback only looks at the first path.
		{"root then folder", {TEXT("/All"), TEXT("/All/Game/Props")}, TEXT("/Game/Props"), TEXT("/Game")},
		{"two folders", {TEXT("/All/Game/A"), TEXT("/All/Game/B")}, TEXT("/Game/A"), TEXT("/Game/A")},
	};
	// Every case runs with the content browser's data subsystem available and unavailable. Results
	// differ only when the first selected path is unusable and a later one is usable. For example,
	// /All followed by /All/Game/Props gives /Game/Props with the subsystem, but the /Game
	// fallback without it.
	for (const bool bDataAvailable : {true, false})
	{
		FContentBrowserDataTestControl::SetAvailable(bDataAvailable);
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Case.Name) + (bDataAvailable ? " with" : " without") + " the content browser's data");
			EXPECT_EQ(ResolveAlembicCookTargetFolder(Case.Selected), FString(bDataAvailable ? Case.WithData : Case.WithoutData));
		}
	}
}

TEST_F(SubdivAlembicCookActionTest, TheGuardJudgesWhatIsAlreadyAtThePath)
{
	// Saved to disk and dropped from memory, so the guard has to load each one.
	{
		UPackage* Package = CreatePackage(TEXT("/Game/Guard/Mesh"));
		// Mesh: a package whose asset has the expected name but is of another class.
		SaveToDiskOnly(NewObject<UStaticMesh>(Package, TEXT("Mesh"), RF_Public | RF_Standalone));
		USubdivInfo* Other = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Guard/FromOther")), TEXT("FromOther"), RF_Public | RF_Standalone);
		Other->SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(OtherCachePath);
		SaveToDiskOnly(Other);
		SaveToDiskOnly(NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Guard/FromFbx")), TEXT("FromFbx"), RF_Public | RF_Standalone));
		// The Same asset records CookedPath in its stored form, which is relative although
		// CookedPath is absolute, so the guard has to compare both in one form.
		USubdivInfo* Same = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Guard/Same")), TEXT("Same"), RF_Public | RF_Standalone);
		Same->SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(CookedPath);
		ASSERT_FALSE(FPaths::IsRelative(CookedPath));
		ASSERT_TRUE(FPaths::IsRelative(Same->SourceAlembicPath)) << "a cache inside the project is stored relative to it";
		SaveToDiskOnly(Same);
		// Renamed: a package whose only asset has a name other than the package's short name,
		// which the guard treats as free.
		SaveToDiskOnly(NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Guard/Renamed")), TEXT("SomethingElse"), RF_Public | RF_Standalone));
		// Broken: a file at the package's path that is not a package, to reach the load failure.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("not a package"), *FileOf(TEXT("/Game/Guard/Broken"))));
	}

	struct FCase
	{
		const char* Name;
		FString PackagePath;
		EAlembicPublishVerdict Verdict;
		bool bPackage;
		bool bExisting;
		FString Reason;
	};
	// Non-null starting outputs show that the guard resets Package and Existing even when it
	// refuses.
	USubdivInfo* StaleExisting = NewObject<USubdivInfo>(GetTransientPackage());
	// bPackage tells whether the guard hands back the package, and bExisting whether it hands back
	// an asset with the package's short name. Only the Ours verdict returns both. The Renamed
	// package comes back without an asset, and a free path comes back with neither.
	const FCase Cases[] = {
		{"free", TEXT("/Game/Guard/Free"), EAlembicPublishVerdict::Free, false, false, FString()},
		{"empty path", FString(), EAlembicPublishVerdict::Refused, false, false, TEXT("no output package path")},
		{"another class", TEXT("/Game/Guard/Mesh"), EAlembicPublishVerdict::Refused, true, false, NotCookedFrom(TEXT("/Game/Guard/Mesh"), CookedPath)},
		{"another cache", TEXT("/Game/Guard/FromOther"), EAlembicPublishVerdict::Refused, true, false, NotCookedFrom(TEXT("/Game/Guard/FromOther"), CookedPath)},
		{"not from Alembic", TEXT("/Game/Guard/FromFbx"), EAlembicPublishVerdict::Refused, true, false, NotCookedFrom(TEXT("/Game/Guard/FromFbx"), CookedPath)},
		{"the same cache", TEXT("/Game/Guard/Same"), EAlembicPublishVerdict::Ours, true, true, FString()},
		{"a package without the asset", TEXT("/Game/Guard/Renamed"), EAlembicPublishVerdict::Free, true, false, FString()},
		{"unloadable", TEXT("/Game/Guard/Broken"), EAlembicPublishVerdict::Refused, false, false,
			TEXT("'/Game/Guard/Broken' already exists on disk but could not be loaded — refusing to overwrite it")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Outputs start as stale objects: the guard clears them.
		UPackage* Package = GetTransientPackage();
		USubdivInfo* Existing = StaleExisting;
		FString Reason = TEXT("stale");
		EXPECT_EQ(ValidateAlembicPublishTarget(Case.PackagePath, CookedPath, Package, Existing, Reason), Case.Verdict);
		EXPECT_EQ(Reason, Case.Reason);
		ASSERT_EQ(Package != nullptr, Case.bPackage);
		if (Package)
		{
			EXPECT_EQ(Package->GetName(), Case.PackagePath);
		}
		ASSERT_EQ(Existing != nullptr, Case.bExisting);
		if (Existing)
		{
			EXPECT_EQ(Existing->GetPackage(), Package);
			EXPECT_EQ(Existing->GetName(), FPackageName::GetShortName(Case.PackagePath));
		}
	}

	// A bare asset name has no root to live under: the path check's own reason.
	UPackage* Package = nullptr;
	USubdivInfo* Existing = nullptr;
	FString Reason;
	// A name without a leading root fails the package-name check. Its reason starts with the
	// quoted path.
	EXPECT_EQ(ValidateAlembicPublishTarget(TEXT("rock_2_Subdiv"), CookedPath, Package, Existing, Reason), EAlembicPublishVerdict::Refused);
	EXPECT_TRUE(Reason.StartsWith(TEXT("'rock_2_Subdiv' is not a valid asset path: "))) << TCHAR_TO_UTF8(*Reason);
	// The guard only judges free paths. It never creates them.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Guard/Free")), nullptr) << "the guard never creates a package";
}

TEST_F(SubdivAlembicCookActionTest, ACookIsPublishedUnderTheCacheAndLevelAndSaved)
{
	// The cube cage has 8 vertices, which is checked again after reloading.
	USubdivInfo* Scratch = MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None), CookedPath);
	ASSERT_NE(Scratch, nullptr);
	FLogCapture Log;
	USubdivInfo* Asset = PublishAlembicCook(MakeCook(Scratch));
	ASSERT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error)) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_EQ(Asset->GetName(), FString(TEXT("rock_2_Subdiv")));
	EXPECT_EQ(Asset->GetPackage()->GetName(), FString(TEXT("/Game/Chars/rock_2_Subdiv")));
	EXPECT_TRUE(Asset->HasAllFlags(RF_Public | RF_Standalone));
	// The published asset is a new public, standalone object in the target package, not the
	// scratch itself.
	EXPECT_NE(Asset, Scratch);
	EXPECT_EQ(Asset->NumCageVertices, 8);
	// Exactly one creation is announced, and it is for the new asset.
	EXPECT_EQ(AnnouncedAssets, TArray<UObject*>{Asset});
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty()) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));

	// One save call covers just the new package. It neither prompts nor checks dirtiness, and it
	// may be declined.
	const TArray<FEditorSaveCall>& Saves = FEditorFileUtilsTestControl::GetCalls();
	ASSERT_EQ(Saves.Num(), 1);
	EXPECT_EQ(Saves[0].Packages, TArray<UPackage*>{Asset->GetPackage()});
	EXPECT_FALSE(Saves[0].bCheckDirty);
	EXPECT_FALSE(Saves[0].bPromptToSave);
	EXPECT_FALSE(Saves[0].bAlreadyCheckedOut);
	EXPECT_TRUE(Saves[0].bCanBeDeclined);
	EXPECT_FALSE(Asset->GetPackage()->IsDirty());

	// The file holds the asset: read back into an empty memory.
	ASSERT_TRUE(FPaths::FileExists(FileOf(TEXT("/Game/Chars/rock_2_Subdiv"))));
	// Dropping everything from memory and loading the file proves that SourceAlembicPath and the
	// cage data were written to disk, not only kept in memory.
	ForgetPackages();
	UPackage* Loaded = LoadPackage(nullptr, TEXT("/Game/Chars/rock_2_Subdiv"), LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	const USubdivInfo* Reloaded = FindObject<USubdivInfo>(Loaded, TEXT("rock_2_Subdiv"));
	ASSERT_NE(Reloaded, nullptr);
	EXPECT_EQ(Reloaded->SourceAlembicPath, Scratch->SourceAlembicPath);
	EXPECT_EQ(Reloaded->NumCageVertices, 8);
}

TEST_F(SubdivAlembicCookActionTest, RepublishingTheSameCacheReplacesTheEarlierAssetInPlace)
{
	USubdivInfo* First = PublishAlembicCook(MakeCook(MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None), CookedPath)));
	ASSERT_NE(First, nullptr) << TCHAR_TO_UTF8(*MessageBoxTexts());
	const int64 FirstSize = IFileManager::Get().FileSize(*FileOf(TEXT("/Game/Chars/rock_2_Subdiv")));

	// Publishing again from the same cache reuses the existing asset object, so references to it
	// stay valid. Its cage becomes the quad's 4 vertices, and the saved file changes size.
	USubdivInfo* Second = PublishAlembicCook(MakeCook(MakeScratch(MakeUnitQuadCage(), CookedPath)));
	EXPECT_EQ(Second, First) << "references to the earlier cook stay valid";
	EXPECT_EQ(First->NumCageVertices, 4);
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty()) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_EQ(FEditorFileUtilsTestControl::GetCalls().Num(), 2);
	EXPECT_NE(IFileManager::Get().FileSize(*FileOf(TEXT("/Game/Chars/rock_2_Subdiv"))), FirstSize);

	// Also when the earlier cook is only on disk.
	ForgetPackages();
	// With memory cleared, the guard has to load the saved asset from disk and recognise it as
	// ours. The cube cook then brings the file back to its first size.
	USubdivInfo* Third = PublishAlembicCook(MakeCook(MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None), CookedPath)));
	ASSERT_NE(Third, nullptr) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_EQ(Third->NumCageVertices, 8);
	EXPECT_EQ(IFileManager::Get().FileSize(*FileOf(TEXT("/Game/Chars/rock_2_Subdiv"))), FirstSize);
}

TEST_F(SubdivAlembicCookActionTest, ARefusedTargetIsReportedAndNothingIsWritten)
{
	// A foreign asset recorded as cooked from another cache is saved and dropped from memory.
	// Publishing over it must be refused.
	USubdivInfo* Foreign = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Chars/rock_2_Subdiv")), TEXT("rock_2_Subdiv"), RF_Public | RF_Standalone);
	Foreign->SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(OtherCachePath);
	SaveToDiskOnly(Foreign);
	const FString File = FileOf(TEXT("/Game/Chars/rock_2_Subdiv"));
	TArray<uint8> Before;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, *File));

	struct FCase
	{
		const char* Name;
		FString TargetFolder;
		FString Reason;
		FString UntouchedPackage;
	};
	// The foreign asset is refused with NotCookedFrom. A folder under no root fails the path check
	// instead, and its package must never be created.
	const FCase Cases[] = {
		{"an asset from another cache", TEXT("/Game/Chars"), NotCookedFrom(TEXT("/Game/Chars/rock_2_Subdiv"), CookedPath), FString()},
		{"a folder under no root", TEXT("/Nowhere"), FString(), TEXT("/Nowhere/rock_2_Subdiv")},
	};
	USubdivInfo* Scratch = MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None), CookedPath);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMessageDialogTestControl::Reset();
		FAlembicCookToPublish Cook = MakeCook(Scratch);
		Cook.TargetFolder = Case.TargetFolder;
		// The queued Ok dismisses the message box. bAnsweredByDefault being false proves that this
		// queue supplied the answer.
		FMessageDialogTestControl::QueueAnswer(EAppReturnType::Ok);
		FLogCapture Log;
		EXPECT_EQ(PublishAlembicCook(Cook), nullptr);
		const TArray<FRecordedMessageDialog> Boxes = FMessageDialogTestControl::GetRecorded();
		ASSERT_EQ(Boxes.Num(), 1);
		EXPECT_EQ(Boxes[0].Type, EAppMsgType::Ok);
		EXPECT_FALSE(Boxes[0].bAnsweredByDefault);
		const FString Shown = Boxes[0].Message.ToString();
		const FString Prefix = TEXT("Could not save the Subdiv Info asset:\n\n");
		ASSERT_TRUE(Shown.StartsWith(Prefix, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Shown);
		const FString Reason = Shown.RightChop(Prefix.Len());
		if (!Case.Reason.IsEmpty())
		{
			EXPECT_EQ(Reason, Case.Reason);
		}
		else
		{
			EXPECT_TRUE(Reason.StartsWith(TEXT("'/Nowhere/rock_2_Subdiv' is not a valid asset path: "))) << TCHAR_TO_UTF8(*Reason);
		}
		// Each refusal also logs its reason exactly once, prefixed with 'Cook Subdiv: '.
		EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Cook Subdiv: ") + Reason), 1) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		if (!Case.UntouchedPackage.IsEmpty())
		{
			EXPECT_EQ(FindPackage(nullptr, *Case.UntouchedPackage), nullptr);
		}
	}
	// After both refusals, no save was attempted and nothing was announced. The file's bytes are
	// unchanged, and the loaded foreign asset keeps its own cache and zero cage vertices.
	EXPECT_TRUE(FEditorFileUtilsTestControl::GetCalls().IsEmpty());
	EXPECT_TRUE(AnnouncedAssets.IsEmpty());
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *File));
	EXPECT_EQ(After, Before);
	const USubdivInfo* Kept = FindObject<USubdivInfo>(FindPackage(nullptr, TEXT("/Game/Chars/rock_2_Subdiv")), TEXT("rock_2_Subdiv"));
	ASSERT_NE(Kept, nullptr);
	EXPECT_EQ(Kept->SourceAlembicPath, SubdivAlembicPath::MakeStorablePath(OtherCachePath));
	EXPECT_EQ(Kept->NumCageVertices, 0);
}

TEST_F(SubdivAlembicCookActionTest, ASaveThatFailsOrIsDeclinedIsReportedAsAFailure)
{
	// A declined save and a failed checkout are both reported as not saved. Each shows one message
	// naming the package and logs one error, after exactly one save attempt that writes no file.
	for (const EEditorSaveResponse Response : {EEditorSaveResponse::Decline, EEditorSaveResponse::FailCheckout})
	{
		SCOPED_TRACE(Response == EEditorSaveResponse::Decline ? "declined" : "failed");
		FMessageDialogTestControl::Reset();
		FEditorFileUtilsTestControl::Reset();
		FEditorFileUtilsTestControl::SetResponse(Response);
		FMessageDialogTestControl::QueueAnswer(EAppReturnType::Ok);
		FLogCapture Log;
		EXPECT_EQ(PublishAlembicCook(MakeCook(MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None), CookedPath))), nullptr);
		const TArray<FRecordedMessageDialog> Boxes = FMessageDialogTestControl::GetRecorded();
		ASSERT_EQ(Boxes.Num(), 1);
		EXPECT_EQ(Boxes[0].Message.ToString(), FString(TEXT("The Subdiv Info asset was cooked but not saved:\n\n/Game/Chars/rock_2_Subdiv")));
		EXPECT_EQ(Boxes[0].Type, EAppMsgType::Ok);
		EXPECT_FALSE(Boxes[0].bAnsweredByDefault);
		EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Cook Subdiv: '/Game/Chars/rock_2_Subdiv' was not saved")), 1);
		EXPECT_EQ(FEditorFileUtilsTestControl::GetCalls().Num(), 1);
		EXPECT_FALSE(FPaths::FileExists(FileOf(TEXT("/Game/Chars/rock_2_Subdiv"))));
	}
}

TEST_F(SubdivAlembicCookActionTest, AConfirmedCookWithoutAResultPublishesNothing)
{
	FLogCapture Log;
	// A confirmed cook whose Result is null only logs an error. It shows no message box, creates
	// no package and attempts no save.
	EXPECT_EQ(PublishAlembicCook(MakeCook(nullptr)), nullptr);
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Cook Subdiv: confirmed Alembic cook has no result object")), 1);
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty());
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Chars/rock_2_Subdiv")), nullptr);
	EXPECT_TRUE(FEditorFileUtilsTestControl::GetCalls().IsEmpty());
}

TEST_F(SubdivAlembicCookActionTest, TheFileDialogAsksForOneCacheOverTheMainFrameAndCancelDoesNothing)
{
	const TSharedPtr<SWindow> MainFrame = IMainFrameModule::Get().GetParentWindow();
	ASSERT_TRUE(MainFrame.IsValid() && MainFrame->GetNativeWindow().IsValid());
	const FString StartDir = SubdivAlembicPath::GetDefaultSourceDir();
	ASSERT_FALSE(FPaths::DirectoryExists(StartDir));
	// The first call is cancelled and the second returns no files. Both must publish nothing and
	// leave only the main frame open.
	FDesktopPlatformTestControl::QueueCancel();
	FDesktopPlatformTestControl::QueueOpenFileAnswer({});

	CookSubdivFromAlembic(TEXT("/Game/Chars"));
	CookSubdivFromAlembic(TEXT("/Game/Chars"));

	const TArray<FRecordedFileDialog> Dialogs = FDesktopPlatformTestControl::GetRecorded();
	ASSERT_EQ(Dialogs.Num(), 2);
	// The dialog is parented to the main frame's OS window handle and starts in the project's
	// default cache folder, which is created for it. It offers only *.abc files, with no flags, so
	// a single file is chosen.
	EXPECT_EQ(Dialogs[0].ParentWindowHandle, MainFrame->GetNativeWindow()->GetOSWindowHandle());
	EXPECT_EQ(Dialogs[0].DialogTitle, FString(TEXT("Choose an Alembic cache")));
	EXPECT_EQ(Dialogs[0].DefaultPath, StartDir);
	EXPECT_TRUE(Dialogs[0].DefaultFile.IsEmpty());
	EXPECT_EQ(Dialogs[0].FileTypes, FString(TEXT("Alembic caches (*.abc)|*.abc")));
	EXPECT_EQ(Dialogs[0].Flags, static_cast<uint32>(EFileDialogFlags::None));
	EXPECT_TRUE(FPaths::DirectoryExists(StartDir)) << "the dialog starts in the project's cache folder, made for it";
	EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty());
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Chars/rock_2_Subdiv")), nullptr);

	// Without the main frame's window the dialog has no parent.
	MainFrame->RequestDestroyWindow();
	FDesktopPlatformTestControl::QueueCancel();
	CookSubdivFromAlembic(TEXT("/Game"));
	ASSERT_EQ(FDesktopPlatformTestControl::GetRecorded().Num(), 3);
	// Once the main frame's window is destroyed, the next dialog has a null parent handle.
	EXPECT_EQ(FDesktopPlatformTestControl::GetRecorded()[2].ParentWindowHandle, nullptr);
}

TEST_F(SubdivAlembicCookActionTest, WithoutADesktopPlatformNothingHappens)
{
	// With no desktop platform, the action returns before creating the cache folder. It records no
	// dialog and logs nothing.
	FDesktopPlatformTestControl::SetAvailable(false);
	FLogCapture Log;
	CookSubdivFromAlembic(TEXT("/Game/Chars"));
	EXPECT_TRUE(FDesktopPlatformTestControl::GetRecorded().IsEmpty());
	EXPECT_FALSE(FPaths::DirectoryExists(SubdivAlembicPath::GetDefaultSourceDir()));
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty());
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty());
}

namespace
{
	/** The editor module up with its menus, and a desktop whose file dialogs the test answers. */
	class SubdivAlembicCookMenuTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			FDesktopPlatformTestControl::Reset();
		}
		virtual void TearDown() override
		{
			FDesktopPlatformTestControl::Reset();
			FCorvaneEditorTest::TearDown();
		}

		static const FToolMenuEntry* FindEntry()
		{
			// Returns null as soon as the menu, the section or the entry is missing, so callers
			// can check for absence without a crash.
			UToolMenu* Menu = UToolMenus::Get()->FindMenu(AddNewMenu);
			const FToolMenuSection* Section = Menu ? Menu->FindSection(GetContentSection) : nullptr;
			return Section ? Section->FindEntry(EntryName) : nullptr;
		}
	};
} // namespace

TEST_F(SubdivAlembicCookMenuTest, TheNewContentMenuOffersTheAlembicCookWhileTheModuleIsLoaded)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	// The entry appears only after the menu system's startup callbacks run.
	EXPECT_EQ(FindEntry(), nullptr) << "menus wait for the menu system";
	FToolMenusTestControl::RunStartupCallbacks();
	const FToolMenuEntry* Entry = FindEntry();
	ASSERT_NE(Entry, nullptr);
	const FText Label = Entry->Label.Get();
	const FText ToolTip = Entry->ToolTip.Get();
	// The label and tooltip are localised texts with fixed namespaces and keys. The entry has no
	// icon and acts as a plain button.
	EXPECT_EQ(Label.ToString(), FString(TEXT("Subdiv from Alembic...")));
	EXPECT_EQ(Label.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(Label.GetKey(), FString(TEXT("AbcCookLabel")));
	EXPECT_EQ(ToolTip.ToString(), FString(TEXT("Cook a subdivision asset from an Alembic cache.")));
	EXPECT_EQ(ToolTip.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(ToolTip.GetKey(), FString(TEXT("AbcCookTip")));
	EXPECT_FALSE(Entry->Icon.Get().IsSet());
	EXPECT_EQ(Entry->Type, EMultiBlockType::MenuEntry);
	EXPECT_EQ(Entry->UserInterfaceActionType, EUserInterfaceActionType::Button);

	// The entry and the toolbar's "Cook ABC" button both ask for a cache.
	FDesktopPlatformTestControl::QueueCancel();
	FDesktopPlatformTestControl::QueueCancel();
	// Running the menu entry and the toolbar button each opens the same file dialog. Both dialogs
	// are answered with a queued cancel.
	EXPECT_TRUE(Entry->Execute(FToolMenuContext()));
	const FToolMenuSection* Toolbar = UToolMenus::Get()->FindMenu(TEXT("LevelEditor.LevelEditorToolBar.User"))->FindSection(TEXT("Corvane"));
	ASSERT_NE(Toolbar, nullptr);
	ASSERT_NE(Toolbar->FindEntry(TEXT("CookSubdivAlembic")), nullptr);
	EXPECT_TRUE(Toolbar->FindEntry(TEXT("CookSubdivAlembic"))->Execute(FToolMenuContext()));
	const TArray<FRecordedFileDialog> Dialogs = FDesktopPlatformTestControl::GetRecorded();
	ASSERT_EQ(Dialogs.Num(), 2);
	EXPECT_EQ(Dialogs[0].DialogTitle, FString(TEXT("Choose an Alembic cache")));
	EXPECT_EQ(Dialogs[1].DialogTitle, FString(TEXT("Choose an Alembic cache")));

	// Unloading the editor module removes the entry again.
	UnloadEditorModule();
	EXPECT_EQ(FindEntry(), nullptr);
}

TEST_F(SubdivAlembicCookMenuTest, UnregisteringRemovesTheEntryOnlyWhileTheMenuSystemIsLoaded)
{
	FToolMenusTestControl::RunStartupCallbacks();
	RegisterAlembicCookMenuEntry();
	ASSERT_NE(FindEntry(), nullptr);
	ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("ToolMenus")));
	// Unregistering while ToolMenus is unloaded changes nothing, so the entry is still there once
	// the module is back. Unregistering with it loaded removes the entry but leaves the content
	// browser's own section.
	UnregisterAlembicCookMenuEntry();
	EXPECT_NE(FindEntry(), nullptr);
	ASSERT_NE(FModuleManager::Get().LoadModule(TEXT("ToolMenus")), nullptr);
	UnregisterAlembicCookMenuEntry();
	EXPECT_EQ(FindEntry(), nullptr);
	EXPECT_NE(UToolMenus::Get()->FindMenu(AddNewMenu)->FindSection(GetContentSection), nullptr) << "the section is the content browser's";
}

TEST_F(SubdivAlembicCookActionTest, ACacheChosenAndCookedInTheDialogIsPublishedIntoTheTargetFolderAndSaved)
{
	// A one-quad cache exported outside the project; the dialog copies it in before cooking.
	const std::filesystem::path Exports = std::filesystem::path(TCHAR_TO_UTF8(*RootDir)) / "Exports";
	std::filesystem::create_directories(Exports);
	// WriteQuadCache writes a one-quad cache named quad.abc, so at level 1 the asset becomes
	// quad_1_Subdiv.
	const FString CachePath = UTF8_TO_TCHAR(WriteQuadCache(Exports).c_str());
	FDesktopPlatformTestControl::QueueOpenFileAnswer({CachePath});
	FString Title;
	// These start values are the opposite of the expected ones, so each check proves the handler
	// actually ran.
	ESizingRule SizingRule = ESizingRule::UserSized;
	bool bMinimize = true;
	bool bMaximize = true;
	bool bModal = false;
	TSharedPtr<SWindow> Parent;
	// The window's properties are captured by reference and checked after the modal loop returns,
	// because failing inside the handler would only end the lambda.
	FSlateApplicationTestControl::QueueModalHandler([&](const TSharedRef<SWindow>& Window) {
		Title = Window->GetTitle().ToString();
		SizingRule = Window->GetSizingRule();
		bMinimize = Window->HasMinimizeBox();
		bMaximize = Window->HasMaximizeBox();
		bModal = Window->IsModalWindow();
		Parent = Window->GetParentWindow();
		const TArray<TSharedRef<SWidget>> Levels = FSlateTestDriver::FindByType(Window, TEXT("SSpinBox<int32>"));
		ASSERT_EQ(Levels.Num(), 1) << TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window));
		ASSERT_TRUE(FSlateTestDriver::SetValue(Levels[0], 1));
		const TSharedPtr<SWidget> Cook = FSlateTestDriver::FindByText(Window, TEXT("Cook Subdiv"));
		ASSERT_TRUE(Cook.IsValid()) << TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window));
		ASSERT_TRUE(FSlateTestDriver::Click(Cook.ToSharedRef())) << TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window));
	});
	FLogCapture Log;

	CookSubdivFromAlembic(TEXT("/Game/Chars"));

	// The single handler was used, so exactly one modal window opened. It had to be an autosized
	// modal window without minimise or maximise boxes, parented to the main frame.
	EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0);
	EXPECT_EQ(Title, FString(TEXT("Cook Zephrel from Alembic")));
	EXPECT_EQ(SizingRule, ESizingRule::Autosized);
	EXPECT_FALSE(bMinimize);
	EXPECT_FALSE(bMaximize);
	EXPECT_TRUE(bModal);
	EXPECT_EQ(Parent, IMainFrameModule::Get().GetParentWindow());
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty()) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	ASSERT_EQ(FEditorFileUtilsTestControl::GetCalls().Num(), 1);
	ASSERT_TRUE(FPaths::FileExists(FileOf(TEXT("/Game/Chars/quad_1_Subdiv"))));

	ForgetPackages();
	UPackage* Loaded = LoadPackage(nullptr, TEXT("/Game/Chars/quad_1_Subdiv"), LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	const USubdivInfo* Asset = FindObject<USubdivInfo>(Loaded, TEXT("quad_1_Subdiv"));
	ASSERT_NE(Asset, nullptr);
	EXPECT_TRUE(Asset->HasAllFlags(RF_Public | RF_Standalone));
	EXPECT_EQ(Asset->NumCageVertices, 4);
	// Cooked from the project's copy, stored relative to the project.
	EXPECT_EQ(Asset->SourceAlembicPath, FString(TEXT("AlembicSource/Exports/quad.abc")));
}

TEST_F(SubdivAlembicCookActionTest, ClosingTheDialogWithoutCookingPublishesNothing)
{
	FDesktopPlatformTestControl::QueueOpenFileAnswer({RootDir / TEXT("Exports/rock.abc")});
	// Clicking Cancel in the cook window closes it. Only the main frame remains, and nothing is
	// saved, shown or logged as an error.
	FSlateApplicationTestControl::QueueModalHandler([](const TSharedRef<SWindow>& Window) {
		const TSharedPtr<SWidget> Cancel = FSlateTestDriver::FindByText(Window, TEXT("Cancel"));
		ASSERT_TRUE(Cancel.IsValid());
		ASSERT_TRUE(FSlateTestDriver::Click(Cancel.ToSharedRef()));
	});
	FLogCapture Log;
	CookSubdivFromAlembic(TEXT("/Game/Chars"));
	EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0);
	EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);
	EXPECT_TRUE(FEditorFileUtilsTestControl::GetCalls().IsEmpty());
	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty());
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Chars/rock_2_Subdiv")), nullptr);
}

TEST_F(SubdivAlembicCookActionTest, AReplacedCacheCopyComesBackUnlessTheCookIsPublished)
{
	const FDateTime EarlierTime(2023, 1, 2, 3, 4, 5);
	struct FCase
	{
		/** Also the folder the cache is exported into, so each case has a copy target of its own. */
		const char* Name;
		bool bBrokenCache;
		bool bEarlierCopy;
		const TCHAR* TargetFolder;
		bool bPublished;
	};
	// The cases cover a cook that fails on a broken cache and a publish that is refused, each with
	// and without an earlier project copy that the Replace answer overwrote. Only a published cook
	// keeps the new copy.
	const FCase Cases[] = {
		{"CookFails", true, true, TEXT("/Game/Chars"), false},
		{"PublishRefused", false, true, TEXT("/Nowhere"), false},
		{"FirstCookRefused", false, false, TEXT("/Nowhere"), false},
		{"FirstCookFails", true, false, TEXT("/Game/Chars"), false},
		{"Published", false, true, TEXT("/Game/Chars"), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMessageDialogTestControl::Reset();
		const std::filesystem::path Exports = std::filesystem::path(TCHAR_TO_UTF8(*RootDir)) / "Exports" / Case.Name;
		std::filesystem::create_directories(Exports);
		const FString CachePath = UTF8_TO_TCHAR(WriteQuadCache(Exports).c_str());
		if (Case.bBrokenCache)
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("this is not an Alembic cache"), *CachePath));
		}
		const FString CopyDir = SubdivAlembicPath::GetDefaultSourceDir() + UTF8_TO_TCHAR(Case.Name);
		const FString CopyPath = CopyDir / TEXT("quad.abc");
		if (Case.bEarlierCopy)
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("earlier copy"), *CopyPath));
			ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*CopyPath, EarlierTime));
		}
		FDesktopPlatformTestControl::QueueOpenFileAnswer({CachePath});
		// Handlers run in the order windows open. The cook window comes first, and the conflict
		// question opens from within it when the cook copies the cache.
		CookAtLevelOneInTheNextWindow();
		if (Case.bEarlierCopy)
		{
			AnswerConflictWith(TEXT("Replace"));
		}
		// An Ok is queued in every case. Cases that show no message box leave it unused, and the
		// Reset at the end of the loop discards it.
		FMessageDialogTestControl::QueueAnswer(EAppReturnType::Ok);

		CookSubdivFromAlembic(Case.TargetFolder);

		EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0);
		// Only the main frame remains, so a cook window that a failed cook left open has been
		// closed.
		EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);
		EXPECT_EQ(FPaths::FileExists(FileOf(TEXT("/Game/Chars/quad_1_Subdiv"))), Case.bPublished) << TCHAR_TO_UTF8(*MessageBoxTexts());
		if (Case.bPublished)
		{
			// A published cook keeps the new copy, which matches the exported cache's size, and no
			// set-aside file is left beside it.
			EXPECT_EQ(IFileManager::Get().FileSize(*CopyPath), IFileManager::Get().FileSize(*CachePath)) << "the published asset plays the new copy";
			EXPECT_EQ(FilesIn(CopyDir), TArray<FString>{TEXT("quad.abc")});
		}
		else if (Case.bEarlierCopy)
		{
			// Without publishing, an earlier copy returns with its content and time. Without an
			// earlier copy, the folder made for the copy is removed.
			EXPECT_EQ(ReadText(CopyPath), TEXT("earlier copy")) << "assets cooked from the earlier copy still play it";
			EXPECT_EQ(IFileManager::Get().GetTimeStamp(*CopyPath), EarlierTime);
			EXPECT_EQ(FilesIn(CopyDir), TArray<FString>{TEXT("quad.abc")});
		}
		else
		{
			EXPECT_FALSE(FPaths::DirectoryExists(CopyDir)) << "a first cook that is not published leaves no copy";
		}
		FMessageDialogTestControl::Reset();
	}
}

TEST_F(SubdivAlembicCookActionTest, ACacheWhoseNameHoldsSpacesAndDotsIsPublishedUnderAValidAssetName)
{
	struct FCase
	{
		const TCHAR* FileName;
		const TCHAR* AssetName;
	};
	// Characters not allowed in a package name, including spaces, dots and punctuation, become
	// underscores. Non-ASCII letters and hyphens stay, and the level is appended before _Subdiv.
	const FCase Cases[] = {
		{TEXT("/caches/wavy torus.v2.abc"), TEXT("wavy_torus_v2_3_Subdiv")},
		{TEXT("/caches/rock.abc"), TEXT("rock_3_Subdiv")},
		{TEXT("/caches/a,b'c&d!e~f@g#h(i)j[k]l{m}n=o;p^q%r$s`t.abc"), TEXT("a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_3_Subdiv")},
		{TEXT("/caches/ünï-code_ok.abc"), TEXT("ünï-code_ok_3_Subdiv")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.FileName));
		const FString Name = MakeAlembicCookAssetName(Case.FileName, 3);
		// Compared as UTF-8 strings, so a mismatch in the non-ASCII case prints readably.
		EXPECT_EQ(TCHAR_TO_UTF8(*Name), std::string(TCHAR_TO_UTF8(Case.AssetName)));
		FText Reason;
		// Every generated name must pass the long package name check under /Game/Chars.
		EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Game/Chars/") + Name, false, &Reason)) << TCHAR_TO_UTF8(*Reason.ToString());
	}

	// Cooked from the content browser: copied, cooked, published under that name, the copy kept.
	const std::filesystem::path Exports = std::filesystem::path(TCHAR_TO_UTF8(*RootDir)) / "Exports";
	std::filesystem::create_directories(Exports);
	const std::filesystem::path Spaced = Exports / "wavy torus.v2.abc";
	// The quad cache is renamed to a name containing a space and dots before it is chosen.
	std::filesystem::rename(WriteQuadCache(Exports), Spaced);
	FDesktopPlatformTestControl::QueueOpenFileAnswer({UTF8_TO_TCHAR(Spaced.string().c_str())});
	CookAtLevelOneInTheNextWindow();
	FLogCapture Log;

	CookSubdivFromAlembic(TEXT("/Game/Chars"));

	EXPECT_TRUE(FMessageDialogTestControl::GetRecorded().IsEmpty()) << TCHAR_TO_UTF8(*MessageBoxTexts());
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	EXPECT_TRUE(FPaths::FileExists(FileOf(TEXT("/Game/Chars/wavy_torus_v2_1_Subdiv"))));
	// The project copy keeps the original file name under the mirrored Exports folder. Only the
	// asset name is sanitised.
	EXPECT_TRUE(FPaths::FileExists(SubdivAlembicPath::GetDefaultSourceDir() + TEXT("Exports/wavy torus.v2.abc")));
}
