/*
 * Checks the editor flow that bakes a subdivided static mesh from a source static mesh and then
 * points placed components at the bake. SwapPlacedMeshes walks a world's static mesh components
 * and replaces the source and earlier bakes of it with the new bake, in one undoable transaction.
 * It also restores what an older subdivision component changed on the instance.
 * CookAndSwapStaticMesh cooks, swaps, then saves the bake before the source and reports everything
 * in one message. Saves go through a callback the test passes in, or through the editor's save
 * path, which FEditorFileUtilsTestControl records and can make decline; FFileManagerTestControl
 * makes chosen file writes fail.
 */
#include "Components/StaticMeshComponent.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/EditorEngine.h"
#include "Editor/SubdivCookAndSwap.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "../SubdivMeshAssetTestSupport.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PathsTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>
#include <string>

namespace
{
	/**
	 * An editor world in a project folder of its own, and a 54-quad cube imported as the static mesh
	 * /Game/<Test>/Source; bakes go to /Game/<Test>/Baked.
	 */
	class SubdivCookAndSwap : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			// The test's own name gives both its folder on disk and its /Game folder, so tests
			// never share assets.
			const std::string TestName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
			Dir = MakeMeshTestDir(TestName.c_str());
			// Pointing the project at the test folder makes /Game packages map to files inside it.
			FPathsTestControl::SetProjectDir(UTF8_TO_TCHAR(Dir.string().c_str()));
			Folder = FString(TEXT("/Game/")) + UTF8_TO_TCHAR(TestName.c_str());
			Source = ImportStaticMeshForTest(WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat"), *(Folder + TEXT("/Source")));
			ASSERT_NE(Source, nullptr);
			// The bakes have nothing to do with this mesh, so it shows that swaps leave its
			// instances alone.
			Unrelated = NewObject<UStaticMesh>(CreatePackage(*(Folder + TEXT("/Unrelated"))), TEXT("Unrelated"), RF_Public | RF_Standalone);
		}

		virtual void TearDown() override
		{
			// The project dir is reset before the folder is deleted so later tests do not map
			// /Game into a removed directory.
			FPathsTestControl::SetProjectDir(FString());
			std::filesystem::remove_all(Dir);
			FCorvaneEditorTest::TearDown();
		}

		/** A placed actor whose root is a static mesh component showing Mesh, made as the editor makes them: undoable. */
		UStaticMeshComponent* Place(UStaticMesh* Mesh)
		{
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			// RF_Transactional lets the swap's transaction record the component, so the undo and
			// redo below can restore its mesh.
			UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transactional);
			Component->SetStaticMesh(Mesh);
			Actor->SetRootComponent(Component);
			// Registering puts the component in the world the swap walks.
			Component->RegisterComponent();
			return Component;
		}

		UStaticMesh* Bake(int32 Level) const
		{
			// Each level gets its own package, Baked_1 or Baked_2, so a rebake makes a second
			// asset rather than replacing the first.
			return USubdivCookBPF::CookStaticMeshToAsset(Source, Level, Folder + TEXT("/Baked_") + FString::FromInt(Level), false, FString());
		}

		static bool IsOnDisk(const UObject* Asset)
		{
			// Maps the long package name to its asset file under the project dir set in SetUp.
			return IFileManager::Get().FileExists(*FPackageName::LongPackageNameToFilename(Asset->GetPackage()->GetName(), FPackageName::GetAssetPackageExtension()));
		}

		std::filesystem::path Dir;
		FString Folder;
		UStaticMesh* Source = nullptr;
		UStaticMesh* Unrelated = nullptr;
		// Resets the save control when the fixture ends so a response set by one test does not
		// carry over to the next.
		FEditorFileUtilsTestControl::FScopedReset ResetSaves;
	};
} // namespace

