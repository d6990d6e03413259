/*
 * Checks how mesh batches, ray tracing instances, per-primitive uniform data and geometry cache
 * vertex data are validated before they reach the renderer, and how the scene reports a
 * primitive's previous transform for velocity. FTestMesh supplies one drawable batch through Fill,
 * and each test breaks a copy of it one way at a time. FOneView gives the collectors a view to
 * attach to. The counted resource and material proxy track live instances through a caller's
 * counter, so a test can see when the collector destroys what it owns. Many tests declare a table
 * of cases, each with a change to apply and the text expected in the resulting warning or message.
 */
#include "EngineTestFixture.h"
#include "GeometryCacheVertexFactory.h"
#include "Materials/Material.h"
#include "Materials/MaterialRenderProxy.h"
#include "PrimitiveSceneInfo.h"
#include "RayTracingGeometry.h"
#include "RHICommandList.h"
#include "RayTracingInstance.h"
#include "SceneManagement.h"
#include "Tests/LogCapture.h"

#include <functional>

namespace
{
	/**
	 * A vertex factory over position and motion-blur wrappers that hold no RHI objects: the collector
	 * checks that a batch's factory is initialised, not what it reads.
	 */
	struct FTestMesh
	{
		// The position and motion-blur buffers are default-constructed and never initialised, so
		// only the factory itself becomes an initialised resource.
		FTestMesh()
			: VertexFactory(ERHIFeatureLevel::SM5)
		{
			FGeometryCacheVertexVertexFactory::FDataType Data;
			// Both streams use a 12-byte stride at offset 0, matching one VET_Float3 position.
			Data.PositionComponent = FVertexStreamComponent(&Positions, 0, 12, VET_Float3);
			Data.MotionBlurDataComponent = FVertexStreamComponent(&PreviousPositions, 0, 12, VET_Float3);
			FRHICommandListBase& RHICmdList = FRHICommandListImmediate::Get();
			VertexFactory.SetData(RHICmdList, Data);
			VertexFactory.InitResource(RHICmdList);
		}
		// Releases what the constructor initialised; the instance must outlive every batch that
		// Fill pointed at it.
		~FTestMesh() { VertexFactory.ReleaseResource(); }

		/** A batch of one element of three triangles, drawn with the default surface material. */
		void Fill(FMeshBatch& Mesh) const
		{
			Mesh.VertexFactory = &VertexFactory;
			Mesh.MaterialRenderProxy = UMaterial::GetDefaultMaterial(MD_Surface)->GetRenderProxy();
			Mesh.Elements[0].NumPrimitives = 3;
			// MaxVertexIndex 8 is the upper end that the inverted-range case crosses by setting
			// MinVertexIndex to 9.
			Mesh.Elements[0].MaxVertexIndex = 8;
		}

		FVertexBufferWithSRV Positions;
		FVertexBufferWithSRV PreviousPositions;
		FGeometryCacheVertexVertexFactory VertexFactory;
	};

	// Raises the caller's counter on construction and lowers it on destruction, so the counter
	// equals the number of instances still alive.
	class FCountedResource : public FOneFrameResource
	{
	public:
		explicit FCountedResource(int32& InLiving)
			: Living(InLiving)
		{
			++Living;
		}
		virtual ~FCountedResource() override { --Living; }

	private:
		// Refers to the caller's counter, which must outlive every instance.
		int32& Living;
	};

	// Counts its own instances in the same way as FCountedResource, so a test can see when a
	// registered proxy is deleted.
	class FCountedMaterialProxy : public FMaterialRenderProxy
	{
	public:
		explicit FCountedMaterialProxy(int32& InLiving)
			: FMaterialRenderProxy(TEXT("Counted"))
			, Living(InLiving)
		{
			++Living;
		}
		virtual ~FCountedMaterialProxy() override { --Living; }
		// Overrides only this one colour getter.
		virtual FLinearColor GetBaseColor_RenderThread() const override { return FLinearColor(1, 0, 0, 1); }

	private:
		int32& Living;
	};

