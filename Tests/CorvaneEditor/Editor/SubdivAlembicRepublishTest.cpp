#include "Editor/SubdivAlembicCookAction.h"

#include "CorvaneEditorTestSupport.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "RenderingThread.h"
#include "SubdivAlembicPath.h"
#include "SubdivComponent.h"
#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "Tests/PathsTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	/**
	 * An editor world in a project folder of its own, with the render thread running, where an Alembic
	 * cook of AlembicSource/rock.abc is published as /Game/Chars/rock_2_Subdiv and placed.
	 */
	class SubdivAlembicRepublishTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivAlembicRepublishTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root / "Content");
			ProjectDir = UTF8_TO_TCHAR((Root.string() + "/").c_str());
			FPathsTestControl::SetProjectDir(ProjectDir);
			bStartedRenderThread = !IsRenderingThreadRunning();
			StartRenderingThread();
		}

		virtual void TearDown() override
		{
			FlushRenderingCommands();
			if (bStartedRenderThread)
			{
				StopRenderingThread();
			}
			for (USubdivInfo* Scratch : Scratches)
			{
				Scratch->RemoveFromRoot();
			}
			FPathsTestControl::SetProjectDir(FString());
			IFileManager::Get().DeleteDirectory(*ProjectDir, false, true);
			FCorvaneEditorTest::TearDown();
		}

		/** A cooked scratch asset as the cook dialog leaves it; the cook itself waits for the render thread. */
		USubdivInfo* MakeScratch(const FSubdivCage& Cage)
		{
			FString Error;
			USubdivInfo* Scratch = MakeCookedAsset(Cage, 2, GetTransientPackage(), *FString::Printf(TEXT("RepublishScratch%d"), Scratches.Num()), Error);
			if (!Scratch)
			{
				ADD_FAILURE() << TCHAR_TO_UTF8(*Error);
				return nullptr;
			}
			Scratch->ClearFlags(RF_Public | RF_Standalone);
			Scratch->SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(CookedPath());
			Scratch->AddToRoot();
			Scratches.Add(Scratch);
			return Scratch;
		}

		static FString CookedPath() { return SubdivAlembicPath::GetDefaultSourceDir() + TEXT("rock.abc"); }

		/** Publishes Scratch as the cook action does after its dialog closed. */
		static USubdivInfo* Publish(const USubdivInfo* Scratch)
		{
			FAlembicCookToPublish Cook;
			Cook.TargetFolder = TEXT("/Game/Chars");
			Cook.ChosenAlembicPath = CookedPath();
			Cook.CookedAlembicPath = CookedPath();
			Cook.Level = 2;
			Cook.Result = Scratch;
			return PublishAlembicCook(Cook);
		}

		/** A registered subdivision component showing Asset at level 2 on an actor of its own. */
		USubdivComponent* Place(USubdivInfo* Asset, bool bRegister)
		{
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
			Component->SubdivInfo = Asset;
			Component->SubdivLevel = 2;
			Actor->SetRootComponent(Component);
			if (bRegister)
			{
				Component->RegisterComponent();
			}
			return Component;
		}

		FString ProjectDir;
		TArray<USubdivInfo*> Scratches;
		bool bStartedRenderThread = false;
		FEditorFileUtilsTestControl::FScopedReset ResetSaves;
	};
} // namespace

TEST_F(SubdivAlembicRepublishTest, APlacedComponentShowsTheRepublishedCookAndTheRenderThreadNeverReadsItMidRewrite)
{
	USubdivInfo* Asset = Publish(MakeScratch(MakeCubeCage(ESubdivTestCubeUVs::None)));
	ASSERT_NE(Asset, nullptr);
	USubdivComponent* Placed = Place(Asset, true);
	USubdivComponent* NotRegistered = Place(Asset, false);
	ASSERT_TRUE(Placed->IsRenderStateCreated());
	ASSERT_FALSE(Placed->IsRenderStateDirty());
	const FBoxSphereBounds CubeBounds = Placed->Bounds;

	const USubdivInfo* QuadCook = MakeScratch(MakeUnitQuadCage());
	ASSERT_NE(QuadCook, nullptr);

	// What a proxy does each frame: read the asset's tables on the render thread, queued just before the republish.
	std::atomic<int32> CageVerticesSeen{-1};
	std::atomic<int32> LevelsSeen{-1};
	const USubdivInfo* Drawn = Asset;
	ENQUEUE_RENDER_COMMAND(ReadPublishedSubdivInfo)([Drawn, &CageVerticesSeen, &LevelsSeen](FRHICommandListImmediate&) {
		CageVerticesSeen = Drawn->NumCageVertices;
		LevelsSeen = Drawn->Levels.Num();
	});

	USubdivInfo* Republished = Publish(QuadCook);
	ASSERT_EQ(Republished, Asset) << "replaced in place";
	FlushRenderingCommands();
	EXPECT_EQ(CageVerticesSeen.load(), 8) << "the queued read ran before the asset was rewritten";
	EXPECT_EQ(LevelsSeen.load(), 3);
	EXPECT_EQ(Asset->NumCageVertices, 4);

	EXPECT_TRUE(Placed->IsRenderStateDirty()) << "the placed component must redraw the new cook";
	EXPECT_FALSE(NotRegistered->IsRenderStateDirty());
	World->Tick(LEVELTICK_All, 1.0f / 30.0f);
	EXPECT_FALSE(Placed->IsRenderStateDirty());
	EXPECT_TRUE(Placed->IsRenderStateCreated());
	// The flat quad's box, not the cube's.
	const FBoxSphereBounds QuadBounds = Placed->CalcBounds(Placed->GetComponentTransform());
	EXPECT_NE(QuadBounds.BoxExtent, CubeBounds.BoxExtent);
	EXPECT_EQ(Placed->Bounds.BoxExtent, QuadBounds.BoxExtent);
	EXPECT_EQ(Placed->Bounds.Origin, QuadBounds.Origin);
}