TEST_F(SubdivCookAndSwap, SwapMovesEveryInstanceOfTheSourceInOneUndoableStepAndKeepsTheArtistsSettings)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	UStaticMeshComponent* First = Place(Source);
	UStaticMeshComponent* Second = Place(Source);
	UStaticMeshComponent* Other = Place(Unrelated);
	// This stands for a setting the artist changed, which the swap must keep.
	Second->SetCastShadow(false);

	// Both instances of Source move, while the one showing Unrelated stays.
	EXPECT_EQ(SwapPlacedMeshes(World, Source, Baked), 2);
	EXPECT_EQ(First->GetStaticMesh(), Baked);
	EXPECT_EQ(Second->GetStaticMesh(), Baked);
	EXPECT_EQ(Other->GetStaticMesh(), Unrelated);
	EXPECT_FALSE(Second->CastShadow);
	EXPECT_EQ(GEditor->GetTransactionBuffer().GetUndoDescription().ToString(), FString(TEXT("Swap placed meshes to subdiv")));
	// The second swap finds nothing to change and opens no transaction, so the queue length stays
	// the same.
	const int32 Steps = GEditor->GetTransactionBuffer().GetQueueLength();
	EXPECT_EQ(SwapPlacedMeshes(World, Source, Baked), 0);
	EXPECT_EQ(GEditor->GetTransactionBuffer().GetQueueLength(), Steps);

	// One undo restores both instances, showing that the swap was a single step.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(First->GetStaticMesh(), Source);
	EXPECT_EQ(Second->GetStaticMesh(), Source);
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(First->GetStaticMesh(), Baked);
	EXPECT_EQ(Second->GetStaticMesh(), Baked);
}

TEST_F(SubdivCookAndSwap, ARebakeAtAnotherLevelTakesOverTheEarlierBakesInstancesToo)
{
	UStaticMesh* LevelOne = Bake(1);
	ASSERT_NE(LevelOne, nullptr);
	// This component shows the first bake, placed before the second bake exists, so the swap must
	// recognize the earlier bake as coming from Source.
	UStaticMeshComponent* OnEarlierBake = Place(LevelOne);
	UStaticMeshComponent* OnSource = Place(Source);
	UStaticMeshComponent* Other = Place(Unrelated);
	UStaticMesh* LevelTwo = Bake(2);
	ASSERT_NE(LevelTwo, nullptr);
	ASSERT_NE(LevelTwo, LevelOne);

	// The count is 2: one component on the earlier bake and one on Source.
	EXPECT_EQ(SwapPlacedMeshes(World, Source, LevelTwo), 2);
	EXPECT_EQ(OnEarlierBake->GetStaticMesh(), LevelTwo);
	EXPECT_EQ(OnSource->GetStaticMesh(), LevelTwo);
	EXPECT_EQ(Other->GetStaticMesh(), Unrelated);
	// The earlier bake stays loaded; only its instances move.
	EXPECT_NE(FindObject<UStaticMesh>(LevelOne->GetPackage(), *LevelOne->GetName()), nullptr);
}

TEST_F(SubdivCookAndSwap, NothingToSwapWithoutAWorldOrMeshesOrWhenSourceIsTheBake)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	UStaticMeshComponent* Placed = Place(Source);
	EXPECT_EQ(SwapPlacedMeshes(nullptr, Source, Baked), 0);
	EXPECT_EQ(SwapPlacedMeshes(World, nullptr, Baked), 0);
	EXPECT_EQ(SwapPlacedMeshes(World, Source, nullptr), 0);
	// Swapping a mesh with itself counts as nothing to do.
	EXPECT_EQ(SwapPlacedMeshes(World, Source, Source), 0);
	EXPECT_EQ(Placed->GetStaticMesh(), Source);
}

TEST_F(SubdivCookAndSwap, AnInstanceAnOlderSubdivisionComponentHidRendersAgainAndLosesThatComponent)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	UStaticMeshComponent* Placed = Place(Source);
	USubdivComponent* Older = NewObject<USubdivComponent>(Placed->GetOwner(), NAME_None, RF_Transactional);
	Older->SetupAttachment(Placed);
	Older->RegisterComponent();
	// Recreates how an older subdivision component left the static instance: hidden from the main
	// and depth passes and casting no shadow.
	Placed->SetRenderInMainPass(false);
	Placed->SetRenderInDepthPass(false);
	Placed->SetCastShadow(false);

	EXPECT_EQ(SwapPlacedMeshes(World, Source, Baked), 1);
	EXPECT_EQ(Placed->GetStaticMesh(), Baked);
	EXPECT_TRUE(Placed->bRenderInMainPass);
	EXPECT_TRUE(Placed->bRenderInDepthPass);
	// The swap restores all three flags and removes the older component, so the baked mesh draws
	// alone.
	EXPECT_TRUE(Placed->CastShadow);
	TArray<USubdivComponent*> Left;
	Placed->GetOwner()->GetComponents(Left);
	EXPECT_TRUE(Left.IsEmpty());
}