	/** A view family of one game view over no scene. */
	struct FOneView
	{
		FOneView()
			: Family(FSceneViewFamily::ConstructionValues(nullptr, nullptr, FEngineShowFlags(ESFIM_Game)))
		{
			FSceneViewInitOptions Options;
			Options.ViewFamily = &Family;
			// The view is built from options that name only the family, and the family then lists
			// it as its single view.
			View = new FSceneView(Options);
			Family.Views.Add(View);
		}
		FSceneViewFamilyContext Family;
		const FSceneView* View = nullptr;
	};

	using SceneVelocityTest = FEngineWorldTest;
}

TEST(MeshElementCollector, RefusesMeshesThatCannotBeDrawn)
{
	UMaterial::GetDefaultMaterial(MD_Surface);
	FTestMesh TestMesh;
	// Never initialised, so a batch that points at it fails the initialisation check.
	FGeometryCacheVertexVertexFactory Uninitialised(ERHIFeatureLevel::SM5);
	struct FCase
	{
		const char* Name;
		std::function<void(FMeshBatch&)> Break;
		const TCHAR* Reason;
	};
	// Each case breaks exactly one property of an otherwise valid batch; Reason is a fragment that
	// must appear both in Validate's text and in the logged warning.
	const FCase Cases[] = {
		{"no vertex factory", [](FMeshBatch& M) { M.VertexFactory = nullptr; }, TEXT("no vertex factory")},
		{"an uninitialised vertex factory", [&](FMeshBatch& M) { M.VertexFactory = &Uninitialised; }, TEXT("is not initialised")},
		{"no material", [](FMeshBatch& M) { M.MaterialRenderProxy = nullptr; }, TEXT("no material")},
		{"no elements", [](FMeshBatch& M) { M.Elements.Reset(); }, TEXT("no elements")},
		{"no primitives", [](FMeshBatch& M) { M.Elements[0].NumPrimitives = 0; }, TEXT("element 0 draws no primitives")},
		{"an inverted vertex range", [](FMeshBatch& M) { M.Elements[0].MinVertexIndex = 9; }, TEXT("vertex range [9, 8]")},
	};

	FOneView View;
	TArray<FMeshBatchAndRelevance> Meshes;
	FMeshElementCollector Collector(ERHIFeatureLevel::SM5);
	Collector.AddViewMeshArrays(View.View, &Meshes);
	int32 Rejected = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Every case gets a new batch from the collector, so no earlier case's damage carries
		// over.
		FMeshBatch& Mesh = Collector.AllocateMesh();
		TestMesh.Fill(Mesh);
		// Confirms the batch is valid before breaking it, so the reported reason can only come
		// from the case's change.
		EXPECT_TRUE(Mesh.Validate().IsEmpty());
		Case.Break(Mesh);
		EXPECT_TRUE(Mesh.Validate().Contains(Case.Reason)) << ToUTF8(Mesh.Validate());
		// The capture is opened just before AddMesh so that only the warning from this rejection
		// is inspected.
		FLogCapture Log;
		Collector.AddMesh(0, Mesh);
		// The rejection count grows by one for each case, reaching 6 after the last.
		EXPECT_EQ(Collector.GetNumRejectedMeshes(), ++Rejected);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, Case.Reason));
	}
	// No rejected batch may reach the view's array.
	EXPECT_TRUE(Meshes.IsEmpty());
}

