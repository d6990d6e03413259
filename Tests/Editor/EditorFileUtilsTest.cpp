/*
 * Tests FEditorFileUtils::PromptForCheckoutAndSave against a real temporary folder. The fixture
 * points the project folder at a per-test directory and builds two dirty static-mesh packages
 * under /Game/Saves. The tests then check which .uasset or .umap files appear under the content
 * folder. FEditorFileUtilsTestControl records each save call and sets the response the save prompt
 * gets, FFileManagerTestControl can make writes under a path fail, and both are reset by scoped
 * members when the fixture is destroyed.
 */
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FileHelpers.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/PathsTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
	/** A project folder of its own per test, with two unsaved mesh packages under /Game/Saves. */
	class FEditorFileUtilsTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const std::string TestName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
			// The test name goes into the folder and package names so each test's files and
			// packages stay apart; remove_all clears whatever a previous run left behind.
			ProjectDir = std::filesystem::temp_directory_path() / ("corvane-editor-save-" + TestName);
			std::filesystem::remove_all(ProjectDir);
			std::filesystem::create_directories(ProjectDir);
			FPathsTestControl::SetProjectDir(UTF8_TO_TCHAR(ProjectDir.string().c_str()));
			First = MakeMeshPackage(*(FString(TEXT("/Game/Saves/First_")) + UTF8_TO_TCHAR(TestName.c_str())));
			Second = MakeMeshPackage(*(FString(TEXT("/Game/Saves/Second_")) + UTF8_TO_TCHAR(TestName.c_str())));
		}

		virtual void TearDown() override
		{
			// The project folder is cleared before the directory is deleted so later code does not
			// resolve paths into a folder that no longer exists.
			FPathsTestControl::SetProjectDir(FString());
			std::filesystem::remove_all(ProjectDir);
		}

		static UPackage* MakeMeshPackage(const TCHAR* Name)
		{
			UPackage* Package = CreatePackage(Name);
			// The mesh is named after the last path segment, e.g. "/Game/Saves/First_X" gives
			// "First_X"; the package is then marked dirty so a dirty-checked save will pick it up.
			NewObject<UStaticMesh>(Package, FName(*FPaths::GetCleanFilename(Name)), RF_Public | RF_Standalone);
			Package->SetDirtyFlag(true);
			return Package;
		}

		static bool IsOnDisk(const UPackage* Package, const TCHAR* Extension = TEXT(".uasset"))
		{
			// RightChop(6) drops the six characters of "/Game/", so "/Game/Saves/First" maps to
			// the content folder plus "Saves/First.uasset".
			return IFileManager::Get().FileExists(*(FPaths::ProjectContentDir() + Package->GetName().RightChop(6) + Extension));
		}

		std::filesystem::path ProjectDir;
		UPackage* First = nullptr;
		UPackage* Second = nullptr;
		FEditorFileUtilsTestControl::FScopedReset ResetSaves;
		FFileManagerTestControl::FScopedReset ResetFiles;
	};
} // namespace

TEST_F(FEditorFileUtilsTest, SavesEveryPackageToItsFileAndRecordsTheCall)
{
	TArray<UPackage*> Failed;
	// The second argument is recorded as bCheckDirty and the last, true, as bCanBeDeclined; Failed
	// collects any package that was not saved.
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({First, Second}, false, false, &Failed, false, true), FEditorFileUtils::PR_Success);

	EXPECT_TRUE(Failed.IsEmpty());
	EXPECT_TRUE(IsOnDisk(First));
	EXPECT_TRUE(IsOnDisk(Second));
	EXPECT_FALSE(First->IsDirty());
	// A successful save also sets the package's loaded path to the file it wrote.
	EXPECT_EQ(First->GetLoadedPath(), FPaths::ProjectContentDir() + First->GetName().RightChop(6) + TEXT(".uasset"));
	ASSERT_EQ(FEditorFileUtilsTestControl::GetCalls().Num(), 1);
	const FEditorSaveCall& Call = FEditorFileUtilsTestControl::GetCalls()[0];
	EXPECT_EQ(Call.Packages, (TArray<UPackage*>{First, Second}));
	EXPECT_FALSE(Call.bCheckDirty);
	EXPECT_TRUE(Call.bCanBeDeclined);
	EXPECT_EQ(Call.Result, FEditorFileUtils::PR_Success);
}