TEST_F(SubdivCookAndSwap, ReclaimingLeavesComponentsThatDrawASkeletalSourceAndRefusesWhatIsNotThere)
{
	EXPECT_FALSE(USubdivComponent::ReclaimLegacyStaticInstance(nullptr));
	UStaticMeshComponent* Ownerless = NewObject<UStaticMeshComponent>(GetTransientPackage());
	// A component with no owning actor is refused.
	EXPECT_FALSE(USubdivComponent::ReclaimLegacyStaticInstance(Ownerless));

	UStaticMeshComponent* Placed = Place(Source);
	Placed->SetRenderInMainPass(false);
	// The component is hidden but has no subdivision component attached, so it is not reclaimed
	// and stays hidden.
	EXPECT_FALSE(USubdivComponent::ReclaimLegacyStaticInstance(Placed));
	EXPECT_FALSE(Placed->bRenderInMainPass);
}

TEST_F(SubdivCookAndSwap, CookAndSwapSavesTheBakeAndItsSourceAndReportsInOneLine)
{
	Place(Source);
	TArray<UPackage*> Saved;
	FLogCapture Log;
	const FSubdivCookAndSwapResult Result = CookAndSwapStaticMesh(Source, 1, Folder + TEXT("/Baked"), false, FString(), World,
		[&Saved](const TArray<UPackage*>& Packages) {
			EXPECT_EQ(Packages.Num(), 1) << "one package per save, so the source waits for its bake";
			Saved.Append(Packages);
		});

	ASSERT_NE(Result.CookedMesh, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(Result.NumSwapped, 1);
	// The bake is saved before the source, so the source is never saved pointing at a bake that
	// has not been written.
	EXPECT_EQ(Saved, (TArray<UPackage*>{Result.CookedMesh->GetPackage(), Source->GetPackage()}));
	EXPECT_EQ(Result.SavedPackages, Saved);
	EXPECT_EQ(Result.Message, FString(TEXT("Cooked Baked; swapped 1 placed instance(s). Unloaded World Partition actors were not changed.")));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Display, Result.Message));
	// The fourth argument is false here and no Nanite warning is expected. The declined case below
	// passes true and gets one.
	EXPECT_FALSE(Log.Contains(ELogVerbosity::Warning, TEXT("Nanite")));
}

TEST_F(SubdivCookAndSwap, FailuresExplainThemselvesAndNeverReachTheSave)
{
	bool bSaveCalled = false;
	const auto Save = [&bSaveCalled](const TArray<UPackage*>&) { bSaveCalled = true; };

	const FSubdivCookAndSwapResult NoSource = CookAndSwapStaticMesh(nullptr, 1, Folder + TEXT("/Baked"), false, FString(), World, Save);
	EXPECT_EQ(NoSource.CookedMesh, nullptr);
	EXPECT_EQ(NoSource.Message, FString(TEXT("Cook Subdiv: missing source mesh")));

	FLogCapture Log;
	// /NotMounted is not a mounted root, so the cook itself fails.
	const FSubdivCookAndSwapResult Failed = CookAndSwapStaticMesh(Source, 1, TEXT("/NotMounted/Baked"), false, FString(), World, Save);
	EXPECT_EQ(Failed.CookedMesh, nullptr);
	// The returned message matches what FailedCookStatus derives from the log.
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Failed.Message)), FailedCookStatus(Log));
	EXPECT_TRUE(Failed.Message.StartsWith(TEXT("Cook failed: CookStaticMeshToAsset"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Failed.Message);
	EXPECT_TRUE(Failed.SavedPackages.IsEmpty());
	// A failed cook returns before any save is attempted.
	EXPECT_FALSE(bSaveCalled);
}

TEST_F(SubdivCookAndSwap, TheEditorsSaveWritesBothMeshesAndADeclinedSaveIsNoSuccess)
{
	// With no save callback, saving goes through the editor's save path, whose calls the test
	// control records.
	const FSubdivCookAndSwapResult Saved = CookAndSwapStaticMesh(Source, 1, Folder + TEXT("/Baked"), false, FString(), nullptr);
	ASSERT_NE(Saved.CookedMesh, nullptr);
	EXPECT_TRUE(Saved.bSaved);
	EXPECT_TRUE(IsOnDisk(Saved.CookedMesh));
	EXPECT_TRUE(IsOnDisk(Source));
	const TArray<FEditorSaveCall>& Calls = FEditorFileUtilsTestControl::GetCalls();
	ASSERT_EQ(Calls.Num(), 2);
	// The bake comes first, then the source, one package per call.
	EXPECT_EQ(Calls[0].Packages, TArray<UPackage*>{Saved.CookedMesh->GetPackage()});
	EXPECT_EQ(Calls[1].Packages, TArray<UPackage*>{Source->GetPackage()});
	for (const FEditorSaveCall& Call : Calls)
	{
		EXPECT_FALSE(Call.bCheckDirty);
		EXPECT_TRUE(Call.bCanBeDeclined);
	}

	FEditorFileUtilsTestControl::SetResponse(EEditorSaveResponse::Decline);
	FLogCapture Log;
	// This run bakes level 2 into a new folder, passes true as the fourth argument, and the save
	// control declines.
	const FSubdivCookAndSwapResult Declined = CookAndSwapStaticMesh(Source, 2, Folder + TEXT("/Declined"), true, FString(), nullptr);
	ASSERT_NE(Declined.CookedMesh, nullptr);
	EXPECT_FALSE(Declined.bSaved);
	EXPECT_FALSE(IsOnDisk(Declined.CookedMesh));
	// The message names both packages by path: the bake whose save was declined and the source
	// that was therefore not saved.
	EXPECT_TRUE(Declined.Message.EndsWith(FString::Printf(TEXT(" Saving %s/Declined was declined, so %s/Source was not saved either: neither is on disk."), *Folder, *Folder),
		ESearchCase::CaseSensitive))
		<< TCHAR_TO_UTF8(*Declined.Message);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, Declined.Message));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("Cook Subdiv: Nanite was requested for Source but no Nanite data was built")));
}