TEST(MeshElementCollector, CollectsMeshesPerViewAndOwnsWhatItHandedOut)
{
	UMaterial::GetDefaultMaterial(MD_Surface);
	FTestMesh TestMesh;
	FOneView ViewA;
	FOneView ViewB;
	TArray<FMeshBatchAndRelevance> MeshesA;
	TArray<FMeshBatchAndRelevance> MeshesB;
	int32 LivingResources = 0;
	int32 LivingProxies = 0;
	{
		FMeshElementCollector Collector(ERHIFeatureLevel::SM5);
		Collector.AddViewMeshArrays(ViewA.View, &MeshesA);
		Collector.AddViewMeshArrays(ViewB.View, &MeshesB);
		EXPECT_EQ(Collector.GetViews(), (TArray<const FSceneView*>{ViewA.View, ViewB.View}));

		FMeshBatch& First = Collector.AllocateMesh();
		// The 100 further allocations force the collector's storage to grow while First is still
		// referenced; the test expects First's address to stay the same.
		for (int32 Index = 0; Index < 100; ++Index)
		{
			Collector.AllocateMesh();
		}
		TestMesh.Fill(First);
		// Gives First a second element copied from the first, so First counts as two elements.
		First.Elements.AddDefaulted_GetRef() = First.Elements[0];
		Collector.AddMesh(0, First);
		// The same batch may be added to both views.
		Collector.AddMesh(1, First);
		FMeshBatch& Second = Collector.AllocateMesh();
		TestMesh.Fill(Second);
		Collector.AddMesh(0, Second);

		EXPECT_EQ(Collector.GetMeshBatchCount(0), 2u);
		EXPECT_EQ(Collector.GetMeshBatchCount(1), 1u);
		// View 0 holds First with 2 elements and Second with 1, giving 3.
		EXPECT_EQ(Collector.GetMeshElementCount(0), 3u);
		// Index 2 names no registered view and reports zero batches.
		EXPECT_EQ(Collector.GetMeshBatchCount(2), 0u);
		ASSERT_EQ(MeshesA.Num(), 2);
		EXPECT_EQ(MeshesA[0].Mesh, &First) << "later allocations did not move the first mesh";
		EXPECT_EQ(MeshesA[1].Mesh, &Second);
		// Second was the next batch added after First, and the test expects its id within the
		// primitive to be 1.
		EXPECT_EQ(Second.MeshIdInPrimitive, 1);

		Collector.AllocateOneFrameResource<FCountedResource>(LivingResources);
		Collector.AllocateOneFrameResource<FCountedResource>(LivingResources);
		Collector.RegisterOneFrameMaterialProxy(new FCountedMaterialProxy(LivingProxies));
		// Both counters are checked while the collector still exists; the checks after the closing
		// brace require that its destruction deleted all three objects.
		EXPECT_EQ(LivingResources, 2);
		EXPECT_EQ(LivingProxies, 1);
	}
	EXPECT_EQ(LivingResources, 0) << "one-frame resources go with the collector";
	EXPECT_EQ(LivingProxies, 0);
}

TEST(DynamicPrimitiveUniformBuffer, HoldsThePrimitivesPlaceForTheFrame)
{
	FDynamicPrimitiveUniformBuffer Buffer;
	// The scale of -1 on X makes the matrix's determinant negative, which the test expects as a
	// determinant sign of -1.
	const FMatrix LocalToWorld = FTransform(FQuat::Identity, FVector(1, 2, 3), FVector(-1, 1, 1)).ToMatrixWithScale();
	const FMatrix Previous = FTranslationMatrix(FVector(0, 2, 3));
	// Constructed from origin, box extent and sphere radius.
	const FBoxSphereBounds WorldBounds(FVector(1, 2, 3), FVector(4, 5, 6), 9.0);
	const FBoxSphereBounds LocalBounds(FVector(0, 0, 0), FVector(1, 2, 3), 4.0);
	Buffer.Set(FRHICommandListImmediate::Get(), LocalToWorld, Previous, WorldBounds, LocalBounds, LocalBounds, false, false, true);
	ASSERT_TRUE(Buffer.UniformBuffer.IsInitialized());
	const FPrimitiveUniformShaderParameters& Parameters = Buffer.UniformBuffer.GetUniformBufferRef().GetContents();
	EXPECT_TRUE(MatricesNear(Parameters.LocalToWorld, LocalToWorld));
	EXPECT_TRUE(MatricesNear(Parameters.PreviousLocalToWorld, Previous));
	EXPECT_EQ(Parameters.ObjectWorldPosition, FVector(1, 2, 3));
	// The local bounds are the origin (0, 0, 0) plus or minus the extent (1, 2, 3), giving (-1,
	// -2, -3) to (1, 2, 3).
	EXPECT_EQ(Parameters.LocalObjectBoundsMin, FVector(-1, -2, -3));
	EXPECT_EQ(Parameters.LocalObjectBoundsMax, FVector(1, 2, 3));
	// Of the three flags passed to Set, the test expects decals to be off and velocity output to
	// be on.
	EXPECT_FALSE(Parameters.bReceivesDecals);
	EXPECT_TRUE(Parameters.bOutputVelocity);
	EXPECT_EQ(Parameters.LocalToWorldDeterminantSign, -1.0f);
}