TEST_F(FEditorFileUtilsTest, CheckingDirtinessPassesOverCleanPackagesAndNullOrTransientOnesAreNeverSaved)
{
	Second->SetDirtyFlag(false);
	// With dirty checking on, the clean Second is skipped and the call still succeeds; the null
	// entry and the transient package are passed over without failing it.
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({First, Second, nullptr, GetTransientPackage()}, true, false), FEditorFileUtils::PR_Success);
	EXPECT_TRUE(IsOnDisk(First));
	EXPECT_FALSE(IsOnDisk(Second));
}

TEST_F(FEditorFileUtilsTest, APackageHoldingAWorldIsSavedAsAMap)
{
	UPackage* MapPackage = CreatePackage(TEXT("/Game/Saves/SavedMap"));
	UWorld::InitializationValues Values;
	Values.bCreateRenderScene = false;
	// The world is created inside MapPackage without a render scene, so the package holds a UWorld
	// and is written as .umap instead of .uasset.
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("SavedMap")), MapPackage, true, ERHIFeatureLevel::Num, &Values);
	World->SetFlags(RF_Public | RF_Standalone);
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({MapPackage}, false, false), FEditorFileUtils::PR_Success);
	EXPECT_TRUE(IsOnDisk(MapPackage, TEXT(".umap")));
	EXPECT_FALSE(IsOnDisk(MapPackage));
	World->DestroyWorld(false);
}

TEST_F(FEditorFileUtilsTest, DeclinedOrFailedSavesWriteNothingAndSaySo)
{
	struct FCase
	{
		const char* Name;
		EEditorSaveResponse Response;
		bool bCanBeDeclined;
		FEditorFileUtils::EPromptReturnCode Expected;
		bool bWritten;
		int32 NumFailed;
	};
	const FCase Cases[] = {
		{"declined", EEditorSaveResponse::Decline, true, FEditorFileUtils::PR_Declined, false, 0},
		{"decline not allowed", EEditorSaveResponse::Decline, false, FEditorFileUtils::PR_Success, true, 0},
		{"check-out fails", EEditorSaveResponse::FailCheckout, true, FEditorFileUtils::PR_Failure, false, 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case starts from an empty content folder with both packages dirty and no loaded
		// path, so files written by an earlier case cannot satisfy a later one.
		std::filesystem::remove_all(ProjectDir / "Content");
		First->SetDirtyFlag(true);
		Second->SetDirtyFlag(true);
		First->SetLoadedPath(FString());
		Second->SetLoadedPath(FString());
		FEditorFileUtilsTestControl::SetResponse(Case.Response);
		TArray<UPackage*> Failed;
		EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({First, Second}, false, false, &Failed, false, Case.bCanBeDeclined), Case.Expected);
		EXPECT_EQ(IsOnDisk(First), Case.bWritten);
		EXPECT_EQ(First->IsDirty(), !Case.bWritten);
		EXPECT_EQ(Failed.Num(), Case.NumFailed);
	}
}

TEST_F(FEditorFileUtilsTest, AFileThatCannotBeWrittenFailsThatPackageOnlyAndKeepsItDirty)
{
	UPackage* Locked = MakeMeshPackage(TEXT("/Game/Locked/Mesh"));
	FFileManagerTestControl::FailWritesUnder(FPaths::ProjectContentDir() + TEXT("Locked"));
	TArray<UPackage*> Failed;
	// A single unwritable file makes the whole call return PR_Failure, yet Second is still
	// written; only Locked lands in Failed and stays dirty.
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({Locked, Second}, false, false, &Failed), FEditorFileUtils::PR_Failure);
	EXPECT_EQ(Failed, TArray<UPackage*>{Locked});
	EXPECT_TRUE(Locked->IsDirty());
	EXPECT_FALSE(IsOnDisk(Locked));
	EXPECT_TRUE(IsOnDisk(Second));
}