TEST_F(SubdivCookAndSwap, APartlyFailedSaveKeepsTheSourceFromPointingAtAnUnsavedBakeAndNamesWhatIsNotOnDisk)
{
	const FString BakePath = Folder + TEXT("/Bakes/Baked");
	const FString SourcePath = Source->GetPackage()->GetName();
	struct FCase
	{
		const char* Name;
		FString FailingPackage;
		bool bBakeOnDisk;
		FString MessageEnd;
	};
	const FCase Cases[] = {
		{"the bake fails", BakePath, false,
			FString::Printf(TEXT(" Saving %s failed, so %s was not saved either: neither is on disk."), *BakePath, *SourcePath)},
		{"the source fails", SourcePath, true, FString::Printf(TEXT(" Saved %s, but saving %s failed: it is not on disk."), *BakePath, *SourcePath)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FEditorFileUtilsTestControl::Reset();
		// Both files are deleted first so FileExists reflects only this case's save.
		const FString BakeFile = FPackageName::LongPackageNameToFilename(BakePath, FPackageName::GetAssetPackageExtension());
		const FString SourceFile = FPackageName::LongPackageNameToFilename(SourcePath, FPackageName::GetAssetPackageExtension());
		IFileManager::Get().Delete(*BakeFile);
		IFileManager::Get().Delete(*SourceFile);
		// The package's file fails to be written, whether the save writes it directly or renames a finished copy over it.
		const FString FailingFile = FPackageName::LongPackageNameToFilename(Case.FailingPackage, FPackageName::GetAssetPackageExtension());
		// The scoped reset clears the injected failures at the end of each case.
		const FFileManagerTestControl::FScopedReset ResetFailures;
		FFileManagerTestControl::FailWritesUnder(FailingFile);
		FFileManagerTestControl::FailMovesUnder(FailingFile);
		FLogCapture Log;

		const FSubdivCookAndSwapResult Result = CookAndSwapStaticMesh(Source, 1, BakePath, false, FString(), World);

		ASSERT_NE(Result.CookedMesh, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		EXPECT_FALSE(Result.bSaved);
		// When the bake fails neither file is written; when only the source fails, the bake stays
		// on disk.
		EXPECT_EQ(IFileManager::Get().FileExists(*BakeFile), Case.bBakeOnDisk);
		EXPECT_FALSE(IFileManager::Get().FileExists(*SourceFile)) << "the source is never on disk pointing at a bake that is not, nor after a failed save";
		EXPECT_TRUE(Result.Message.EndsWith(Case.MessageEnd, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Result.Message);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, Result.Message));
		const TArray<FEditorSaveCall>& Calls = FEditorFileUtilsTestControl::GetCalls();
		// After the bake's save fails the source is not attempted, so there is one call instead of
		// two.
		ASSERT_EQ(Calls.Num(), Case.bBakeOnDisk ? 2 : 1) << "the source is not saved after its bake failed";
		EXPECT_EQ(Calls[0].Packages, TArray<UPackage*>{Result.CookedMesh->GetPackage()});
	}
}