TEST(RayTracingInstanceCollector, RecordsOnlyInstancesThatCanBeTraced)
{
	UMaterial::GetDefaultMaterial(MD_Surface);
	FTestMesh TestMesh;
	FRayTracingGeometry Geometry;
	FOneView View;
	FRayTracingInstanceCollector Collector(ERHIFeatureLevel::SM5, View.View);
	EXPECT_EQ(Collector.GetReferenceView(), View.View);

	// Builds a traceable instance: one geometry, one identity transform and one filled batch; each
	// case then removes exactly one of these.
	auto MakeInstance = [&]() {
		FRayTracingInstance Instance;
		Instance.Geometry = &Geometry;
		Instance.InstanceTransforms.Add(FMatrix::Identity);
		TestMesh.Fill(Instance.Materials.AddDefaulted_GetRef());
		return Instance;
	};
	struct FCase
	{
		const char* Name;
		std::function<void(FRayTracingInstance&)> Break;
		const TCHAR* Reason;
	};
	const FCase Cases[] = {
		{"no geometry", [](FRayTracingInstance& I) { I.Geometry = nullptr; }, TEXT("no geometry")},
		{"no transform", [](FRayTracingInstance& I) { I.InstanceTransforms.Reset(); }, TEXT("no transform")},
		{"no batches", [](FRayTracingInstance& I) { I.Materials.Reset(); }, TEXT("no mesh batches")},
		{"a batch without material", [](FRayTracingInstance& I) { I.Materials[0].MaterialRenderProxy = nullptr; }, TEXT("batch 0: the mesh has no material")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRayTracingInstance Instance = MakeInstance();
		Case.Break(Instance);
		// Only the warning for this one instance is captured.
		FLogCapture Log;
		Collector.AddRayTracingInstance(MoveTemp(Instance));
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, Case.Reason)) << ToUTF8(Log.Messages(ELogVerbosity::Warning));
	}
	// Every broken instance must be dropped, not recorded.
	EXPECT_TRUE(Collector.GetRayTracingInstances().IsEmpty());

	FRayTracingInstance Good = MakeInstance();
	// Adds a second batch with segment index 1, to check that the batch list and each batch's
	// segment survive the move into the collector.
	TestMesh.Fill(Good.Materials.AddDefaulted_GetRef());
	Good.Materials[1].SegmentIndex = 1;
	Collector.AddRayTracingInstance(MoveTemp(Good));
	ASSERT_EQ(Collector.GetRayTracingInstances().Num(), 1);
	const FRayTracingInstance& Recorded = Collector.GetRayTracingInstances()[0].Instance;
	EXPECT_EQ(Recorded.Geometry, &Geometry);
	// One transform was added, so the recorded count is 1.
	EXPECT_EQ(Recorded.NumTransforms, 1u);
	ASSERT_EQ(Recorded.GetMaterials().Num(), 2);
	EXPECT_EQ(Recorded.GetMaterials()[1].SegmentIndex, 1);
}

