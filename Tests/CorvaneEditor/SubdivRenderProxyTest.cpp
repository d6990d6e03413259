// The component, its render proxy and the view extension in a world: the lifecycle on its threads, the
// buffer pool across proxy rebuilds, the position history of pushed cages read back from the GPU, and
// the game-thread rules of the component (levels, source hiding, materials, bounds).

#include "Components/SkeletalMeshComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "Materials/Material.h"
#include "MeshBatch.h"
#include "MeshElementCollector.h"
#include "SceneView.h"
#include "ShowFlags.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "Scene/SubdivRenderProxy.h"
#include "SubdivBufferPool.h"
#include "SubdivComponent.h"
#include "SubdivCookedAsset.h"
#include "SubdivRenderDataBuilder.h"
#include "Tests/GPUSkinCacheTestControl.h"
#include "Tests/RayTracingTestControl.h"
#include "RayTracingGeometry.h"
#include "RayTracingInstance.h"
#include "Engine/SkeletalMesh.h"
#include "SubdivGpuTestSupport.h"
#include "SubdivInfo.h"
#include "SubdivRenderBuffers.h"
#include "SubdivRuntimeModule.h"
#include "SubdivTestShapes.h"
#include "SubdivViewExtension.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UnrealType.h"
#include "UObject/ObjectWriter.h"
#include "UObject/Package.h"
#include "SubdivAlembicPath.h"
#include "SubdivAlembicStream.h"
#include "SubdivCookBPF.h"
#include "SubdivCpuEvaluator.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"
#include "Cook/SubdivCookPublish.h"
#include "Tests/PlatformTimeTestControl.h"
#include "Tests/RHITestControl.h"

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	// Drives the subdivision component, its render proxy and the runtime module's view extension
	// in a real world with a running render thread, using a cube asset cooked to CookedLevels
	// levels. RunOnRenderThread queues a lambda and flushes, so every render-thread read finishes
	// before the game thread goes on. RenderFrame imitates the renderer: it starts a new
	// render-thread frame, runs the game-thread hook for every view family, then the render-thread
	// hook for each. Pushed cages are evaluated, skinned sources gathered and old parked buffers
	// evicted in those hooks. GPU position buffers are read back and compared with CPU evaluation,
	// and Alembic playback runs against small caches written on the fly. TearDown undoes SetUp in
	// reverse order.
	constexpr int32 CookedLevels = 2;

	// Sets how long parked buffer sets may wait to be reused; 0 turns pooling off, and TearDown
	// puts back 30. The ASSERT ends only this helper, not the calling test.
	void SetPoolSeconds(const TCHAR* Value)
	{
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.BufferPoolSeconds"));
		ASSERT_NE(Variable, nullptr);
		// The variable is not render-thread safe: the render thread reads the game thread's value, so it must
		// not be running a command while the value changes.
		FlushRenderingCommands();
		Variable->Set(Value);
	}

	/** Runs Body on the render thread and waits for it. */
	template <typename BodyType>
	void RunOnRenderThread(BodyType&& Body)
	{
		// Body is captured by reference; the flush waits until the command has run, so Body is
		// still alive when it executes.
		ENQUEUE_RENDER_COMMAND(SubdivProxyTestStep)([&Body](FRHICommandListImmediate& RHICmdList) { Body(RHICmdList); });
		FlushRenderingCommands();
	}

	/**
	 * A world with the runtime module loaded and its view extension live, a render thread, and one actor
	 * per component a test makes. Everything is torn down in the engine's order at the end.
	 */
	class SubdivRenderProxyTest : public FSubdivGpuTest
	{
	protected:
		virtual void SetUp() override
		{
			FSubdivGpuTest::SetUp();
			// When the base fixture skips the test, nothing else is started, and TearDown handles
			// the null World and Module this leaves.
			if (IsSkipped())
			{
				return;
			}
			Module = StartSubdivRuntimeModule();
			ASSERT_NE(Module, nullptr);
			ASSERT_TRUE(Module->ViewExtension.IsValid());
			// The module, and with it the view extension, is up before the render thread starts
			// and before any component can make a proxy.
			StartRenderingThread();
			World = UWorld::CreateWorld(WorldType, false);
			FString Error;
			// A serial that only grows gives each asset a name that no earlier asset in the
			// transient package had.
			Asset = MakeCookedAsset(MakeCubeCage(ESubdivTestCubeUVs::None), CookedLevels, GetTransientPackage(),
				*FString::Printf(TEXT("ProxyTestCube%d"), ++AssetSerial), Error);
			ASSERT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
		}

		virtual void TearDown() override
		{
			// The world goes first, which unregisters its components and destroys their proxies;
			// the flush lets the render thread finish that before the module and its view
			// extension stop.
			if (World)
			{
				World->DestroyWorld(false);
				World = nullptr;
			}
			FlushRenderingCommands();
			if (Module)
			{
				StopSubdivRuntimeModule();
				Module = nullptr;
			}
			StopRenderingThread();
			// Later tests start with the 30-second pool, whatever this test set.
			SetPoolSeconds(TEXT("30"));
			CollectGarbage();
			FSubdivGpuTest::TearDown();
		}

		/** A registered component drawing Asset at Level on a new actor. */
		USubdivComponent* SpawnComponent(int32 Level, USkeletalMeshComponent** OutSource = nullptr)
		{
			// With OutSource, a skeletal mesh component with no mesh becomes the root and the
			// source; otherwise the subdivision component is the root. The subdivision component
			// is registered last, so any source is already registered when its proxy is made.
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USkeletalMeshComponent* Source = nullptr;
			if (OutSource)
			{
				Source = NewObject<USkeletalMeshComponent>(Actor);
				Actor->SetRootComponent(Source);
				Source->RegisterComponent();
				*OutSource = Source;
			}
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
			Component->SubdivInfo = Asset;
			Component->SubdivLevel = Level;
			Component->SourceSkeletalMeshComponent = Source;
			if (!Source)
			{
				Actor->SetRootComponent(Component);
			}
			Component->RegisterComponent();
			return Component;
		}

		/** A component drawing Asset at Level whose source shows Mesh; both registered again, so the proxy is made against the mesh. */
		USubdivComponent* SpawnComponentShowing(USkeletalMesh* Mesh, int32 Level, USkeletalMeshComponent*& OutSource)
		{
			// The source is registered again before the subdivision component, so it already draws
			// Mesh when the new proxy is made.
			USubdivComponent* Component = SpawnComponent(Level, &OutSource);
			OutSource->SetSkeletalMesh(Mesh);
			Component->UnregisterComponent();
			OutSource->UnregisterComponent();
			OutSource->RegisterComponent();
			Component->RegisterComponent();
			return Component;
		}

		static FSubdivRenderProxy* ProxyOf(const USubdivComponent* Component)
		{
			// Only the pointer is used on the game thread; the tests read what it points to inside
			// RunOnRenderThread.
			return static_cast<FSubdivRenderProxy*>(Component->SceneProxy);
		}

		/** The buffer set the component's proxy draws from, and whether it was initialised, as the render thread sees them. */
		struct FBuffersSeen
		{
			const FSubdivRenderBuffers* Buffers = nullptr;
			bool bInitialised = false;
		};

		// bInitialised is set when the render thread creates the resources, so it is read there,
		// after everything queued so far has run.
		static FBuffersSeen SeeBuffers(const USubdivComponent* Component)
		{
			FBuffersSeen Seen;
			RunOnRenderThread([&](FRHICommandListImmediate&) {
				Seen.Buffers = &ProxyOf(Component)->GetBuffers();
				Seen.bInitialised = Seen.Buffers->bInitialised;
			});
			return Seen;
		}

		/**
		 * One render-thread frame in which NumFamilies view families of World run the extension's hooks,
		 * as the renderer runs them: the game-thread one of every family, then the render-thread ones.
		 */
		void RenderFrame(int32 NumFamilies = 1)
		{
			// A new frame number comes first: a proxy evaluates at most once per frame, and the
			// two-family checks rely on that.
			AdvanceRenderThreadFrame();
			FSubdivViewExtension* Extension = Module->ViewExtension.Get();
			for (int32 Family = 0; Family < NumFamilies; ++Family)
			{
				// Each family is built on World's scene with game show flags and holds no views;
				// only the family reaches the hook.
				FSceneViewFamily ViewFamily(FSceneViewFamily::ConstructionValues(nullptr, World->Scene, FEngineShowFlags(ESFIM_Game)));
				Extension->BeginRenderViewFamily(ViewFamily);
			}
			// NumFamilies is captured by value. Each family gets its own graph builder, which is
			// executed before the next family starts.
			RunOnRenderThread([Extension, NumFamilies](FRHICommandListImmediate& RHICmdList) {
				for (int32 Family = 0; Family < NumFamilies; ++Family)
				{
					FRDGBuilder GraphBuilder(RHICmdList);
					Extension->PreInitViews_RenderThread(GraphBuilder);
					GraphBuilder.Execute();
				}
			});
		}

		static int32 CountParkedSets()
		{
			// A count of -1 would show the lambda never ran; the pool is read only on the render
			// thread.
			int32 Count = -1;
			RunOnRenderThread([&Count](FRHICommandListImmediate&) { Count = GetSubdivBufferPool().Num(); });
			return Count;
		}

		FSubdivRuntimeModule* Module = nullptr;
		/** The kind of world SetUp makes. */
		EWorldType::Type WorldType = EWorldType::Game;
		UWorld* World = nullptr;
		USubdivInfo* Asset = nullptr;
		// Shared by every fixture derived from this one, so cooked asset names never repeat within
		// the process.
		static inline int32 AssetSerial = 0;
	};

	TEST_F(SubdivRenderProxyTest, TheProxyIsMadeOnTheGameThreadUpdatedOncePerFrameAndLeavesTheExtension)
	{
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr) << "a usable asset at a cooked level gets a proxy as soon as it is registered";
		EXPECT_TRUE(Module->ViewExtension->IsProxyRegistered(Proxy)) << "the proxy registers when it is made";

		bool bInitialised = false;
		bool bOnRenderThread = false;
		RunOnRenderThread([&](FRHICommandListImmediate&) {
			bInitialised = Proxy->GetBuffers().bInitialised;
			bOnRenderThread = IsInRenderingThread();
		});
		ASSERT_TRUE(bOnRenderThread);
		EXPECT_TRUE(bInitialised) << "the render thread created the buffers";

		// Two view families in one frame: one cage, one evaluation.
		const TSharedPtr<const TArray<FVector3f>> Cage = MakeShared<const TArray<FVector3f>>(Asset->CageVertices);
		// The pushed cage waits for the next frame's hook. The position index switches between the
		// two render-position buffers at each evaluation: to 1 after this frame, and back to 0
		// after the next.
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Cage, 0.0); });
		RenderFrame(2);
		int32 IndexAfterFirstFrame = -1;
		RunOnRenderThread([&](FRHICommandListImmediate&) { IndexAfterFirstFrame = Proxy->GetPositionIndex(); });
		EXPECT_EQ(IndexAfterFirstFrame, 1) << "the second family of the frame must not evaluate again";

		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Cage, 1.0); });
		RenderFrame(2);
		int32 IndexAfterSecondFrame = -1;
		RunOnRenderThread([&](FRHICommandListImmediate&) { IndexAfterSecondFrame = Proxy->GetPositionIndex(); });
		EXPECT_EQ(IndexAfterSecondFrame, 0) << "a new frame evaluates the new cage";

		// Unregistering queues the proxy's destruction, and the flush makes it happen before the
		// checks.
		Component->UnregisterComponent();
		FlushRenderingCommands();
		EXPECT_EQ(Component->SceneProxy, nullptr);
		EXPECT_FALSE(Module->ViewExtension->IsProxyRegistered(Proxy)) << "a destroyed proxy left the walk";
		// A frame after the destruction shows that the extension's walk no longer touches the
		// proxy; the pool then holds its set.
		RenderFrame();
		EXPECT_EQ(CountParkedSets(), 1) << "the destroyed proxy parked its buffers";
	}

	TEST_F(SubdivRenderProxyTest, ARebuiltProxyOfTheSameComponentAndLevelTakesTheParkedBuffers)
	{
		USubdivComponent* Component = SpawnComponent(1);
		// Only the address is kept: finding the same address later means the very same buffer set
		// was handed over.
		const FSubdivRenderBuffers* First = SeeBuffers(Component).Buffers;

		Component->UnregisterComponent();
		// With the default 30-second pool, unregistering parks the set instead of releasing it.
		ASSERT_EQ(CountParkedSets(), 1);
		Component->RegisterComponent();
		ASSERT_NE(ProxyOf(Component), nullptr);
		const FBuffersSeen Second = SeeBuffers(Component);
		EXPECT_EQ(Second.Buffers, First) << "the same component at the same level reuses its parked set";
		EXPECT_TRUE(Second.bInitialised);
		EXPECT_EQ(CountParkedSets(), 0);
	}

	TEST_F(SubdivRenderProxyTest, AnotherLevelAnotherComponentOrAnotherCookNeverTakesAParkedSet)
	{
		// The pool matches on component, level and CookVersion. Level 2 misses the level-1 set and
		// adds its own on unregister, making 2. Another component misses and adds its own, making
		// 3. After a new CookVersion, the first component at level 1 misses even its own old set,
		// so the count stays 3 while the new proxy holds fresh buffers.
		USubdivComponent* Component = SpawnComponent(1);
		Component->UnregisterComponent();
		ASSERT_EQ(CountParkedSets(), 1);

		Component->SubdivLevel = 2;
		Component->RegisterComponent();
		EXPECT_EQ(CountParkedSets(), 1) << "another level misses";
		Component->UnregisterComponent();
		ASSERT_EQ(CountParkedSets(), 2);

		USubdivComponent* Other = SpawnComponent(1);
		ASSERT_NE(ProxyOf(Other), nullptr);
		EXPECT_EQ(CountParkedSets(), 2) << "another component misses";
		Other->UnregisterComponent();
		ASSERT_EQ(CountParkedSets(), 3);

		// A re-cook writes a new CookVersion: the parked sets of the old cook stay unused.
		Asset->CookVersion = FGuid::NewGuid();
		Component->SubdivLevel = 1;
		Component->RegisterComponent();
		EXPECT_TRUE(SeeBuffers(Component).bInitialised);
		EXPECT_EQ(CountParkedSets(), 3) << "a re-cooked asset misses";
	}

	/** Buffers alive in the RHI once the render thread has run everything queued and the GPU is idle. */
	int32 CountLiveBuffers()
	{
		// Released buffers go once the submissions that used them complete.
		RunOnRenderThread([](FRHICommandListImmediate& RHICmdList) { RHICmdList.BlockUntilGPUIdle(); });
		return FRHITestControl::GetLiveBufferCount();
	}

	TEST_F(SubdivRenderProxyTest, WithPoolingOffDestructionReleasesAndCreationNeverTakes)
	{
		const int32 LiveWithoutProxy = CountLiveBuffers();
		USubdivComponent* Component = SpawnComponent(1);
		ASSERT_GT(CountLiveBuffers(), LiveWithoutProxy);
		// With pooling off, the destroyed proxy must release its buffers at once; the flush makes
		// sure the render thread has seen the new value.
		SetPoolSeconds(TEXT("0"));
		FlushRenderingCommands();
		FLogCapture Capture;
		// An ensure or the render-resource error would mean buffers were destroyed while still
		// initialised.
		const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
		Component->UnregisterComponent();
		EXPECT_EQ(CountParkedSets(), 0);
		EXPECT_EQ(CountLiveBuffers(), LiveWithoutProxy) << "the destroyed proxy's GPU buffers were released";
		EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore) << "released before they were destroyed";
		EXPECT_FALSE(Capture.Contains(ELogVerbosity::Error, TEXT("A render resource was destroyed while still initialised")))
			<< ToUTF8(Capture.Messages(ELogVerbosity::Error));

		// A set parked while pooling was on stays parked when a proxy is made with pooling off.
		SetPoolSeconds(TEXT("30"));
		// Pooling is turned on to park one set, then off again: the next proxy must not take that
		// older parked set.
		Component->RegisterComponent();
		const FSubdivRenderBuffers* Parked = SeeBuffers(Component).Buffers;
		Component->UnregisterComponent();
		ASSERT_EQ(CountParkedSets(), 1);
		SetPoolSeconds(TEXT("0"));
		Component->RegisterComponent();
		const FBuffersSeen Made = SeeBuffers(Component);
		EXPECT_NE(Made.Buffers, Parked) << "creation with pooling off initialises its own set";
		EXPECT_TRUE(Made.bInitialised);
		EXPECT_EQ(CountParkedSets(), 1);
	}

	TEST_F(SubdivRenderProxyTest, EachViewFamilyReleasesParkedSetsOlderThanThePoolSeconds)
	{
		// The clock is fixed at 1000 seconds and only AdvanceSeconds moves it, so ages are exact.
		FScopedPlatformTimeOverride Clock(1000.0);
		const int32 LiveWithoutProxy = CountLiveBuffers();
		USubdivComponent* Component = SpawnComponent(1);
		Component->UnregisterComponent();
		ASSERT_EQ(CountParkedSets(), 1);
		const int32 LiveWhileParked = CountLiveBuffers();
		ASSERT_GT(LiveWhileParked, LiveWithoutProxy);

		struct FStep
		{
			const char* Name;
			double AdvanceSeconds;
			const TCHAR* PoolSeconds;
			int32 ExpectedParked;
		};
		// The steps add up from the park at 1000 s. At 1010 the set is 10 s old and kept. At 1030
		// it is exactly 30 s old and still kept, so only sets strictly older than the limit go. At
		// 1030.5 a pool of 0 evicts it.
		const FStep Steps[] = {
			{"younger than the limit", 10.0, TEXT("30"), 1},
			{"exactly as old as the limit", 20.0, TEXT("30"), 1},
			{"pooling turned off", 0.5, TEXT("0"), 0},
		};
		for (const FStep& Step : Steps)
		{
			SCOPED_TRACE(Step.Name);
			FPlatformTimeTestControl::AdvanceSeconds(Step.AdvanceSeconds);
			SetPoolSeconds(Step.PoolSeconds);
			// Eviction happens in the frame's view-family hooks, not when the variable changes.
			RenderFrame();
			EXPECT_EQ(CountParkedSets(), Step.ExpectedParked);
		}
		EXPECT_EQ(CountLiveBuffers(), LiveWithoutProxy) << "the evicted set gave its GPU buffers back";
	}

	TEST_F(SubdivRenderProxyTest, AProxyDeletedWithoutItsResourceTeardownStillLeavesTheWalkAndParksItsBuffers)
	{
		USubdivComponent* Component = SpawnComponent(1);
		// A second proxy for the same component, made by hand; its constructor registers it with
		// the extension.
		FSubdivRenderProxy* Loose = new FSubdivRenderProxy(Component);
		ASSERT_TRUE(Module->ViewExtension->IsProxyRegistered(Loose));
		// Its buffers are created, but its render-thread resources are never destroyed before the
		// delete.
		RunOnRenderThread([&](FRHICommandListImmediate& RHICmdList) { Loose->CreateRenderThreadResources(RHICmdList); });
		const int32 ParkedBefore = CountParkedSets();
		// Deleted on the render thread; the destructor itself must leave the extension and park
		// the set.
		RunOnRenderThread([&](FRHICommandListImmediate&) { delete Loose; });
		EXPECT_FALSE(Module->ViewExtension->IsProxyRegistered(Loose));
		EXPECT_EQ(CountParkedSets(), ParkedBefore + 1) << "initialised buffers are parked, never dropped unreleased";
		// This frame walks the extension after the delete and must not reach the freed proxy.
		RenderFrame();
	}

	/** Reads both render-position buffers of Proxy: current first. */
	void ReadPositions(FSubdivRenderProxy* Proxy, TArray<FVector3f>& OutCurrent, TArray<FVector3f>& OutPrevious)
	{
		RunOnRenderThread([&](FRHICommandListImmediate& RHICmdList) {
			const FSubdivRenderBuffers& Buffers = Proxy->GetBuffers();
			// GetPositionIndex names the current buffer; the other one, 1 - Current, holds the
			// previous evaluation that motion is taken from.
			const int32 Current = Proxy->GetPositionIndex();
			EXPECT_TRUE(SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderPosBuffers[Current], ERHIAccess::SRVMask, Buffers.NumRenderVerts, OutCurrent,
				TEXT("ProxyTestCurrent")));
			EXPECT_TRUE(SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderPosBuffers[1 - Current], ERHIAccess::SRVMask, Buffers.NumRenderVerts,
				OutPrevious, TEXT("ProxyTestPrevious")));
		});
	}

	TEST_F(SubdivRenderProxyTest, PushedCagesResetThePositionHistoryExactlyWhenPlaybackDoesNotStepForward)
	{
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);

		struct FStep
		{
			const char* Name;
			bool bPush;
			double SampleTime;
			bool bHistoryReset;
		};
		// At 0.0 there is no earlier time, so the history resets. 1.0 and 1.0625 each step forward
		// by at most one sample, so it is kept. 1.0625 again and 0.5 do not move forward, so it
		// resets. 1.5021 is 1.0021 after 0.5, more than one sample, so it resets, while 2.5021 is
		// exactly one sample on and keeps it. Held frames reset once and then stay equal. 3.5021
		// is one sample after the last pushed time, 2.5021, so the held frames in between do not
		// break the step.
		const FStep Steps[] = {
			{"no previous time", true, 0.0, true},
			{"next sample", true, 1.0, false},
			{"a sixteenth further", true, 1.0625, false},
			{"repeated", true, 1.0625, true},
			{"backwards", true, 0.5, true},
			{"a jump just over one sample", true, 1.5021, true},
			{"one sample on", true, 2.5021, false},
			{"first held frame", false, 0.0, true},
			{"second held frame", false, 0.0, false},
			{"playback resumes with a step", true, 3.5021, false},
			{"held again", false, 0.0, true},
		};
		// Raised before use, so the first cage is offset by 0.25 along X and each later one by
		// another 0.25.
		int32 Step = 0;
		for (const FStep& Case : Steps)
		{
			++Step;
			if (Case.bPush)
			{
				// Every pushed cage differs from the one before, so an unreset history differs from the current frame.
				TArray<FVector3f> Points = Asset->CageVertices;
				for (FVector3f& Point : Points)
				{
					Point += FVector3f(0.25f * float(Step), 0.0f, 0.0f);
				}
				TSharedPtr<const TArray<FVector3f>> Cage = MakeShared<const TArray<FVector3f>>(MoveTemp(Points));
				RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Cage, Case.SampleTime); });
			}
			RenderFrame();
			TArray<FVector3f> Current;
			TArray<FVector3f> Previous;
			ReadPositions(Proxy, Current, Previous);
			ASSERT_GT(Current.Num(), 0);
			ASSERT_EQ(Current.Num(), Previous.Num());
			const bool bEqual = Current == Previous;
			// A held frame whose flag is false is still compared: history and current stay equal
			// after the first held frame's reset.
			if (Case.bPush || Case.bHistoryReset)
			{
				EXPECT_EQ(bEqual, Case.bHistoryReset) << Case.Name;
			}
			else
			{
				EXPECT_TRUE(bEqual) << Case.Name << ": a held frame keeps the reset history";
			}
		}
	}

	/** The batches Proxy hands one game view, collected on the render thread. */
	struct FCollectedBatches
	{
		int32 Num = 0;
		// Parallel arrays with one entry per batch in collection order, each taken from the
		// batch's first element.
		TArray<uint32> FirstIndices;
		TArray<uint32> NumPrimitives;
		TArray<const FMaterialRenderProxy*> Materials;
		TArray<bool> ReverseCulling;
		TArray<bool> Wireframe;
		TArray<bool> Overlay;
		TArray<bool> CastShadow;
		// The number of meshes the collector refused.
		int32 Rejected = 0;
	};

	FCollectedBatches CollectBatches(FSubdivRenderProxy* Proxy, bool bWireframe)
	{
		FCollectedBatches Result;
		RunOnRenderThread([&](FRHICommandListImmediate&) {
			FEngineShowFlags ShowFlags(ESFIM_Game);
			ShowFlags.SetWireframe(bWireframe);
			// The family has no scene. Its single view is allocated on the heap and added to the
			// family, and the context owns the views added to it.
			FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(nullptr, nullptr, ShowFlags));
			FSceneViewInitOptions Options;
			Options.ViewFamily = &Family;
			FSceneView* View = new FSceneView(Options);
			Family.Views.Add(View);
			TArray<FMeshBatchAndRelevance> Meshes;
			FMeshElementCollector Collector(ERHIFeatureLevel::SM5);
			Collector.AddViewMeshArrays(View, &Meshes);
			Collector.SetPrimitive(Proxy);
			// Visibility map 1u marks only view 0 as seeing the proxy.
			Proxy->GetDynamicMeshElements(Family.Views, Family, 1u, Collector);
			Result.Rejected = Collector.GetNumRejectedMeshes();
			Result.Num = Meshes.Num();
			for (const FMeshBatchAndRelevance& Entry : Meshes)
			{
				Result.FirstIndices.Add(Entry.Mesh->Elements[0].FirstIndex);
				Result.NumPrimitives.Add(Entry.Mesh->Elements[0].NumPrimitives);
				Result.Materials.Add(Entry.Mesh->MaterialRenderProxy);
				Result.ReverseCulling.Add(Entry.Mesh->ReverseCulling);
				Result.Wireframe.Add(Entry.Mesh->bWireframe);
				Result.Overlay.Add(Entry.Mesh->bOverlayMaterial);
				Result.CastShadow.Add(Entry.Mesh->CastShadow);
			}
		});
		return Result;
	}

	void SetReverseCulling(const TCHAR* Value)
	{
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.ReverseCulling"));
		ASSERT_NE(Variable, nullptr);
		Variable->Set(Value);
		// Flushed after the value is set, so no render command is in flight when the batches are
		// collected.
		FlushRenderingCommands();
	}

	TEST_F(SubdivRenderProxyTest, BatchesFollowTheSectionsTheProxyWasMadeWith)
	{
		// Two sections, the second naming a slot the asset does not have.
		FSubdivLevel& Level = Asset->Levels[1];
		ASSERT_EQ(Level.Sections.Num(), 1);
		const FSubdivSection Whole = Level.Sections[0];
		ASSERT_GT(Whole.NumTriangles, 1);
		// For example, with 12 triangles the first section covers triangles 0 to 5, and the second
		// starts 18 indices later, three per triangle, with the other 6.
		const int32 FirstHalf = Whole.NumTriangles / 2;
		// The second section's slot, MaterialSlots.Num() + 3, is past every slot the asset has, so
		// it must fall back to the default surface material.
		Level.Sections = {FSubdivSection{0, Whole.FirstIndex, FirstHalf},
			FSubdivSection{Asset->MaterialSlots.Num() + 3, Whole.FirstIndex + 3 * FirstHalf, Whole.NumTriangles - FirstHalf}};
		UMaterial* SlotMaterial = NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestSlotMaterial"));
		Asset->MaterialSlots[0].Material = SlotMaterial;
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);

		// A re-cook on the game thread rewrites the asset's sections while the proxy lives.
		Level.Sections = {FSubdivSection{0, 0, 1}};

		const FCollectedBatches Batches = CollectBatches(Proxy, false);
		EXPECT_EQ(Batches.Rejected, 0);
		ASSERT_EQ(Batches.Num, 2) << "one batch per section the proxy copied";
		EXPECT_EQ(Batches.FirstIndices[0], uint32(Whole.FirstIndex));
		EXPECT_EQ(Batches.NumPrimitives[0], uint32(FirstHalf));
		EXPECT_EQ(Batches.FirstIndices[1], uint32(Whole.FirstIndex + 3 * FirstHalf));
		EXPECT_EQ(Batches.NumPrimitives[1], uint32(Whole.NumTriangles - FirstHalf));
		EXPECT_EQ(Batches.Materials[0], SlotMaterial->GetRenderProxy());
		EXPECT_EQ(Batches.Materials[1], UMaterial::GetDefaultMaterial(MD_Surface)->GetRenderProxy()) << "a missing slot draws the default surface";
		EXPECT_FALSE(Batches.Wireframe[0]);
	}

	TEST_F(SubdivRenderProxyTest, ALevelWithoutSectionsIsOneBatchOfAllItsTriangles)
	{
		// Without sections, the proxy draws one batch from index 0 over NumRenderTriangles.
		Asset->Levels[1].Sections.Empty();
		USubdivComponent* Component = SpawnComponent(1);
		const FCollectedBatches Batches = CollectBatches(ProxyOf(Component), false);
		ASSERT_EQ(Batches.Num, 1);
		EXPECT_EQ(Batches.FirstIndices[0], 0u);
		EXPECT_EQ(Batches.NumPrimitives[0], uint32(Asset->Levels[1].NumRenderTriangles));
	}

	TEST_F(SubdivRenderProxyTest, WireframeUsesOneColouredMaterialAndDropsTheOverlay)
	{
		USubdivComponent* Component = SpawnComponent(1);
		UMaterial* Overlay = NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestOverlay"));
		Component->SetOverlayMaterial(Overlay);
		// Registered again so that the new proxy is made with the overlay.
		Component->UnregisterComponent();
		Component->RegisterComponent();
		const int32 NumSections = Asset->Levels[1].Sections.Num();

		const FCollectedBatches Shaded = CollectBatches(ProxyOf(Component), false);
		ASSERT_EQ(Shaded.Num, 2 * NumSections) << "an overlay copy follows every section";
		EXPECT_FALSE(Shaded.Overlay[0]);
		EXPECT_TRUE(Shaded.Overlay[1]);
		// The overlay copy comes right after its section and casts no shadow.
		EXPECT_FALSE(Shaded.CastShadow[1]);
		EXPECT_EQ(Shaded.Materials[1], Overlay->GetRenderProxy());

		const FCollectedBatches Wire = CollectBatches(ProxyOf(Component), true);
		ASSERT_EQ(Wire.Num, NumSections) << "no overlay in wireframe";
		EXPECT_TRUE(Wire.Wireframe[0]);
		// Wireframe replaces the section material with its own.
		EXPECT_NE(Wire.Materials[0], Shaded.Materials[0]);
		EXPECT_EQ(Wire.Rejected, 0);
	}

	TEST_F(SubdivRenderProxyTest, ReverseCullingFollowsTheVariableAndTheDeterminant)
	{
		USubdivComponent* Ordinary = SpawnComponent(1);
		USubdivComponent* Mirrored = SpawnComponent(1);
		// A negative X scale gives the mirrored transform a negative determinant; re-registering
		// makes its proxy with that transform.
		Mirrored->GetOwner()->SetActorScale3D(FVector(-1, 1, 1));
		Mirrored->UnregisterComponent();
		Mirrored->RegisterComponent();
		FlushRenderingCommands();

		struct FCase
		{
			const TCHAR* Value;
			bool bOrdinary;
			bool bMirrored;
		};
		// -1 reverses culling only where the determinant is positive, 0 never reverses, and 1
		// always does.
		const FCase Cases[] = {{TEXT("-1"), true, false}, {TEXT("0"), false, false}, {TEXT("1"), true, true}};
		for (const FCase& Case : Cases)
		{
			SetReverseCulling(Case.Value);
			const FCollectedBatches OrdinaryBatches = CollectBatches(ProxyOf(Ordinary), false);
			const FCollectedBatches MirroredBatches = CollectBatches(ProxyOf(Mirrored), false);
			ASSERT_GT(OrdinaryBatches.Num, 0);
			ASSERT_GT(MirroredBatches.Num, 0);
			EXPECT_EQ(OrdinaryBatches.ReverseCulling[0], Case.bOrdinary) << TCHAR_TO_UTF8(Case.Value);
			EXPECT_EQ(MirroredBatches.ReverseCulling[0], Case.bMirrored) << TCHAR_TO_UTF8(Case.Value);
		}
		// Puts the variable back for later tests.
		SetReverseCulling(TEXT("0"));
	}

	TArray<FVector3f> Offset(const TArray<FVector3f>& Points, const FVector3f& By)
	{
		TArray<FVector3f> Result = Points;
		for (FVector3f& Point : Result)
		{
			Point += By;
		}
		return Result;
	}

	/** Whether A and B hold the same points within Tolerance. */
	bool NearlyEqual(const TArray<FVector3f>& A, const TArray<FVector3f>& B, float Tolerance = 1e-4f)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			if (!A[Index].Equals(B[Index], Tolerance))
			{
				return false;
			}
		}
		return true;
	}

	/**
	 * Gives the test asset the gather map of Cage into the render vertices that Mesh draws, as a cook from
	 * Mesh records it; returns the bind-pose position of each render vertex.
	 */
	TArray<FVector3f> GiveGatherMap(USubdivInfo& Target, const FSubdivCage& Cage, USkeletalMesh* Mesh)
	{
		const FSubdivBuiltRenderData RenderData = BuildSubdivRenderData(Cage);
		Target.CtrlPointToRenderVertex.Init(-1, Cage.Positions.Num());
		// Render vertices are walked backwards, so the lowest render vertex of each cage vertex is
		// written last and wins; cage vertices that no render vertex uses stay -1.
		for (int32 RenderVertex = RenderData.RenderVertexToCageVertex.Num() - 1; RenderVertex >= 0; --RenderVertex)
		{
			Target.CtrlPointToRenderVertex[RenderData.RenderVertexToCageVertex[RenderVertex]] = RenderVertex;
		}
		// The tests below change NumRenderVertices and SourceSkeletalMesh to make the proxy refuse
		// to gather, which shows that it checks both against what the source draws.
		Target.NumRenderVertices = RenderData.RenderVertexToCageVertex.Num();
		Target.SourceSkeletalMesh = Mesh;
		TArray<FVector3f> BindPose;
		// The bind pose is in render vertex order, the same order the tests pass to
		// WriteSkinnedPositions.
		for (const int32 CageVertex : RenderData.RenderVertexToCageVertex)
		{
			BindPose.Add(Cage.Positions[CageVertex]);
		}
		return BindPose;
	}

	TEST_F(SubdivRenderProxyTest, ASkinnedSourceIsGatheredEachFrameAndAPendingCageFlipsTheHistoryOnlyOnce)
	{
		// A skeletal mesh of the same cube, and the asset's gather map into its render vertices.
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
		// The gather map is built from the same cube, so the cooked cage count must match it.
		ASSERT_EQ(Asset->NumCageVertices, Cage.Positions.Num());
		const TArray<FVector3f> BindPose = GiveGatherMap(*Asset, Cage, Mesh);

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponentShowing(Mesh, 1, Source);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);

		TArray<FVector3f> Bind;
		TArray<FVector3f> Unused;
		ReadPositions(Proxy, Bind, Unused);

		// A translated pose moves every subdivided point by the same offset.
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(2, 0, 0))));
		RenderFrame();
		TArray<FVector3f> Current;
		TArray<FVector3f> Previous;
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(2, 0, 0)))) << "the skinned pose is gathered";
		EXPECT_EQ(Current, Previous) << "the first gathered frame has no motion";

		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(3, 0, 0))));
		RenderFrame();
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(3, 0, 0))));
		EXPECT_TRUE(NearlyEqual(Previous, Offset(Bind, FVector3f(2, 0, 0)))) << "later frames keep last frame's pose";

		// A pushed cage in a frame that also gathers replaces the gathered pose; the first cage resets.
		const TSharedPtr<const TArray<FVector3f>> First = MakeShared<const TArray<FVector3f>>(Offset(Asset->CageVertices, FVector3f(10, 0, 0)));
		// The skinned pose at 4 is written as well, but the frame evaluates the pushed cage at 10.
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(4, 0, 0))));
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(First, 0.0); });
		RenderFrame();
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(10, 0, 0))));

		const TSharedPtr<const TArray<FVector3f>> Next = MakeShared<const TArray<FVector3f>>(Offset(Asset->CageVertices, FVector3f(11, 0, 0)));
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(5, 0, 0))));
		// Sample 1.0 is one step after 0.0, so the history is kept: previous is the cage at 10,
		// not the pose at 5 gathered in the same frame.
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Next, 1.0); });
		RenderFrame();
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(11, 0, 0))));
		EXPECT_TRUE(NearlyEqual(Previous, Offset(Bind, FVector3f(10, 0, 0)))) << "the history is last frame's surface, not this frame's gather";
	}

	TEST_F(SubdivRenderProxyTest, ASourceDrawingAnotherMeshThanTheCookedOneIsNotGathered)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Cooked = MakeSubdivSkeletalMesh(Cage, FString());
		USkeletalMesh* Other = MakeSubdivSkeletalMesh(Cage, FString());
		const FSubdivBuiltRenderData RenderData = BuildSubdivRenderData(Cage);
		// Here cage vertices that no render vertex uses map to 0, not -1; the loop is otherwise
		// the same as in GiveGatherMap.
		Asset->CtrlPointToRenderVertex.Init(0, Cage.Positions.Num());
		for (int32 RenderVertex = RenderData.RenderVertexToCageVertex.Num() - 1; RenderVertex >= 0; --RenderVertex)
		{
			Asset->CtrlPointToRenderVertex[RenderData.RenderVertexToCageVertex[RenderVertex]] = RenderVertex;
		}
		Asset->NumRenderVertices = RenderData.RenderVertexToCageVertex.Num();
		Asset->SourceSkeletalMesh = Cooked;

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		// The source draws Other, a different mesh object built from the same cage, while the
		// asset records Cooked.
		Source->SetSkeletalMesh(Other);
		Component->UnregisterComponent();
		Source->UnregisterComponent();
		Source->RegisterComponent();
		Component->RegisterComponent();
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		TArray<FVector3f> Bind;
		TArray<FVector3f> Unused;
		ReadPositions(Proxy, Bind, Unused);
		int32 IndexBefore = -1;
		RunOnRenderThread([&](FRHICommandListImmediate&) { IndexBefore = Proxy->GetPositionIndex(); });

		TArray<FVector3f> Moved;
		// Moved is in render vertex order, as skinned positions of the cooked mesh would be.
		for (const int32 CageVertex : RenderData.RenderVertexToCageVertex)
		{
			Moved.Add(Cage.Positions[CageVertex] + FVector3f(2, 0, 0));
		}
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Moved));
		RenderFrame();
		TArray<FVector3f> Current;
		ReadPositions(Proxy, Current, Unused);
		int32 IndexAfter = -1;
		RunOnRenderThread([&](FRHICommandListImmediate&) { IndexAfter = Proxy->GetPositionIndex(); });
		// No evaluation happened: the index is where it was, so nothing was gathered from Other.
		EXPECT_EQ(IndexAfter, IndexBefore);
		EXPECT_EQ(Current, Bind) << "the last evaluated surface stays";
	}

	TEST_F(SubdivRenderProxyTest, ARefusedCageKeepsTheLastFrameCurrentAndItsHistory)
	{
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		const TSharedPtr<const TArray<FVector3f>> First = MakeShared<const TArray<FVector3f>>(Offset(Asset->CageVertices, FVector3f(1, 0, 0)));
		const TSharedPtr<const TArray<FVector3f>> Second = MakeShared<const TArray<FVector3f>>(Offset(Asset->CageVertices, FVector3f(2, 0, 0)));
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(First, 0.0); });
		RenderFrame();
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Second, 1.0); });
		RenderFrame();
		TArray<FVector3f> CurrentBefore;
		TArray<FVector3f> PreviousBefore;
		ReadPositions(Proxy, CurrentBefore, PreviousBefore);
		ASSERT_FALSE(NearlyEqual(CurrentBefore, PreviousBefore)) << "two different frames are drawn with motion";

		TArray<FVector3f> ShortPoints = Offset(Asset->CageVertices, FVector3f(3, 0, 0));
		// One point short of the cook's cage count, so the proxy refuses it.
		ShortPoints.Pop();
		const TSharedPtr<const TArray<FVector3f>> Short = MakeShared<const TArray<FVector3f>>(MoveTemp(ShortPoints));
		FLogCapture Capture;
		// Pushed at 2.0, one sample after 1.0; a refused cage must still leave the history as the
		// last good frame left it.
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Short, 2.0); });
		RenderFrame();
		TArray<FVector3f> Current;
		TArray<FVector3f> Previous;
		ReadPositions(Proxy, Current, Previous);
		EXPECT_EQ(Current, CurrentBefore) << "the last good frame stays the drawn one";
		EXPECT_EQ(Previous, PreviousBefore) << "and its motion keeps its direction";
		// One error for one refused push.
		EXPECT_EQ(Capture.Count(ELogVerbosity::Error,
					  FString::Printf(TEXT("Corvane: streamed cage has %d points but the cook expects %d; not drawing"), Short->Num(), Asset->CageVertices.Num())),
			1);
	}

	TEST_F(SubdivRenderProxyTest, ASkinnedSourceWithFewerVerticesThanTheGatherMapExpectsIsNotGathered)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
		const TArray<FVector3f> BindPose = GiveGatherMap(*Asset, Cage, Mesh);
		// The cook saw one render vertex more than the mesh now draws.
		Asset->NumRenderVertices = BindPose.Num() + 1;

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponentShowing(Mesh, 1, Source);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		TArray<FVector3f> Bind;
		TArray<FVector3f> Unused;
		ReadPositions(Proxy, Bind, Unused);

		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(2, 0, 0))));
		RenderFrame();
		TArray<FVector3f> Current;
		ReadPositions(Proxy, Current, Unused);
		EXPECT_EQ(Current, Bind) << "the surface keeps its last evaluation instead of reading past the skinned positions";
	}

	TEST_F(SubdivRenderProxyTest, ASkinnedSourceWithoutASkinCacheEntryIsGatheredFromItsBindPose)
	{
		// The source mesh rests 5 units along X from the cooked cage, and nothing has skinned it yet.
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		FSubdivCage Rest = Cage;
		for (FVector3f& Point : Rest.Positions)
		{
			Point += FVector3f(5, 0, 0);
		}
		// The mesh rests at the offset, but the gather map is built from the unmoved Cage, so
		// gathering its rest positions shifts the surface by exactly 5 along X.
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Rest, FString());
		// As a loaded mesh has, its rest positions are on the GPU.
		Mesh->InitResources();
		GiveGatherMap(*Asset, Cage, Mesh);

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponentShowing(Mesh, 1, Source);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		TArray<FVector3f> Cooked;
		TArray<FVector3f> Unused;
		ReadPositions(Proxy, Cooked, Unused);

		// No skinned positions are written for the source before this frame.
		RenderFrame();
		TArray<FVector3f> Current;
		ReadPositions(Proxy, Current, Unused);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Cooked, FVector3f(5, 0, 0)))) << "the mesh's own rest positions are gathered";
	}

	TEST_F(SubdivRenderProxyTest, AFrameGathersOnlyThroughTheSourceProxyDrawnNow)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
		const TArray<FVector3f> BindPose = GiveGatherMap(*Asset, Cage, Mesh);

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponentShowing(Mesh, 1, Source);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		TArray<FVector3f> Bind;
		TArray<FVector3f> Previous;
		ReadPositions(Proxy, Bind, Previous);
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(2, 0, 0))));
		RenderFrame();
		TArray<FVector3f> Current;
		ReadPositions(Proxy, Current, Previous);
		ASSERT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(2, 0, 0))));

		// The source's proxy is deleted while the subdivision proxy lives on: the next frame reads nothing of it.
		Source->UnregisterComponent();
		RenderFrame();
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(2, 0, 0)))) << "without a drawn source the last surface stays";

		// Registered again, the source draws through a new proxy, which the next frame gathers.
		Source->RegisterComponent();
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(5, 0, 0))));
		RenderFrame();
		ReadPositions(Proxy, Current, Previous);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(5, 0, 0)))) << "the source's new proxy is gathered";
	}

	/** The builds of Geometry in the host's build log, in order. */
	TArray<EAccelerationStructureBuildMode> BuildsOf(const FRHIRayTracingGeometry* Geometry)
	{
		// Build records of other geometries are skipped by comparing RHI pointers.
		TArray<EAccelerationStructureBuildMode> Modes;
		for (const FRayTracingTestControl::FBuildRecord& Record : FRayTracingTestControl::GetBuildLog())
		{
			if (Record.Geometry == Geometry)
			{
				Modes.Add(Record.BuildMode);
			}
		}
		return Modes;
	}

	/** Ray tracing on, with the refit variable at Refit, for the life of the object. */
	struct FRayTracingOn
	{
		explicit FRayTracingOn(const TCHAR* Refit)
		{
			// Ray tracing is enabled and the build log cleared before the refit variable is set,
			// so each test sees only its own builds.
			FRayTracingTestControl::SetRayTracingEnabled(true);
			FRayTracingTestControl::Reset();
			IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.RayTracingRefit"))->Set(Refit);
			FlushRenderingCommands();
		}
		~FRayTracingOn()
		{
			// Puts refit back to 0, then turns ray tracing off and clears the log, so later tests
			// start without it.
			IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.RayTracingRefit"))->Set(TEXT("0"));
			FlushRenderingCommands();
			FRayTracingTestControl::SetRayTracingEnabled(false);
			FRayTracingTestControl::Reset();
		}
	};

	const FRHIRayTracingGeometry* GeometryOf(FSubdivRenderProxy* Proxy)
	{
		const FRHIRayTracingGeometry* Geometry = nullptr;
		RunOnRenderThread([&](FRHICommandListImmediate&) { Geometry = Proxy->GetRayTracingGeometry().GetRHI(); });
		return Geometry;
	}

	TEST_F(SubdivRenderProxyTest, RayTracingRebuildsInFullEveryFrameByDefault)
	{
		FRayTracingOn RayTracing(TEXT("0"));
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		// Three frames, the first with two families: three full builds show that the build runs
		// once per frame, however many families there are.
		RenderFrame(2);
		RenderFrame();
		RenderFrame();
		const FRHIRayTracingGeometry* Geometry = GeometryOf(Proxy);
		ASSERT_NE(Geometry, nullptr);
		using EMode = EAccelerationStructureBuildMode;
		EXPECT_EQ(BuildsOf(Geometry), (TArray<EMode>{EMode::Build, EMode::Build, EMode::Build})) << "one build per frame, however many families";
		EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), 0);
		EXPECT_EQ(Geometry->GetInitializer().DebugName, FName(TEXT("Corvane")));
		EXPECT_EQ(Geometry->GetInitializer().Segments.Num(), Asset->Levels[1].Sections.Num());
		// Without refit, the geometry is not created to allow updates.
		EXPECT_FALSE(Geometry->GetInitializer().bAllowUpdate);
	}

	TEST_F(SubdivRenderProxyTest, RayTracingRefitsAfterTheFirstBuildAndBuildsAgainAfterEviction)
	{
		FRayTracingOn RayTracing(TEXT("1"));
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		RenderFrame();
		RenderFrame();
		RenderFrame();
		const FRHIRayTracingGeometry* First = GeometryOf(Proxy);
		ASSERT_NE(First, nullptr);
		using EMode = EAccelerationStructureBuildMode;
		// With refit 1 there is one full build, then an update on each later frame.
		EXPECT_EQ(BuildsOf(First), (TArray<EMode>{EMode::Build, EMode::Update, EMode::Update}));

		// Eviction drops the RHI geometry. The next frame makes a new object, which BuildsOf lists
		// apart from the first, so it shows only two builds.
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->GetRayTracingGeometry().Evict(); });
		RenderFrame();
		RenderFrame();
		const FRHIRayTracingGeometry* Second = GeometryOf(Proxy);
		ASSERT_NE(Second, nullptr);
		EXPECT_EQ(BuildsOf(Second), (TArray<EMode>{EMode::Build, EMode::Update})) << "an evicted geometry is initialised and built in full again";
		EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), 0);

		bool bInstance = false;
		int32 NumBatches = 0;
		RunOnRenderThread([&](FRHICommandListImmediate&) {
			FRayTracingInstanceCollector Collector(ERHIFeatureLevel::SM5, nullptr);
			Collector.SetPrimitive(Proxy);
			Proxy->GetDynamicRayTracingInstances(Collector);
			bInstance = Collector.GetRayTracingInstances().Num() == 1;
			// The single instance carries one material per section.
			NumBatches = bInstance ? Collector.GetRayTracingInstances()[0].Instance.GetMaterials().Num() : 0;
		});
		EXPECT_TRUE(bInstance);
		EXPECT_EQ(NumBatches, Asset->Levels[1].Sections.Num());
	}

	TEST_F(SubdivRenderProxyTest, WithoutRayTracingNothingIsBuilt)
	{
		// Ray tracing is left off; only the log is cleared.
		FRayTracingTestControl::Reset();
		USubdivComponent* Component = SpawnComponent(1);
		RenderFrame();
		EXPECT_EQ(GeometryOf(ProxyOf(Component)), nullptr);
		EXPECT_TRUE(FRayTracingTestControl::GetBuildLog().IsEmpty());
	}

	// The same fixture under another name, for the component's game-thread rules.
	class SubdivComponentTest : public SubdivRenderProxyTest
	{
	};

	TEST_F(SubdivComponentTest, TheSourceIsHiddenOnlyWhileAProxyDraws)
	{
		struct FCase
		{
			const char* Name;
			int32 Level;
			bool bHidden;
		};
		// Level 0 is the cage itself and gets no proxy, levels 1 and CookedLevels are cooked, and
		// CookedLevels + 3 is past the asset. Only a level with a proxy hides the source, and only
		// then is the component itself visible.
		const FCase Cases[] = {
			{"the cage level", 0, false},
			{"a cooked level", 1, true},
			{"the top cooked level", CookedLevels, true},
			{"a level the asset lacks", CookedLevels + 3, false},
		};
		for (const FCase& Case : Cases)
		{
			USkeletalMeshComponent* Source = nullptr;
			USubdivComponent* Component = SpawnComponent(Case.Level, &Source);
			EXPECT_EQ(Source->bRenderInMainPass, !Case.bHidden) << Case.Name;
			EXPECT_EQ(Source->bRenderInDepthPass, !Case.bHidden) << Case.Name;
			EXPECT_EQ(Source->CastShadow, !Case.bHidden) << Case.Name;
			EXPECT_EQ(Component->GetVisibleFlag(), Case.bHidden) << Case.Name;
			EXPECT_EQ(ProxyOf(Component) != nullptr, Case.bHidden) << Case.Name << ": an invisible component has no proxy";
			// Unregistering gives back all three source flags, whatever the level was.
			Component->UnregisterComponent();
			EXPECT_TRUE(Source->bRenderInMainPass) << Case.Name << ": teardown gives the source back";
			EXPECT_TRUE(Source->bRenderInDepthPass) << Case.Name;
			EXPECT_TRUE(Source->CastShadow) << Case.Name;
		}
	}

	TEST_F(SubdivComponentTest, AStaleStencilFormatIsRefusedAndLeavesTheSourceShown)
	{
		// Versions 0 and 1 are both refused: there is no proxy, and the source stays in the main
		// pass and keeps casting shadows.
		for (const int32 Version : {0, 1})
		{
			Asset->StencilFormatVersion = Version;
			USkeletalMeshComponent* Source = nullptr;
			USubdivComponent* Component = SpawnComponent(1, &Source);
			EXPECT_FALSE(Component->IsSubdivInfoUsable());
			EXPECT_EQ(ProxyOf(Component), nullptr);
			EXPECT_TRUE(Source->bRenderInMainPass) << "version " << Version;
			EXPECT_TRUE(Source->CastShadow) << "version " << Version;
		}
	}

	TEST_F(SubdivComponentTest, SectionMaterialsFollowOverrideThenSourceThenAssetThenDefault)
	{
		UMaterial* AssetMaterial = NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestAssetMaterial"));
		UMaterial* SourceMaterial = NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestSourceMaterial"));
		UMaterial* OverrideMaterial = NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestOverrideMaterial"));
		ASSERT_GT(Asset->MaterialSlots.Num(), 0);
		Asset->MaterialSlots[0].Material = AssetMaterial;

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		UMaterial* DefaultMaterial = UMaterial::GetDefaultMaterial(MD_Surface);

		EXPECT_EQ(Component->GetEffectiveSectionMaterial(0), AssetMaterial) << "the asset slot when nothing else is set";
		Source->SetMaterial(0, SourceMaterial);
		EXPECT_EQ(Component->GetEffectiveSectionMaterial(0), SourceMaterial) << "the live source beats the asset";
		Component->SetMaterial(0, OverrideMaterial);
		EXPECT_EQ(Component->GetEffectiveSectionMaterial(0), OverrideMaterial) << "the override beats both";
		Component->SetMaterial(0, nullptr);
		EXPECT_EQ(Component->GetEffectiveSectionMaterial(0), SourceMaterial);
		EXPECT_EQ(Component->GetEffectiveSectionMaterial(Asset->MaterialSlots.Num() + 4), DefaultMaterial) << "a slot nobody has";
		EXPECT_EQ(Component->GetEffectiveOverlayMaterial(), nullptr);

		Source->SetOverlayMaterial(SourceMaterial);
		TArray<UMaterialInterface*> Used;
		Component->GetUsedMaterials(Used);
		// Every asset slot comes first, then the overlay last.
		ASSERT_EQ(Used.Num(), Asset->MaterialSlots.Num() + 1);
		EXPECT_EQ(Used.Last(), SourceMaterial) << "the source's overlay is inherited";
		Component->SetOverlayMaterial(OverrideMaterial);
		EXPECT_EQ(Component->GetEffectiveOverlayMaterial(), OverrideMaterial);
	}

	TEST_F(SubdivComponentTest, BoundsComeFromTheCookedBoxOrTheLimitPositions)
	{
		USubdivComponent* Component = SpawnComponent(1);
		const FTransform Moved(FQuat::Identity, FVector(10, 0, 0), FVector(2, 2, 2));
		const FSubdivLevel& Level = Asset->Levels[1];
		ASSERT_TRUE(Level.Bounds.IsValid);

		const FBoxSphereBounds Cooked = Component->CalcBounds(Moved);
		// The cooked box is in component space, so the expected world box is that box moved 10
		// along X and scaled by 2.
		const FBox Expected = FBox(FBox3f(Level.Bounds)).TransformBy(Moved);
		EXPECT_NEAR(Cooked.Origin.X, Expected.GetCenter().X, 1e-4);
		EXPECT_NEAR(Cooked.BoxExtent.Z, Expected.GetExtent().Z, 1e-4);
		for (const FVector3f& Point : Level.RefLimitPositions)
		{
			const FVector World = Moved.TransformPosition(FVector(Point));
			EXPECT_TRUE(Cooked.GetBox().ExpandBy(1e-3).IsInside(World));
		}

		// An invalid box makes the component bound its level's limit positions instead, which here
		// give the same box.
		Asset->Levels[1].Bounds = FBox3f(ForceInit);
		const FBoxSphereBounds FromPositions = Component->CalcBounds(Moved);
		EXPECT_NEAR(FromPositions.Origin.X, Cooked.Origin.X, 1e-3) << "an old asset without a box uses its limit positions";
		EXPECT_NEAR(FromPositions.BoxExtent.Y, Cooked.BoxExtent.Y, 1e-3);

		Component->SubdivInfo = nullptr;
		// With no asset, the bounds have zero extent at the transform's origin, (10, 0, 0).
		const FBoxSphereBounds Empty = Component->CalcBounds(Moved);
		EXPECT_EQ(Empty.BoxExtent, FVector::ZeroVector);
		EXPECT_NEAR(Empty.Origin.X, 10.0, 1e-9) << "zero bounds at the origin, transformed";
	}

	TEST_F(SubdivComponentTest, ALiveSkinnedSourceGivesItsOwnBoundsTimesTheBoundsScale)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		Source->SetSkeletalMesh(Mesh);
		Component->GetOwner()->SetActorLocation(FVector(500, 0, 0));
		Source->UnregisterComponent();
		Source->RegisterComponent();
		// The source needs its own proxy for its bounds to count.
		ASSERT_NE(Source->GetSceneProxy(), nullptr);
		Component->BoundsScale = 2.0f;

		// Another transform than the source's, so that a cooked box would land elsewhere.
		const FTransform Elsewhere(FQuat::Identity, FVector(-40, 7, 0), FVector(3, 3, 3));
		const FBoxSphereBounds Bounds = Component->CalcBounds(Elsewhere);
		const FBoxSphereBounds Theirs = Source->Bounds;
		ASSERT_GT(Theirs.SphereRadius, 0.0);
		EXPECT_NEAR(Theirs.Origin.X, 500.0, 2.0) << "the source's world bounds";
		EXPECT_TRUE(Bounds.Origin.Equals(Theirs.Origin, 1e-6));
		// BoundsScale 2 doubles the source's extent and radius about the same origin.
		EXPECT_TRUE(Bounds.BoxExtent.Equals(Theirs.BoxExtent * 2.0, 1e-6));
		EXPECT_NEAR(Bounds.SphereRadius, Theirs.SphereRadius * 2.0, 1e-6);

		// Without the source's render state the cooked box applies, and the bounds scale does not.
		Source->UnregisterComponent();
		const FBoxSphereBounds Cooked = Component->CalcBounds(Elsewhere);
		const FBox Expected = FBox(FBox3f(Asset->Levels[1].Bounds)).TransformBy(Elsewhere);
		EXPECT_TRUE(Cooked.Origin.Equals(Expected.GetCenter(), 1e-4));
		EXPECT_TRUE(Cooked.BoxExtent.Equals(Expected.GetExtent(), 1e-4));
	}

	TEST_F(SubdivComponentTest, EachTickTakesTheLiveSourcesBoundsAgain)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		Source->SetSkeletalMesh(MakeSubdivSkeletalMesh(Cage, FString()));
		Source->UnregisterComponent();
		Source->RegisterComponent();
		ASSERT_NE(Source->GetSceneProxy(), nullptr);

		// Changed without an UpdateBounds of its own: only the tick brings the bounds up to date.
		Component->BoundsScale = 2.0f;
		// A zero-length tick is enough to take the source's bounds again.
		Component->TickComponent(0.0f, LEVELTICK_All, nullptr);
		EXPECT_TRUE(Component->Bounds.BoxExtent.Equals(Source->Bounds.BoxExtent * 2.0, 1e-6));
		EXPECT_TRUE(Component->Bounds.Origin.Equals(Source->Bounds.Origin, 1e-6));
	}

	TEST_F(SubdivComponentTest, AnAssetWithoutMaterialSlotsWarnsOncePerComponentAndStillDraws)
	{
		Asset->MaterialSlots.Empty();
		const FString Warning = FString::Printf(TEXT("Corvane: '%s' has no MaterialSlots recorded (cooked before named material slots were added) -- every "
													 "section will render the default surface material, and any live source-mesh material will be "
													 "ignored. Re-cook this asset to fix."),
			*Asset->GetName());
		FLogCapture Capture;
		USubdivComponent* Component = SpawnComponent(1);
		ASSERT_NE(ProxyOf(Component), nullptr);
		Component->UnregisterComponent();
		Component->RegisterComponent();
		ASSERT_NE(ProxyOf(Component), nullptr);
		EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, Warning), 1) << "one warning for the component's two proxies";
		const FCollectedBatches Batches = CollectBatches(ProxyOf(Component), false);
		ASSERT_GT(Batches.Num, 0);
		EXPECT_EQ(Batches.Materials[0], UMaterial::GetDefaultMaterial(MD_Surface)->GetRenderProxy());

		SpawnComponent(1);
		EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, Warning), 2) << "another component warns again";
	}

	TEST_F(SubdivComponentTest, AStaleStencilFormatWarnsOncePerComponent)
	{
		// Version 1 is stale; the expected warning text is compared exactly.
		Asset->StencilFormatVersion = 1;
		const FString Warning = FString::Printf(
			TEXT("Corvane: '%s' eski stencil formatida (v1, kutilgani v2) — chizilmaydi. Assetni qayta cook qiling."), *Asset->GetName());
		FLogCapture Capture;
		USubdivComponent* Component = SpawnComponent(1);
		Component->UnregisterComponent();
		Component->RegisterComponent();
		// Two registrations of one component make no proxy and give one warning between them.
		EXPECT_EQ(ProxyOf(Component), nullptr);
		EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, Warning), 1) << ToUTF8(Capture.Messages(ELogVerbosity::Warning));
		SpawnComponent(1);
		EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, Warning), 2) << "another component warns again";
	}

	TEST_F(SubdivComponentTest, AChangedEffectiveMaterialOrLightingChannelDirtiesTheRenderStateOnTick)
	{
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		// A first tick records the effective materials and lighting channels and must leave the
		// render state clean.
		Component->TickComponent(0.0f, LEVELTICK_All, nullptr);
		EXPECT_FALSE(Component->IsRenderStateDirty()) << "nothing changed since registration";

		// The source's material changes the effective material of slot 0 without touching this component.
		Source->SetMaterial(0, NewObject<UMaterial>(GetTransientPackage(), TEXT("ProxyTestLiveSourceMaterial")));
		Component->TickComponent(0.0f, LEVELTICK_All, nullptr);
		EXPECT_TRUE(Component->IsRenderStateDirty());
		ASSERT_EQ(Component->LastMaterials.Num(), Asset->MaterialSlots.Num() + 1) << "every slot, then the overlay";
		EXPECT_EQ(Component->LastMaterials[0].Get(), Source->GetMaterial(0));

		// Rebuilding the render state clears the dirty flag, so the next check sees only the
		// lighting-channel change.
		Component->RecreateRenderState_Concurrent();
		Source->SetLightingChannels(false, true, false);
		Component->TickComponent(0.0f, LEVELTICK_All, nullptr);
		EXPECT_TRUE(Component->IsRenderStateDirty());
		// The source's channels are copied onto the component: channel 1 on, channel 0 off.
		EXPECT_FALSE(Component->LightingChannels.bChannel0);
		EXPECT_TRUE(Component->LightingChannels.bChannel1);
	}

	TEST_F(SubdivComponentTest, AnEditClampsTheLevelsAndUpdatesTheSource)
	{
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		ASSERT_FALSE(Source->bRenderInMainPass);
		Component->SubdivLevel = CookedLevels + 5;
		Component->RenderSubdivLevel = -2;
		// For example, SubdivLevel CookedLevels + 5 = 7 clamps to 2, and RenderSubdivLevel -2
		// clamps to 0.
		FPropertyChangedEvent Edit(USubdivComponent::StaticClass()->FindPropertyByName(TEXT("SubdivLevel")));
		Component->PostEditChangeProperty(Edit);
		EXPECT_EQ(Component->SubdivLevel, CookedLevels);
		EXPECT_EQ(Component->RenderSubdivLevel, 0);
		EXPECT_FALSE(Source->bRenderInMainPass) << "the clamped level draws";

		// Without an asset: at least 0, and the source comes back.
		Component->SubdivInfo = nullptr;
		Component->SubdivLevel = -3;
		// An event without a property still clamps: -3 becomes 0, and without an asset nothing
		// draws, so the source is shown again.
		FPropertyChangedEvent Unnamed(nullptr);
		Component->PostEditChangeProperty(Unnamed);
		EXPECT_EQ(Component->SubdivLevel, 0);
		EXPECT_TRUE(Source->bRenderInMainPass);
		EXPECT_TRUE(Component->IsRenderStateDirty());
	}

	TEST_F(SubdivComponentTest, SlotNamesKeepTheAssetOrderAndVisibilityMirrorsTheSource)
	{
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		const TArray<FName> Names = Component->GetMaterialSlotNames();
		ASSERT_EQ(Names.Num(), Asset->MaterialSlots.Num());
		for (int32 Slot = 0; Slot < Names.Num(); ++Slot)
		{
			EXPECT_EQ(Names[Slot], Asset->MaterialSlots[Slot].SlotName);
		}
		// IsVisible follows the source's visibility as well as the component's own.
		EXPECT_TRUE(Component->IsVisible());
		Source->SetVisibility(false);
		EXPECT_FALSE(Component->IsVisible()) << "a hidden source hides the surface";

		Component->SubdivInfo = nullptr;
		EXPECT_TRUE(Component->GetMaterialSlotNames().IsEmpty());
	}

	TEST_F(SubdivRenderProxyTest, AnAlembicProxyWithoutAFrameHasNoDrawRelevanceAndNoBatches)
	{
		// An asset with an Alembic source path gets a proxy that draws nothing until a frame is
		// pushed.
		Asset->SourceAlembicPath = TEXT("/Sources/Cube.abc");
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		bool bDraw = true;
		bool bShadow = true;
		RunOnRenderThread([&](FRHICommandListImmediate&) {
			FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(nullptr, nullptr, FEngineShowFlags(ESFIM_Game)));
			FSceneViewInitOptions Options;
			Options.ViewFamily = &Family;
			const FSceneView View(Options);
			const FPrimitiveViewRelevance Relevance = Proxy->GetViewRelevance(&View);
			bDraw = Relevance.bDrawRelevance;
			bShadow = Relevance.bShadowRelevance;
		});
		EXPECT_FALSE(bDraw);
		EXPECT_FALSE(bShadow);
		EXPECT_EQ(CollectBatches(Proxy, false).Num, 0);

		const TSharedPtr<const TArray<FVector3f>> Cage = MakeShared<const TArray<FVector3f>>(Asset->CageVertices);
		// Pushed with no render frame after it, so batches collected right away show that the push
		// alone makes the proxy drawable.
		RunOnRenderThread([&](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Cage, 0.0); });
		EXPECT_GT(CollectBatches(Proxy, false).Num, 0) << "the first frame makes it drawable";
	}

	TEST_F(SubdivRenderProxyTest, TheExtensionHoldsAProxyOnceAndIgnoresUnknownOnes)
	{
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		FSubdivViewExtension& Extension = *Module->ViewExtension;
		// The proxy already registered when it was made; a second registration and an
		// unregistration of null change nothing.
		Extension.RegisterProxy(Proxy);
		Extension.UnregisterProxy(nullptr);
		EXPECT_TRUE(Extension.IsProxyRegistered(Proxy));
		Extension.UnregisterProxy(Proxy);
		EXPECT_FALSE(Extension.IsProxyRegistered(Proxy)) << "a second registration left one entry";
		// Registered again, so it is registered when its own destruction at teardown unregisters
		// it.
		Extension.RegisterProxy(Proxy);
	}

	std::filesystem::path PlaybackFixtureDir()
	{
		// One directory per process under the system temp directory; caches written into it are
		// not removed afterwards.
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("SubdivComponentPlaybackTest-" + std::to_string(getpid()));
		std::filesystem::create_directories(Dir);
		return Dir;
	}

	/**
	 *     7 ------ 6
	 *    /|       /|     unit cube rising one unit per sample along the source's up axis (Y, engine Z),
	 *   4 ------ 5 |     NumSamples samples at 24 per second from StartFrame; from BrokenSample on (if
	 *   | 3 -----|-2     any) each sample carries a ninth point, so decoding it fails
	 *   |/       |/
	 *   0 ------ 1
	 */
	FString WriteRisingCubeCache(const std::string& Name, const int32 StartFrame, const int32 NumSamples, const int32 BrokenSample = -1, const int32 NumCubes = 1)
	{
		const std::filesystem::path Path = PlaybackFixtureDir() / (Name + ".abc");
		{
			using namespace Alembic::AbcGeom;
			// The archive is closed when this block ends, before the path is returned for a cook
			// to read.
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
			// Samples fall every 1/24 s from StartFrame / 24 s; for example, StartFrame 1001
			// starts at about 41.7 s, so cooks see frame numbers that begin at StartFrame.
			const uint32 Sampling = Archive.addTimeSampling(TimeSampling(1.0 / 24.0, double(StartFrame) / 24.0));
			// Six quads over the eight corner points drawn above.
			const std::vector<int32> Indices = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
			const std::vector<int32> Counts = {4, 4, 4, 4, 4, 4};
			for (int32 Cube = 0; Cube < NumCubes; ++Cube)
			{
				OPolyMesh Mesh(Archive.getTop(), "cube" + std::to_string(Cube), Sampling);
				for (int32 Sample = 0; Sample < NumSamples; ++Sample)
				{
					// Each further cube sits 2 units along X, so cubes never overlap; each sample
					// raises Y by one, which the engine sees as Z.
					const float X = 2.0f * float(Cube);
					const float Y = float(Sample);
					std::vector<V3f> Points = {V3f(X, Y, 0), V3f(X + 1, Y, 0), V3f(X + 1, Y + 1, 0), V3f(X, Y + 1, 0), V3f(X, Y, 1), V3f(X + 1, Y, 1),
						V3f(X + 1, Y + 1, 1), V3f(X, Y + 1, 1)};
					// From BrokenSample on, a ninth point changes the point count, which the
					// decoder rejects as changed topology.
					if (BrokenSample >= 0 && Sample >= BrokenSample)
					{
						Points.push_back(V3f(5, 5, 5));
					}
					Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()),
						Int32ArraySample(Indices.data(), Indices.size()), Int32ArraySample(Counts.data(), Counts.size())));
				}
			}
		}
		return FromUTF8(Path.string());
	}

	/** A registered component playing Alembic assets, on a new actor; its world ticks it through Tick. */
	class SubdivComponentPlaybackTest : public SubdivRenderProxyTest
	{
	protected:
		/** Cooks the cache at Path into Target (a new asset when null) at level 1. */
		USubdivInfo* CookAlembic(const FString& Path, USubdivInfo* Target = nullptr)
		{
			if (!Target)
			{
				Target = NewObject<USubdivInfo>(GetTransientPackage(), FName(*FString::Printf(TEXT("PlaybackTestAsset%d"), ++AssetSerial)));
			}
			// EXPECT rather than ASSERT, so Target is returned even when the cook fails and the
			// test can go on.
			EXPECT_TRUE(USubdivCookBPF::CookFromAlembic(Path, 1, Target)) << ToUTF8(Path);
			return Target;
		}

		USubdivComponent* SpawnPlayer(USubdivInfo* Info)
		{
			// SpawnComponent and the checks read the fixture's Asset, so it is switched to the
			// played asset.
			Asset = Info;
			return SpawnComponent(1);
		}

		void Tick(USubdivComponent* Component)
		{
			// One frame at 24 frames per second.
			Component->TickComponent(1.0f / 24.0f, LEVELTICK_All, nullptr);
		}

		/** Sets Frame and ticks. */
		void Play(USubdivComponent* Component, const float Frame)
		{
			Component->Frame = Frame;
			Tick(Component);
		}

		/** The streamed cage's offset from the cooked cage, which must be the same for every point. */
		static FVector3f CageOffset(const USubdivComponent* Component)
		{
			const TSharedPtr<const TArray<FVector3f>> Cage = Component->GetStreamedCage();
			const TArray<FVector3f>& Cooked = Component->SubdivInfo->CageVertices;
			if (!Cage.IsValid() || Cage->Num() != Cooked.Num() || Cooked.Num() == 0)
			{
				ADD_FAILURE() << "no streamed cage of the cooked length";
				// NaN compares unequal to everything, so any equality check on a failed offset
				// fails as well.
				return FVector3f(NAN, NAN, NAN);
			}
			const FVector3f Offset = (*Cage)[0] - Cooked[0];
			for (int32 Index = 1; Index < Cooked.Num(); ++Index)
			{
				// The move must be rigid: every vertex is offset like vertex 0.
				EXPECT_NEAR(FVector3f::Distance((*Cage)[Index] - Cooked[Index], Offset), 0.0f, 1e-5f) << "vertex " << Index;
			}
			return Offset;
		}
	};

	TEST_F(SubdivComponentPlaybackTest, ANewComponentSnapsToTheStartAndStreamsTheSampleOfItsFrame)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("start1001", 1001, 5)));
		ASSERT_EQ(Asset->AlembicStartFrame, 1001);
		// The first tick snaps the new component's Frame to the cache's start, 1001, which is
		// sample 0.
		Tick(Component);
		EXPECT_EQ(Component->Frame, 1001.0f);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 0);
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 0));

		// 1004 - 1001 = 3, so this is sample 3 at time 3 in samples, with the cube raised 3 units
		// along Z.
		Play(Component, 1004.0f);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 3);
		EXPECT_EQ(Component->GetCurrentAlembicSampleTime(), 3.0);
		ASSERT_EQ(Component->GetStreamedCage()->Num(), Asset->NumCageVertices);
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 3));

		// The bounds follow the streamed cage: centred on it and holding every point.
		const FBoxSphereBounds Bounds = Component->Bounds;
		// The raised cube spans Z 3 to 4, so the bounds are centred at 3.5.
		EXPECT_NEAR(Bounds.Origin.Z, 3.5, 1e-4);
		for (const FVector3f& Point : *Component->GetStreamedCage())
		{
			EXPECT_TRUE(Bounds.GetBox().ExpandBy(1e-4).IsInside(FVector(Point)));
		}
	}

	TEST_F(SubdivComponentPlaybackTest, StreamedCageBoundsAreTransformedThenScaledByTheBoundsScale)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("scaledbounds", 1001, 5)));
		Tick(Component);
		Play(Component, 1003.0f);
		ASSERT_TRUE(Component->GetStreamedCage().IsValid());
		FBox3f CageBox(ForceInit);
		for (const FVector3f& Point : *Component->GetStreamedCage())
		{
			CageBox += Point;
		}
		const FTransform Placed(FQuat::Identity, FVector(100, 0, 0), FVector(2, 2, 2));
		// The expected bounds are the streamed cage's box moved 100 along X and scaled by 2, with
		// its extent then tripled by BoundsScale about the same centre.
		const FBox World = FBox(CageBox).TransformBy(Placed);

		Component->BoundsScale = 3.0f;
		const FBoxSphereBounds Bounds = Component->CalcBounds(Placed);
		EXPECT_TRUE(Bounds.Origin.Equals(World.GetCenter(), 1e-4)) << "the scale grows the box about its centre";
		EXPECT_TRUE(Bounds.BoxExtent.Equals(World.GetExtent() * 3.0, 1e-4));
		EXPECT_NEAR(Bounds.SphereRadius, World.GetExtent().Size() * 3.0, 1e-3);
	}

	TEST_F(SubdivComponentPlaybackTest, UnregisteringForgetsTheStreamedFrame)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("unregister", 1001, 5)));
		Tick(Component);
		Play(Component, 1003.0f);
		ASSERT_TRUE(Component->GetStreamedCage().IsValid());
		ASSERT_EQ(Component->GetCurrentAlembicSample(), 2);
		Component->UnregisterComponent();
		EXPECT_FALSE(Component->GetStreamedCage().IsValid());
		EXPECT_EQ(Component->GetCurrentAlembicSample(), -1);
	}

	TEST_F(SubdivComponentPlaybackTest, AStartFrameOfMinusOneIsARealStartFrame)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("startminus1", -1, 4)));
		ASSERT_EQ(Asset->AlembicStartFrame, -1);
		// The first tick snaps to the start even though 2.0 was set before it.
		Play(Component, 2.0f);
		EXPECT_EQ(Component->Frame, -1.0f) << "a new component snaps to the start, whatever its number";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 0);

		// Frame 1 is two frames after the start of -1, so it is sample 2.
		Play(Component, 1.0f);
		EXPECT_EQ(Component->Frame, 1.0f) << "a frame set against that start is kept";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 2);
	}

	TEST_F(SubdivComponentPlaybackTest, ReCooksKeepAHandSetFrameUnlessTheStartMoves)
	{
		USubdivInfo* Info = CookAlembic(WriteRisingCubeCache("recook-a", 1001, 5));
		USubdivComponent* Component = SpawnPlayer(Info);
		Tick(Component);
		Play(Component, 1003.0f);
		ASSERT_EQ(Component->GetCurrentAlembicSample(), 2);

		// Re-cooked into the same asset with the same start, 1001.
		CookAlembic(WriteRisingCubeCache("recook-b", 1001, 5), Info);
		Tick(Component);
		EXPECT_EQ(Component->Frame, 1003.0f) << "same start: the artist's frame stays";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 2);

		// A cache starting at 2000 moves the start, and the frame snaps to it.
		CookAlembic(WriteRisingCubeCache("recook-c", 2000, 5), Info);
		Tick(Component);
		EXPECT_EQ(Component->Frame, 2000.0f) << "a moved start snaps the frame to it";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 0);
	}

	TEST_F(SubdivComponentPlaybackTest, AReloadedComponentKeepsItsHandSetFrame)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("reload", 1001, 5)));
		Tick(Component);
		Play(Component, 1003.0f);
		TArray<uint8> Saved;
		// Serialises the component's properties into Saved before it is unregistered.
		FObjectWriter Writer(Component, Saved);
		Component->UnregisterComponent();

		// The saved properties, the frame-numbering latch among them, read into a new component.
		AActor* Actor = World->SpawnActor(AActor::StaticClass());
		USubdivComponent* Reloaded = NewObject<USubdivComponent>(Actor);
		// The properties are read into a fresh component, which must then keep the saved frame
		// instead of snapping.
		FObjectReader Reader(Reloaded, Saved);
		ASSERT_EQ(Reloaded->SubdivInfo, Asset);
		Actor->SetRootComponent(Reloaded);
		Reloaded->RegisterComponent();
		Tick(Reloaded);
		EXPECT_EQ(Reloaded->Frame, 1003.0f);
		EXPECT_EQ(Reloaded->GetCurrentAlembicSample(), 2);
		EXPECT_EQ(CageOffset(Reloaded), FVector3f(0, 0, 2));
	}

	TEST_F(SubdivComponentPlaybackTest, MoreSamplesAnAssetSwapOrACookVersionAloneReopenTheStream)
	{
		USubdivInfo* Info = CookAlembic(WriteRisingCubeCache("grow-a", 0, 4));
		USubdivComponent* Component = SpawnPlayer(Info);
		Tick(Component);
		// Frame 5 with samples 0 to 3 clamps to sample 3.
		Play(Component, 5.0f);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 3) << "clamped to the last of four samples";

		CookAlembic(WriteRisingCubeCache("grow-b", 0, 8), Info);
		// With eight samples, frame 5 is sample 5 and is no longer clamped.
		Tick(Component);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 5) << "the longer cache is picked up at the next refresh";
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 5));

		// The same, unchanged cache re-cooked: only CookVersion moves, and a new stream serves the same sample.
		// The cage held here keeps its address from being reused, so a different one is a fresh decode.
		const TSharedPtr<const TArray<FVector3f>> CageBefore = Component->GetStreamedCage();
		const FGuid VersionBefore = Info->CookVersion;
		CookAlembic(Info->SourceAlembicPath, Info);
		ASSERT_NE(Info->CookVersion, VersionBefore);
		Tick(Component);
		ASSERT_NE(Component->Stream.Get(), nullptr);
		EXPECT_NE(Component->GetStreamedCage(), CageBefore) << "the same frame was decoded again by a reopened stream";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 5);
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 5));

		// Another asset with another cage length.
		USubdivInfo* Other = CookAlembic(WriteRisingCubeCache("two-cubes", 0, 3, -1, 2));
		// Another asset with two cubes: the stream is reopened for it and serves its longer cage.
		Component->SubdivInfo = Other;
		Tick(Component);
		EXPECT_NE(Component->Stream.Get(), nullptr);
		ASSERT_TRUE(Component->GetStreamedCage().IsValid());
		EXPECT_EQ(Component->GetStreamedCage()->Num(), Other->NumCageVertices);
		EXPECT_NE(Other->NumCageVertices, Info->NumCageVertices);
	}

	TEST_F(SubdivComponentPlaybackTest, InterpolationGivesFractionalSampleTimesAndAnUnchangedFrameFetchesNothing)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("blend", 0, 5)));
		Tick(Component);
		Play(Component, 2.0f);
		EXPECT_EQ(Component->GetCurrentAlembicSampleTime(), 2.0);
		const TSharedPtr<const TArray<FVector3f>> Whole = Component->GetStreamedCage();

		// With interpolation on, time 2.25 puts the cube a quarter of the way from sample 2 to
		// sample 3.
		Play(Component, 2.25f);
		EXPECT_EQ(Component->GetCurrentAlembicSampleTime(), 2.25);
		EXPECT_NE(Component->GetStreamedCage(), Whole);
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 2.25f));

		// Nothing new is fetched or pushed for a frame that did not change.
		const TSharedPtr<const TArray<FVector3f>> Blended = Component->GetStreamedCage();
		// Prefetches are waited for before each count, so no read still in flight is missed or
		// counted late.
		Component->Stream->WaitForPrefetch();
		const int32 Reads = Component->Stream->GetArchiveReadCount();
		Tick(Component);
		EXPECT_EQ(Component->GetStreamedCage(), Blended);
		Component->Stream->WaitForPrefetch();
		EXPECT_EQ(Component->Stream->GetArchiveReadCount(), Reads);

		Component->bInterpolateFrames = false;
		// With snapping, 2.75 rounds to sample 3.
		Play(Component, 2.75f);
		EXPECT_EQ(Component->GetCurrentAlembicSampleTime(), 3.0) << "snapping rounds to the nearest sample";
		EXPECT_EQ(CageOffset(Component), FVector3f(0, 0, 3));
	}

	TEST_F(SubdivComponentPlaybackTest, ANaNFrameStreamsTheStartOnceAndAnEditPutsItThere)
	{
		USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("nan", 10, 5)));
		Tick(Component);
		Play(Component, 12.0f);
		ASSERT_EQ(Component->GetCurrentAlembicSample(), 2);

		// A NaN frame streams the start, sample 0.
		Play(Component, std::numeric_limits<float>::quiet_NaN());
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 0);
		const TSharedPtr<const TArray<FVector3f>> Start = Component->GetStreamedCage();
		Component->Stream->WaitForPrefetch();
		const int32 Reads = Component->Stream->GetArchiveReadCount();
		Tick(Component);
		Tick(Component);
		EXPECT_EQ(Component->GetStreamedCage(), Start) << "a NaN frame is not fetched again on every tick";
		Component->Stream->WaitForPrefetch();
		EXPECT_EQ(Component->Stream->GetArchiveReadCount(), Reads);

		FProperty* FrameProperty = USubdivComponent::StaticClass()->FindPropertyByName(TEXT("Frame"));
		ASSERT_NE(FrameProperty, nullptr);
		FPropertyChangedEvent Edit(FrameProperty);
		Component->PostEditChangeProperty(Edit);
		EXPECT_EQ(Component->Frame, 10.0f) << "an edit puts a NaN frame on the start frame";
		// 99 is past the last frame, 10 + 5 - 1 = 14, so the edit clamps it to 14, which is sample
		// 4.
		Component->Frame = 99.0f;
		Component->PostEditChangeProperty(Edit);
		EXPECT_EQ(Component->Frame, 14.0f) << "an edit clamps to the cache's frames";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 4);
	}

	TEST_F(SubdivComponentPlaybackTest, AnOpenFailureIsLoggedOnceAndADecodeFailureKeepsTheLastFrame)
	{
		// Samples 2 to 4 of this cache carry nine points.
		USubdivInfo* Info = CookAlembic(WriteRisingCubeCache("broken", 0, 5, 2));
		FLogCapture Log;
		USubdivComponent* Component = SpawnPlayer(Info);
		Tick(Component);
		Play(Component, 1.0f);
		ASSERT_EQ(Component->GetCurrentAlembicSample(), 1);
		Component->Stream->WaitForPrefetch();
		const TSharedPtr<const TArray<FVector3f>> Last = Component->GetStreamedCage();

		// Frame 3 is past the broken sample 2, so its decode fails.
		Play(Component, 3.0f);
		Tick(Component);
		Component->Stream->WaitForPrefetch();
		EXPECT_EQ(Component->GetStreamedCage(), Last) << "a failed decode keeps the last frame on screen";
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 1);
		// The error names the failed sample, 3, against the point count of sample 0.
		const FString Topology = FString::Printf(TEXT("Corvane: %s: mesh 0 has 9 points at sample 3 but 8 at sample 0 (topology is not constant)"),
			*SubdivAlembicPath::Resolve(Info->SourceAlembicPath));
		EXPECT_EQ(Log.Count(ELogVerbosity::Error, Topology), 1) << ToUTF8(Log.Messages(ELogVerbosity::Error));

		// A cache that has gone: one Error, then silence until the identity changes.
		Log.Clear();
		const FString Gone = FromUTF8((PlaybackFixtureDir() / "gone.abc").string());
		// A path with no file behind it: three ticks must log one error.
		Info->SourceAlembicPath = Gone;
		Tick(Component);
		Tick(Component);
		Tick(Component);
		EXPECT_EQ(Log.Count(ELogVerbosity::Error, FString::Printf(TEXT("Corvane: Alembic not found: %s"), *Gone)), 1);
		EXPECT_EQ(Component->Stream.Get(), nullptr);
		EXPECT_FALSE(Component->GetStreamedCage().IsValid());
	}

	TEST_F(SubdivComponentPlaybackTest, ARealCachePlayedThroughTheComponentMovesOnTheGpuAsItsPointsDo)
	{
		// A cache from the shared test data; the test is skipped when the file is absent.
		const std::filesystem::path File = GetSharedTestDataPath("alembic/mesh_xTranslate_visibilityAnim_15_24fps.abc");
		if (!std::filesystem::exists(File))
		{
			CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, File.string());
		}
		USubdivInfo* Info = CookAlembic(FromUTF8(File.string()));
		ASSERT_GT(Info->AlembicNumSamples, 1);
		USubdivComponent* Component = SpawnPlayer(Info);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);

		// The file's own points, on the engine's axes, read without the stream: the cooked remap picks the cage's.
		using namespace Alembic::AbcGeom;
		const IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(File.string());
		TArray<FVector3f> PreviousCage;
		// The first sample, one in the middle and the last.
		for (const int32 Sample : {0, 3, Info->AlembicNumSamples - 1})
		{
			SCOPED_TRACE(Sample);
			Play(Component, float(Info->AlembicStartFrame + Sample));
			ASSERT_EQ(Component->GetCurrentAlembicSample(), Sample);
			RenderFrame();

			TArray<FVector3f> FilePoints;
			for (const FString& ObjectPath : Info->AlembicMeshObjects)
			{
				IObject Object = Archive.getTop();
				TArray<FString> Names;
				ObjectPath.ParseIntoArray(Names, TEXT("/"));
				for (const FString& Name : Names)
				{
					Object = Object.getChild(ToUTF8(Name));
				}
				const IPolyMesh Mesh(Object, kWrapExisting);
				const P3fArraySamplePtr Points = Mesh.getSchema().getValue(ISampleSelector(index_t(Sample))).getPositions();
				M44d World;
				for (IObject Parent = Object.getParent(); Parent.valid(); Parent = Parent.getParent())
				{
					if (IXform::matches(Parent.getHeader()))
					{
						// Every transform above the mesh is multiplied in at this sample, nearest
						// first, to give the mesh's world matrix.
						World = World * IXform(Parent, kWrapExisting).getSchema().getValue(ISampleSelector(index_t(Sample))).getMatrix();
					}
				}
				for (std::size_t Index = 0; Index < Points->size(); ++Index)
				{
					V3d Moved;
					World.multVecMatrix(V3d((*Points)[Index]), Moved);
					// Y and Z are swapped because the file's up axis is Y and the engine's is Z.
					FilePoints.Add(FVector3f(float(Moved.x), float(Moved.z), float(Moved.y)));
				}
			}
			const TArray<FVector3f>& Cage = *Component->GetStreamedCage();
			ASSERT_EQ(Cage.Num(), Info->AlembicPointRemap.Num());
			for (int32 Index = 0; Index < Cage.Num(); ++Index)
			{
				// AlembicPointRemap gives, for each cage vertex, the file point it came from, and
				// the positions must match exactly.
				EXPECT_EQ(Cage[Index], FilePoints[Info->AlembicPointRemap[Index]]) << "cage vertex " << Index;
			}
			if (PreviousCage.Num() > 0)
			{
				EXPECT_NE(Cage, PreviousCage) << "the file's points move, and so does the cage";
			}
			PreviousCage = Cage;

			// The GPU's render positions against the CPU evaluation of the same cage.
			TArray<FVector3f> Expected;
			ASSERT_TRUE(FSubdivCpuEvaluator::EvalLevelPoints(*Info, 1, Cage, Expected));
			TArray<FVector3f> Current;
			TArray<FVector3f> Previous;
			ReadPositions(Proxy, Current, Previous);
			const TArray<int32>& RenderVertToPoint = Info->Levels[1].RenderVertToPoint;
			// RenderVertToPoint maps each render vertex to its point in the CPU evaluation.
			ASSERT_EQ(Current.Num(), RenderVertToPoint.Num());
			float Worst = 0.0f;
			int32 WorstVertex = -1;
			for (int32 Vertex = 0; Vertex < Current.Num(); ++Vertex)
			{
				const float Difference = FVector3f::Distance(Current[Vertex], Expected[RenderVertToPoint[Vertex]]);
				if (Difference > Worst)
				{
					Worst = Difference;
					WorstVertex = Vertex;
				}
			}
			// The worst vertex is named, so a failure shows where the GPU departs from the CPU.
			EXPECT_LT(Worst, 1e-4f) << "worst render vertex " << WorstVertex;
		}
	}

	/** Cooks Cage to MaxLevel into Info in place, as a re-cook publishes; WriteSource writes the entry point's own fields. */
	void RecookInPlace(USubdivInfo* Info, const FSubdivCage& Cage, const int32 MaxLevel, TFunctionRef<void(USubdivInfo&)> WriteSource)
	{
		FSubdivCookResult Result;
		FString Error;
		// This ASSERT ends only this helper, and the caller goes on.
		ASSERT_TRUE(BuildAllLevels(Cage, MaxLevel, Result.Levels, Error)) << TCHAR_TO_UTF8(*Error);
		Result.CagePositions = Cage.Positions;
		Result.MaterialSlots = MakeNamedMaterialSlots(Cage.MaterialNames);
		Result.MaxLevel = MaxLevel;
		// The publish into Info goes ahead only once CanPublishCook has accepted the result.
		ASSERT_TRUE(CanPublishCook(Info, Result, Error)) << TCHAR_TO_UTF8(*Error);
		PublishCook(*Info, Result, WriteSource);
	}

	/** Expects the current render positions of Proxy to be level Level of Info evaluated on the CPU from Cage. */
	void ExpectDrawnSurface(FSubdivRenderProxy* Proxy, const USubdivInfo& Info, const int32 Level, const TArray<FVector3f>& Cage)
	{
		TArray<FVector3f> Expected;
		ASSERT_TRUE(FSubdivCpuEvaluator::EvalLevelPoints(Info, Level, Cage, Expected));
		TArray<FVector3f> Current;
		TArray<FVector3f> Previous;
		ReadPositions(Proxy, Current, Previous);
		const TArray<int32>& RenderVertToPoint = Info.Levels[Level].RenderVertToPoint;
		ASSERT_EQ(Current.Num(), RenderVertToPoint.Num());
		float Worst = 0.0f;
		int32 WorstVertex = -1;
		for (int32 Vertex = 0; Vertex < Current.Num(); ++Vertex)
		{
			const float Difference = FVector3f::Distance(Current[Vertex], Expected[RenderVertToPoint[Vertex]]);
			if (Difference > Worst)
			{
				Worst = Difference;
				WorstVertex = Vertex;
			}
		}
		EXPECT_LT(Worst, 1e-4f) << "worst render vertex " << WorstVertex << " drawn at " << TCHAR_TO_UTF8(*Current[WorstVertex].ToString());
	}

	TEST_F(SubdivComponentTest, ARebuiltRenderStateHidesTheSourceExactlyWhenTheNewProxyDraws)
	{
		struct FCase
		{
			const char* Name;
			int32 Level;
			TFunction<void(USubdivComponent*)> Change;
			bool bDraws;
		};
		// Sets a level and rebuilds the render state, as one end-of-frame update would.
		const auto SetLevelAndRebuild = [this](USubdivComponent* Component, const int32 Level) {
			Component->SubdivLevel = Level;
			Component->MarkRenderStateDirty();
			World->SendAllEndOfFrameUpdates();
		};
		// Each case starts from a fresh asset at Level. Re-cooking to one level leaves level 2
		// uncooked. Level 4 set from code is past the asset. Setting 4, rebuilding, then setting 2
		// must draw again. A gather map one entry longer than the cage is refused. In every case,
		// drawing and the three source flags must agree.
		const FCase Cases[] = {
			{"re-cooked in place to fewer levels", CookedLevels,
				[](USubdivComponent* Component) {
					RecookInPlace(Component->SubdivInfo, MakeCubeCage(ESubdivTestCubeUVs::None), 1, [](USubdivInfo&) {});
				},
				false},
			{"a level the asset lacks, set from code", 1, [&](USubdivComponent* Component) { Component->SubdivLevel = CookedLevels + 2; }, false},
			{"back to a cooked level from code", 1,
				[&](USubdivComponent* Component) {
					SetLevelAndRebuild(Component, CookedLevels + 2);
					Component->SubdivLevel = CookedLevels;
				},
				true},
			{"a gather map longer than the cage", 1,
				[](USubdivComponent* Component) {
					// The render thread may still be reading the asset for the first proxy; a publish waits for it too.
					FlushRenderingCommands();
					// One entry more than NumCageVertices.
					Component->SubdivInfo->CtrlPointToRenderVertex.Init(0, Component->SubdivInfo->NumCageVertices + 1);
				},
				false},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FString Error;
			Asset = MakeCookedAsset(MakeCubeCage(ESubdivTestCubeUVs::None), CookedLevels, GetTransientPackage(),
				*FString::Printf(TEXT("RebuildTestCube%d"), ++AssetSerial), Error);
			ASSERT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
			USkeletalMeshComponent* Source = nullptr;
			USubdivComponent* Component = SpawnComponent(Case.Level, &Source);
			ASSERT_FALSE(Source->bRenderInMainPass) << "a cooked level draws and hides the source";

			// What the cook dialog does after a re-cook, and what code that sets a property does.
			Case.Change(Component);
			// The same rebuild for every case; the new proxy decides whether the source is hidden.
			Component->MarkRenderStateDirty();
			World->SendAllEndOfFrameUpdates();
			EXPECT_EQ(ProxyOf(Component) != nullptr, Case.bDraws);
			EXPECT_EQ(Source->bRenderInMainPass, !Case.bDraws);
			EXPECT_EQ(Source->bRenderInDepthPass, !Case.bDraws);
			EXPECT_EQ(Source->CastShadow, !Case.bDraws);
			// Only a drawing case is checked against the CPU evaluation of the cooked cage.
			if (Case.bDraws && ProxyOf(Component))
			{
				RenderFrame();
				ExpectDrawnSurface(ProxyOf(Component), *Asset, Component->SubdivLevel, Asset->CageVertices);
			}
			Component->UnregisterComponent();
		}
	}

	TEST_F(SubdivComponentPlaybackTest, AnAssetThatStopsBeingAlembicDropsTheStreamedFrameFromBoundsAndDrawing)
	{
		struct FCase
		{
			const char* Name;
			bool bSwap;
		};
		const FCase Cases[] = {{"another asset with the same cage, set in the details panel", true}, {"the same asset re-cooked in place from FBX", false}};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			USubdivInfo* Played = CookAlembic(WriteRisingCubeCache("leaving", 1001, 5));
			USubdivComponent* Component = SpawnPlayer(Played);
			Tick(Component);
			Play(Component, 1004.0f);
			ASSERT_EQ(Component->GetCurrentAlembicSample(), 3);
			// Sample 3 puts the bounds at Z 3.5, away from the cooked cube's box, so a stale frame
			// would show in them.
			ASSERT_NEAR(Component->Bounds.Origin.Z, 3.5, 1e-4);

			const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::None);
			USubdivInfo* Shown = Played;
			if (Case.bSwap)
			{
				FString Error;
				Shown = MakeCookedAsset(Cube, 1, GetTransientPackage(), *FString::Printf(TEXT("NotAlembic%d"), ++AssetSerial), Error);
				ASSERT_NE(Shown, nullptr) << TCHAR_TO_UTF8(*Error);
				Component->SubdivInfo = Shown;
				FPropertyChangedEvent Edit(USubdivComponent::StaticClass()->FindPropertyByName(TEXT("SubdivInfo")));
				Component->PostEditChangeProperty(Edit);
			}
			else
			{
				// An FBX cook empties the Alembic fields and the cook dialog redraws the components showing the asset.
				RecookInPlace(Played, Cube, 1, [](USubdivInfo& Info) { Info.SourceAlembicPath.Empty(); });
				Component->MarkRenderStateDirty();
			}
			ASSERT_EQ(Shown->NumCageVertices, Played->CageVertices.Num()) << "the old frame fits the new cage";
			// The end-of-frame update and the tick let the component drop the stream and rebuild
			// its proxy.
			World->SendAllEndOfFrameUpdates();
			Tick(Component);
			FSubdivRenderProxy* Proxy = ProxyOf(Component);
			ASSERT_NE(Proxy, nullptr);
			RenderFrame();

			EXPECT_EQ(Component->Stream.Get(), nullptr) << "the cache is closed";
			EXPECT_FALSE(Component->GetStreamedCage().IsValid());
			const FBox3f Cooked = Shown->Levels[1].Bounds;
			EXPECT_NEAR(Component->Bounds.Origin.Z, Cooked.GetCenter().Z, 1e-4) << "the bounds are the cooked box, not the old frame's";
			EXPECT_NEAR(Component->Bounds.BoxExtent.Z, Cooked.GetExtent().Z, 1e-4);
			ExpectDrawnSurface(Proxy, *Shown, 1, Shown->CageVertices);
			Component->UnregisterComponent();
		}
	}

	TEST_F(SubdivComponentPlaybackTest, AStreamSavedWithoutTheNumberingFlagKeepsAHandSetFrame)
	{
		struct FCase
		{
			const char* Name;
			bool bPlayedBeforeSaving;
			float ExpectedFrame;
			int32 ExpectedSample;
		};
		const FCase Cases[] = {
			{"a frame set against the cache's start", true, 1003.0f, 2},
			{"a component never played has no start yet and snaps to it", false, 1001.0f, 0},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			USubdivComponent* Component = SpawnPlayer(CookAlembic(WriteRisingCubeCache("unflagged", 1001, 5)));
			if (Case.bPlayedBeforeSaving)
			{
				Tick(Component);
			}
			Component->Frame = 1003.0f;

			// Saved as a build without the flag saved it: the start frame alone.
			FProperty* Flag = USubdivComponent::StaticClass()->FindPropertyByName(FName(TEXT("bHasFrameNumberingBase")));
			ASSERT_NE(Flag, nullptr);
			TArray<uint8> Saved;
			{
				// The flag is skipped only while this writer runs, and its flags are then put
				// back.
				const EPropertyFlags Flags = Flag->PropertyFlags;
				Flag->PropertyFlags |= CPF_SkipSerialization;
				FObjectWriter Writer(Component, Saved);
				Flag->PropertyFlags = Flags;
			}
			Component->UnregisterComponent();
			// The raw bytes are searched for the property's name to show that the tag is absent.
			const std::string Bytes(reinterpret_cast<const char*>(Saved.GetData()), Saved.Num());
			ASSERT_EQ(Bytes.find("bHasFrameNumberingBase"), std::string::npos) << "the stream lacks the flag's tag";

			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USubdivComponent* Reloaded = NewObject<USubdivComponent>(Actor);
			FObjectReader Reader(Reloaded, Saved);
			Actor->SetRootComponent(Reloaded);
			Reloaded->RegisterComponent();
			Tick(Reloaded);
			// A component played before saving keeps 1003; one never ticked had no start yet and
			// snaps to 1001.
			EXPECT_EQ(Reloaded->Frame, Case.ExpectedFrame);
			EXPECT_EQ(Reloaded->GetCurrentAlembicSample(), Case.ExpectedSample);
		}
	}

	TEST_F(SubdivRenderProxyTest, RenderDataRebuiltForTheCookedMeshIsStillGatheredAndAnotherMeshIsNot)
	{
		const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
		USkeletalMesh* Other = MakeSubdivSkeletalMesh(Cage, FString());
		// The same materials: only the mesh differs, so no material change rebuilds the proxy.
		Other->SetMaterials(Mesh->GetMaterials());
		const TArray<FVector3f> BindPose = GiveGatherMap(*Asset, Cage, Mesh);

		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponentShowing(Mesh, 1, Source);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		TArray<FVector3f> Bind;
		TArray<FVector3f> Unused;
		ReadPositions(Proxy, Bind, Unused);

		// The cooked mesh's render data is rebuilt (a reimport, a changed build setting): the source draws it
		// through a new proxy while the subdivision proxy stays.
		Source->UnregisterComponent();
		// New render data for the same mesh object, drawn through a new source proxy while the
		// subdivision proxy stays.
		Mesh->SetResourceForRendering(MakeSubdivSkeletalRenderData(Cage));
		Source->RegisterComponent();
		// The subdivision proxy is still the one made against the old render data, so gathering is
		// tested through it.
		ASSERT_EQ(ProxyOf(Component), Proxy);
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(2, 0, 0))));
		RenderFrame();
		TArray<FVector3f> Current;
		ReadPositions(Proxy, Current, Unused);
		EXPECT_TRUE(NearlyEqual(Current, Offset(Bind, FVector3f(2, 0, 0)))) << "the same mesh is gathered from";

		// Swapped for another mesh while playing: the next tick rebuilds the proxy, which does not gather.
		Source->SetSkeletalMesh(Other);
		// End-of-frame updates around the tick: the first applies the source's mesh swap, the tick
		// notices it, and the second rebuilds the proxy.
		World->SendAllEndOfFrameUpdates();
		Component->TickComponent(0.0f, LEVELTICK_All, nullptr);
		World->SendAllEndOfFrameUpdates();
		FSubdivRenderProxy* Rebuilt = ProxyOf(Component);
		ASSERT_NE(Rebuilt, nullptr);
		TArray<FVector3f> Before;
		ReadPositions(Rebuilt, Before, Unused);
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Source, Offset(BindPose, FVector3f(5, 0, 0))));
		RenderFrame();
		ReadPositions(Rebuilt, Current, Unused);
		EXPECT_EQ(Current, Before) << "another mesh's vertices are not gathered through the cooked map";
	}

	/** The playback fixture in an editor world, which the editor ticks for its viewports only. */
	class SubdivComponentEditorWorldTest : public SubdivComponentPlaybackTest
	{
	protected:
		// Set in the constructor, before SetUp reads it to create the world.
		SubdivComponentEditorWorldTest() { WorldType = EWorldType::Editor; }

		/** Frames of the editor's loop: the world ticks for its viewports. */
		void TickViewports(const int32 NumFrames)
		{
			for (int32 Frame = 0; Frame < NumFrames; ++Frame)
			{
				// Viewport-only ticks, as the editor runs them outside play.
				World->Tick(LEVELTICK_ViewportsOnly, 1.0f / 24.0f);
			}
		}
	};

	TEST_F(SubdivComponentEditorWorldTest, ViewportTicksPlayTheCacheWhereverATrackPutsTheFrame)
	{
		USubdivInfo* Info = CookAlembic(WriteRisingCubeCache("editor", 1001, 5));
		USubdivComponent* Component = SpawnPlayer(Info);
		FSubdivRenderProxy* Proxy = ProxyOf(Component);
		ASSERT_NE(Proxy, nullptr);
		// Three viewport ticks with no Frame set: the component snaps to the start and plays
		// sample 0.
		TickViewports(3);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 0) << "a surface placed in the editor plays its first frame";
		RenderFrame();
		ExpectDrawnSurface(Proxy, *Info, 1, Info->CageVertices);

		// A track drives Frame; the viewport tick plays it.
		Component->Frame = 1003.0f;
		TickViewports(1);
		EXPECT_EQ(Component->GetCurrentAlembicSample(), 2);
		RenderFrame();
		// Sample 2 is the cooked cage raised 2 units along Z.
		ExpectDrawnSurface(Proxy, *Info, 1, Offset(Info->CageVertices, FVector3f(0, 0, 2)));
	}

	TEST_F(SubdivComponentEditorWorldTest, ViewportTicksFollowAMovedSource)
	{
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(MakeCubeCage(ESubdivTestCubeUVs::None), FString());
		USkeletalMeshComponent* Source = nullptr;
		USubdivComponent* Component = SpawnComponent(1, &Source);
		Source->SetSkeletalMesh(Mesh);
		World->SendAllEndOfFrameUpdates();
		ASSERT_NE(Source->GetSceneProxy(), nullptr);
		// A first tick after the mesh is set, before the move.
		TickViewports(1);

		Source->SetWorldLocation(FVector(40, 0, 0));
		// One tick after the move, the component's bounds match the source's with no call of its
		// own.
		TickViewports(1);
		ASSERT_GT(Source->Bounds.Origin.X, 30.0) << "the source moved";
		EXPECT_NEAR(Component->Bounds.Origin.X, Source->Bounds.Origin.X, 1e-6) << "the surface's bounds follow the source";
		EXPECT_NEAR(Component->Bounds.SphereRadius, Source->Bounds.SphereRadius, 1e-6);
	}
}