TEST(GeometryCacheVertexFactory, RefusesStreamsItCannotRead)
{
	FVertexBufferWithSRV Buffer;
	struct FCase
	{
		const char* Name;
		std::function<void(FGeometryCacheVertexVertexFactory::FDataType&)> Change;
		const TCHAR* Reason;
	};
	// The first case has no change and a null Reason, which means the baseline streams must
	// produce an empty message.
	const FCase Cases[] = {
		{"the streams a subdivided surface uses", [](FGeometryCacheVertexVertexFactory::FDataType&) {}, nullptr},
		{"no position", [](FGeometryCacheVertexVertexFactory::FDataType& D) { D.PositionComponent = FVertexStreamComponent(); }, TEXT("position stream has no buffer")},
		{"half positions", [](FGeometryCacheVertexVertexFactory::FDataType& D) { D.PositionComponent.Type = VET_Half4; }, TEXT("position stream has element type")},
		{"tangents as floats", [](FGeometryCacheVertexVertexFactory::FDataType& D) { D.TangentBasisComponents[1].Type = VET_Float3; }, TEXT("tangent Z stream")},
		{"a stride shorter than a position", [](FGeometryCacheVertexVertexFactory::FDataType& D) { D.MotionBlurDataComponent.Stride = 8; }, TEXT("stride of 8 bytes")},
		{"texture coordinates without a buffer", [](FGeometryCacheVertexVertexFactory::FDataType& D) { D.TextureCoordinates[0].VertexBuffer = nullptr; }, TEXT("texture coordinate stream has no buffer")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Rebuilt for every case so each change applies to the same baseline: Float3 positions,
		// packed-normal tangents, one Float2 texture coordinate and Float3 motion-blur data, all
		// on one buffer.
		FGeometryCacheVertexVertexFactory::FDataType Data;
		Data.PositionComponent = FVertexStreamComponent(&Buffer, 0, 12, VET_Float3);
		Data.TangentBasisComponents[0] = FVertexStreamComponent(&Buffer, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
		Data.TangentBasisComponents[1] = FVertexStreamComponent(&Buffer, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
		Data.TextureCoordinates.Add(FVertexStreamComponent(&Buffer, 0, 8, VET_Float2, EVertexStreamUsage::ManualFetch));
		Data.MotionBlurDataComponent = FVertexStreamComponent(&Buffer, 0, 12, VET_Float3);
		Case.Change(Data);
		const FString Problem = FGeometryCacheVertexVertexFactory::ValidateData(Data);
		if (Case.Reason)
		{
			EXPECT_TRUE(Problem.Contains(Case.Reason)) << ToUTF8(Problem);
		}
		else
		{
			EXPECT_TRUE(Problem.IsEmpty()) << ToUTF8(Problem);
		}
	}
}

TEST_F(SceneVelocityTest, TheSceneReportsWhereAPrimitiveWasWhenTheFrameBegan)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World, FTransform(FVector(1, 0, 0)));
	FPrimitiveSceneProxy* Proxy = Actor->Primitive->SceneProxy;

	struct FReport
	{
		FMatrix Previous;
		bool bOutputVelocity = false;
		bool bHasPrevious = false;
	};
	// The render command writes into the local Report by reference; flushing before the return
	// guarantees the command has finished and the reference is still in scope.
	auto Ask = [World, Proxy]() {
		FReport Report;
		ENQUEUE_RENDER_COMMAND(AskScene)([World, Proxy, &Report](FRHICommandListImmediate&) {
			// Set to true before the call so that the expectation below shows the call cleared it.
			bool bHasLightmap = true;
			int32 CaptureIndex = 0;
			World->Scene->GetPrimitiveUniformShaderParameters_RenderThread(Proxy->GetPrimitiveSceneInfo(), bHasLightmap, Report.Previous, CaptureIndex,
				Report.bOutputVelocity);
			FMatrix Unused;
			Report.bHasPrevious = World->Scene->GetPreviousLocalToWorld(Proxy->GetPrimitiveSceneInfo(), Unused);
			EXPECT_FALSE(bHasLightmap);
		});
		FlushRenderingCommands();
		return Report;
	};

	// Starts a frame while the primitive is at (1, 0, 0); both moves below happen within that
	// frame.
	AdvanceRenderThreadFrame();
	Actor->SetActorLocation(FVector(2, 0, 0));
	World->SendAllEndOfFrameUpdates();
	Actor->SetActorLocation(FVector(3, 0, 0));
	World->SendAllEndOfFrameUpdates();
	const FReport Moved = Ask();
	EXPECT_TRUE(Moved.bHasPrevious);
	// The previous transform is where the primitive was when the frame began, (1, 0, 0), not the
	// intermediate (2, 0, 0).
	EXPECT_TRUE(MatricesNear(Moved.Previous, FTranslationMatrix(FVector(1, 0, 0)))) << "two moves in one frame: the place it started from";
	EXPECT_TRUE(Moved.bOutputVelocity);

	// A new frame with no movement: the scene keeps no separate previous transform, reports the
	// current one at (3, 0, 0), and turns velocity off.
	AdvanceRenderThreadFrame();
	const FReport Still = Ask();
	EXPECT_FALSE(Still.bHasPrevious);
	EXPECT_TRUE(MatricesNear(Still.Previous, FTranslationMatrix(FVector(3, 0, 0)))) << "a primitive that did not move was where it is";
	EXPECT_FALSE(Still.bOutputVelocity);
}
