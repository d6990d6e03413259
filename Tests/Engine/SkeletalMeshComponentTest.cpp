/*
 * Runs skeletal mesh and vertex factory code over a real GPU device. The tests check the skin
 * cache's position buffers, how skinned positions are refused, how materials and bounds come from
 * the mesh, index range validation on mesh batches, and which views manual-fetch user data picks.
 * The GpuEngineTest fixture starts the RHI once per suite, skips when there is no GPU, resets the
 * RHI test counters before each test, and after each test waits for the GPU and requires zero
 * validation and usage errors. Its helpers build a four-vertex quad mesh, read GPU buffers back
 * through the render thread, and query a proxy's cached geometry there, flushing rendering
 * commands before returning.
 */
#include "CachedGeometry.h"
#include "Components/SkeletalMeshComponent.h"
#include "DynamicMeshBuilder.h"
#include "EngineTestFixture.h"
#include "Engine/SkeletalMesh.h"
#include "GeometryCacheVertexFactory.h"
#include "Materials/Material.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "RenderGraphBuilder.h"
#include "SceneManagement.h"
#include "SkeletalMeshSceneProxy.h"
#include "SkeletalRenderPublic.h"
#include "TestGpuDevice.h"
#include "Tests/GPUSkinCacheTestControl.h"
#include "Tests/RHITestControl.h"

#include <cstring>

namespace
{
	/**
	 * Engine pieces over a real device: skinned meshes with GPU positions, index buffers and vertex
	 * buffers with views. Tests skip without a device and end with no validation errors.
	 */
	class GpuEngineTest : public FEngineWorldTest
	{
	public:
		static void SetUpTestSuite() { InitTestRHI(); }
		static void TearDownTestSuite() { RHIExit(); }

		void SetUp() override
		{
			// The skip comes before the base SetUp, so no world is created on a machine without a
			// GPU.
			CORVANE_SKIP_WITHOUT_GPU();
			FEngineWorldTest::SetUp();
			// Clears the error counters, so errors from earlier tests are not counted against this
			// one.
			FRHITestControl::Reset();
		}

		void TearDown() override
		{
			FEngineWorldTest::TearDown();
			if (IsRHIInitialized())
			{
				// Waits for the GPU to go idle before reading the counters, so errors from work
				// still in flight are counted. This is done only when an RHI is up.
				FRHICommandListImmediate::Get().BlockUntilGPUIdle();
				EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0);
				EXPECT_EQ(FRHITestControl::GetUsageErrors().Num(), 0);
			}
		}

	protected:
		/** A four-vertex, two-triangle mesh with one material slot, its resources initialised. */
		static USkeletalMesh* MakeMesh(const TArray<FVector3f>& Positions)
		{
			USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
			Mesh->SetMaterials({FSkeletalMaterial(NewObject<UMaterial>(), FName(TEXT("Skin")))});
			// The render resource is allocated before LODRenderData is reached through
			// GetResourceForRendering.
			Mesh->AllocateResourceForRendering();
			FSkeletalMeshLODRenderData& LOD = Mesh->GetResourceForRendering()->LODRenderData.AddDefaulted_GetRef();
			LOD.StaticVertexBuffers.PositionVertexBuffer.Init(Positions);
			// The indices form two triangles, (0, 1, 2) and (2, 3, 0), which share the 0–2
			// diagonal of the quad.
			LOD.MultiSizeIndexContainer.RebuildIndexBuffer(4, {0, 1, 2, 2, 3, 0});
			FSkelMeshRenderSection& Section = LOD.RenderSections.AddDefaulted_GetRef();
			Section.NumTriangles = 2;
			Section.NumVertices = 4;
			// The resources are initialised only after positions, indices and the section are
			// filled in.
			Mesh->InitResources();
			return Mesh;
		}

		/** Reads NumFloats floats of the buffer behind View on the render thread; the buffer rests in SRVMask. */
		static TArray<float> ReadBack(FRHIShaderResourceView* View, int32 NumFloats)
		{
			TArray<float> Values;
			// Values is captured by reference. That is only sound because FlushRenderingCommands
			// waits for the command to finish before Values is returned.
			ENQUEUE_RENDER_COMMAND(ReadBackView)([View, NumFloats, &Values](FRHICommandListImmediate& RHICmdList) {
				FRHIBuffer* Buffer = View->GetBuffer();
				// The buffer moves to CopySrc for the copy and back to SRVMask afterwards, leaving
				// it in the state the doc comment states.
				RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::SRVMask, ERHIAccess::CopySrc));
				FRHIGPUBufferReadback Readback(TEXT("TestReadBack"));
				Readback.EnqueueCopy(RHICmdList, Buffer, NumFloats * sizeof(float));
				RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::CopySrc, ERHIAccess::SRVMask));
				// Flushing the GPU makes the copied data ready before Lock reads it.
				RHICmdList.SubmitCommandsAndFlushGPU();
				// If Lock returns null, Values stays empty, so a comparison against expected data
				// fails instead of reading bad memory.
				if (const float* Data = static_cast<const float*>(Readback.Lock(NumFloats * sizeof(float))))
				{
					Values.SetNum(NumFloats);
					std::memcpy(Values.GetData(), Data, NumFloats * sizeof(float));
					Readback.Unlock();
				}
			});
			FlushRenderingCommands();
			return Values;
		}

		// Lays positions out as x, y, z in order. The four-vertex BindPose becomes 12 floats,
		// which is the count passed to ReadBack.
		static TArray<float> Flatten(const TArray<FVector3f>& Positions)
		{
			TArray<float> Values;
			for (const FVector3f& Position : Positions)
			{
				Values.Append({Position.X, Position.Y, Position.Z});
			}
			return Values;
		}

		/** The proxy's cached geometry, asked on the render thread. */
		static FCachedGeometry AskCachedGeometry(const FSkeletalMeshSceneProxy* Proxy, bool& bOutAnswer)
		{
			FCachedGeometry Geometry;
			// The graph builder lives and executes inside the render command. Geometry and
			// bOutAnswer are written there and are valid once the flush returns.
			ENQUEUE_RENDER_COMMAND(AskCachedGeometry)([Proxy, &Geometry, &bOutAnswer](FRHICommandListImmediate& RHICmdList) {
				FRDGBuilder GraphBuilder(RHICmdList);
				bOutAnswer = Proxy->GetCachedGeometry(GraphBuilder, Geometry);
				GraphBuilder.Execute();
			});
			FlushRenderingCommands();
			return Geometry;
		}

		// A unit square at z = 0, in the same vertex order as the index buffer made by MakeMesh.
		const TArray<FVector3f> BindPose = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0)};
	};
}

TEST_F(GpuEngineTest, TheSkinCacheHoldsThePositionsWrittenEachFrame)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	USkeletalMesh* Mesh = MakeMesh(BindPose);
	AActor* Actor = World->SpawnActor<AActor>();
	USkeletalMeshComponent* Component = NewObject<USkeletalMeshComponent>(Actor);
	Component->SetSkeletalMesh(Mesh);
	Component->RegisterComponent();
	ASSERT_NE(Component->MeshObject, nullptr);
	ASSERT_NE(Component->SceneProxy, nullptr);
	const FSkeletalMeshSceneProxy* Proxy = static_cast<const FSkeletalMeshSceneProxy*>(Component->SceneProxy);

	// bAnswer starts as true, so the false expectation that follows shows that the query actually
	// wrote it.
	bool bAnswer = true;
	FCachedGeometry Before = AskCachedGeometry(Proxy, bAnswer);
	EXPECT_FALSE(bAnswer);
	EXPECT_TRUE(Before.Sections.IsEmpty()) << "nothing was skinned yet: the mesh draws its bind pose";
	FRHIShaderResourceView* BindPoseView = Mesh->GetResourceForRendering()->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer.GetSRV();
	ASSERT_NE(BindPoseView, nullptr);
	EXPECT_EQ(ReadBack(BindPoseView, 12), Flatten(BindPose));

	for (int32 Frame = 1; Frame <= 2; ++Frame)
	{
		SCOPED_TRACE(Frame);
		TArray<FVector3f> Skinned;
		for (const FVector3f& Position : BindPose)
		{
			// Every frame writes different data, so a stale buffer would fail. Vertex (1, 1, 0)
			// becomes (2, 2, 1) in frame 1 and (3, 3, 2) in frame 2.
			Skinned.Add(Position * float(Frame + 1) + FVector3f(0, 0, float(Frame)));
		}
		ASSERT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Component, Skinned));
		FCachedGeometry Geometry = AskCachedGeometry(Proxy, bAnswer);
		EXPECT_TRUE(bAnswer);
		ASSERT_EQ(Geometry.Sections.Num(), 1);
		EXPECT_EQ(Geometry.Sections[0].NumVertices, 4u);
		EXPECT_EQ(Geometry.Sections[0].NumPrimitives, 2u);
		ASSERT_NE(Geometry.Sections[0].PositionBuffer, nullptr);
		// The position buffer is viewed as single floats, so four vertices are read back as 12
		// values.
		EXPECT_EQ(Geometry.Sections[0].PositionBuffer->GetFormat(), PF_R32_FLOAT);
		EXPECT_EQ(ReadBack(Geometry.Sections[0].PositionBuffer, 12), Flatten(Skinned));
	}
	// After two skinned frames, the mesh's own bind-pose buffer must still hold the original
	// positions.
	EXPECT_EQ(ReadBack(BindPoseView, 12), Flatten(BindPose)) << "skinning leaves the mesh's own positions alone";
}

TEST_F(GpuEngineTest, SkinnedPositionsAreRefusedWithoutARenderStateOrWithTheWrongCount)
{
	UWorld* World = MakeWorld();
	USkeletalMesh* Mesh = MakeMesh(BindPose);
	AActor* Actor = World->SpawnActor<AActor>();
	USkeletalMeshComponent* Component = NewObject<USkeletalMeshComponent>(Actor);
	Component->SetSkeletalMesh(Mesh);
	EXPECT_FALSE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Component, BindPose)) << "not registered";
	Component->RegisterComponent();
	// One position for a four-vertex mesh is refused because the count is wrong.
	EXPECT_FALSE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Component, {FVector3f(0, 0, 0)}));
	EXPECT_TRUE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Component, BindPose));
	Component->UnregisterComponent();
	// Unregistering drops the mesh object, and later writes must then be refused.
	EXPECT_EQ(Component->MeshObject, nullptr);
	EXPECT_FALSE(FGPUSkinCacheTestControl::WriteSkinnedPositions(Component, BindPose));
	EXPECT_FALSE(FGPUSkinCacheTestControl::WriteSkinnedPositions(nullptr, BindPose));
}

TEST_F(GpuEngineTest, ASkeletalMeshComponentTakesItsMaterialsAndBoundsFromItsMesh)
{
	UWorld* World = MakeWorld();
	USkeletalMesh* Mesh = MakeMesh(BindPose);
	AActor* Actor = World->SpawnActor<AActor>();
	USkeletalMeshComponent* Component = NewObject<USkeletalMeshComponent>(Actor);
	Component->SetSkeletalMesh(Mesh);
	Component->BoundsScale = 2.0f;
	Component->RegisterComponent();
	Component->SetWorldLocation(FVector(10, 0, 0));

	EXPECT_EQ(Component->GetSkeletalMeshAsset(), Mesh);
	EXPECT_EQ(Component->GetNumMaterials(), 1);
	EXPECT_EQ(Component->GetMaterial(0), Mesh->GetMaterials()[0].MaterialInterface.Get());
	EXPECT_EQ(Component->GetMaterialSlotNames(), (TArray<FName>{FName(TEXT("Skin"))}));
	UMaterial* Override = NewObject<UMaterial>();
	Component->SetMaterial(0, Override);
	EXPECT_EQ(Component->GetMaterial(0), Override);

	// The mesh spans 0 to 1 in X and Y at z = 0, so its centre is (0.5, 0.5, 0). Moving the
	// component to (10, 0, 0) puts the origin at (10.5, 0.5, 0). The extent (0.5, 0.5, 0) times
	// BoundsScale 2 gives (1, 1, 0).
	EXPECT_TRUE(Component->Bounds.Origin.Equals(FVector(10.5, 0.5, 0), 1e-6));
	EXPECT_TRUE(Component->Bounds.BoxExtent.Equals(FVector(1, 1, 0), 1e-6)) << "the mesh's half-unit extent, doubled";

	USkeletalMesh* Other = MakeMesh({FVector3f(0, 0, 0), FVector3f(4, 0, 0), FVector3f(4, 4, 0), FVector3f(0, 4, 0)});
	Component->SetSkeletalMesh(Other);
	// Until the end-of-frame update, the mesh object still points at the old mesh's render data.
	EXPECT_EQ(&Component->MeshObject->GetSkeletalMeshRenderData(), Mesh->GetResourceForRendering()) << "the render state changes at the end of the frame";
	World->SendAllEndOfFrameUpdates();
	ASSERT_NE(Component->MeshObject, nullptr);
	EXPECT_EQ(&Component->MeshObject->GetSkeletalMeshRenderData(), Other->GetResourceForRendering());
	// The new mesh spans 0 to 4, so its centre (2, 2, 0) plus the (10, 0, 0) location gives (12,
	// 2, 0).
	EXPECT_TRUE(Component->Bounds.Origin.Equals(FVector(12, 2, 0), 1e-6));
}

TEST_F(GpuEngineTest, ABatchMayNotReadPastItsIndexBuffer)
{
	UMaterial::GetDefaultMaterial(MD_Surface);
	FDynamicMeshIndexBuffer32 IndexBuffer;
	IndexBuffer.Indices = {0, 1, 2, 2, 3, 0};
	FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
	IndexBuffer.InitResource(RHICmdList);
	FVertexBufferWithSRV Positions;
	FGeometryCacheVertexVertexFactory VertexFactory(ERHIFeatureLevel::SM5);
	FGeometryCacheVertexVertexFactory::FDataType Data;
	Data.PositionComponent = FVertexStreamComponent(&Positions, 0, 12, VET_Float3);
	VertexFactory.SetData(RHICmdList, Data);
	VertexFactory.InitResource(RHICmdList);

	struct FCase
	{
		uint32 FirstIndex;
		uint32 NumPrimitives;
		bool bValid;
	};
	// A batch must satisfy FirstIndex + 3 × NumPrimitives ≤ 6. Case (0, 2) reaches 6 and (3, 1)
	// reaches 6, so both are valid. Case (4, 1) reaches 7 and (0, 3) reaches 9, so both are
	// invalid.
	const FCase Cases[] = {{0, 2, true}, {3, 1, true}, {4, 1, false}, {0, 3, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.FirstIndex << "+" << Case.NumPrimitives);
		FMeshBatch Mesh;
		Mesh.VertexFactory = &VertexFactory;
		Mesh.MaterialRenderProxy = UMaterial::GetDefaultMaterial(MD_Surface)->GetRenderProxy();
		Mesh.Elements[0].IndexBuffer = &IndexBuffer;
		Mesh.Elements[0].FirstIndex = Case.FirstIndex;
		Mesh.Elements[0].NumPrimitives = Case.NumPrimitives;
		// MaxVertexIndex is 3, the highest index in the buffer, so only the index range differs
		// between cases.
		Mesh.Elements[0].MaxVertexIndex = 3;
		// Validate returns empty text for a valid batch. Otherwise its text is printed.
		EXPECT_EQ(Mesh.Validate().IsEmpty(), Case.bValid) << ToUTF8(Mesh.Validate());
	}
	VertexFactory.ReleaseResource();
	IndexBuffer.ReleaseResource();
}

TEST_F(GpuEngineTest, ManualFetchUserDataNamesTheViewsOfTheDrawsBuffers)
{
	FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
	auto MakeWrapper = [&RHICmdList](FVertexBufferWithSRV& Wrapper, uint32 Stride, EPixelFormat Format, const TCHAR* Name) {
		FRHIResourceCreateInfo CreateInfo(Name);
		// Each buffer holds four elements of Stride bytes: 12 for three floats, 4 for a packed
		// normal, 8 for two floats.
		Wrapper.VertexBufferRHI = RHICreateBuffer(4 * Stride, BUF_VertexBuffer | BUF_ShaderResource, Stride, ERHIAccess::SRVMask, CreateInfo);
		// The view's element size comes from the pixel format, and the format is passed in as a
		// byte.
		Wrapper.ShaderResourceViewRHI = RHICreateShaderResourceView(Wrapper.VertexBufferRHI, GetPixelFormatBytes(Format), uint8(Format));
		Wrapper.InitResource(RHICmdList);
	};
	FVertexBufferWithSRV Current;
	FVertexBufferWithSRV Previous;
	FVertexBufferWithSRV TangentX;
	FVertexBufferWithSRV TangentZ;
	FVertexBufferWithSRV UVs;
	MakeWrapper(Current, 12, PF_R32_FLOAT, TEXT("Current"));
	MakeWrapper(Previous, 12, PF_R32_FLOAT, TEXT("Previous"));
	MakeWrapper(TangentX, 4, PF_R8G8B8A8_SNORM, TEXT("TangentX"));
	MakeWrapper(TangentZ, 4, PF_R8G8B8A8_SNORM, TEXT("TangentZ"));
	MakeWrapper(UVs, 8, PF_G32R32F, TEXT("UVs"));

	FGeometryCacheVertexVertexFactory VertexFactory(ERHIFeatureLevel::SM5);
	FGeometryCacheVertexVertexFactory::FDataType Data;
	Data.PositionComponent = FVertexStreamComponent(&Current, 0, 12, VET_Float3);
	Data.TangentBasisComponents[0] = FVertexStreamComponent(&TangentX, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
	Data.TangentBasisComponents[1] = FVertexStreamComponent(&TangentZ, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
	Data.TextureCoordinates.Add(FVertexStreamComponent(&UVs, 0, 8, VET_Float2, EVertexStreamUsage::ManualFetch));
	Data.MotionBlurDataComponent = FVertexStreamComponent(&Previous, 0, 12, VET_Float3);
	VertexFactory.SetData(RHICmdList, Data);
	VertexFactory.InitResource(RHICmdList);
	ASSERT_TRUE(VertexFactory.IsInitialized());

	// The draw swaps the two position buffers: this frame reads Previous as current.
	FGeometryCacheVertexFactoryUserData UserData;
	// Previous goes in the first position-buffer slot and Current in the second. The expectations
	// show that the first slot becomes the position buffer and the second the motion-blur buffer.
	VertexFactory.CreateManualVertexFetchUniformBuffer(RHICmdList, &Previous, &Current, UserData);
	EXPECT_EQ(UserData.PositionBuffer, &Previous);
	EXPECT_EQ(UserData.MotionBlurDataBuffer, &Current);
	EXPECT_EQ(UserData.PositionSRV.GetReference(), Previous.ShaderResourceViewRHI.GetReference());
	EXPECT_EQ(UserData.MotionBlurDataSRV.GetReference(), Current.ShaderResourceViewRHI.GetReference());
	EXPECT_EQ(UserData.TangentXSRV.GetReference(), TangentX.ShaderResourceViewRHI.GetReference());
	EXPECT_EQ(UserData.TangentZSRV.GetReference(), TangentZ.ShaderResourceViewRHI.GetReference());
	EXPECT_EQ(UserData.TexCoordsSRV.GetReference(), UVs.ShaderResourceViewRHI.GetReference());
	// No colour stream was given, so there is no colour view.
	EXPECT_FALSE(UserData.ColorSRV.IsValid());

	FGeometryCacheVertexFactoryUniformBufferParameters Parameters;
	Parameters.MotionBlurPositionScale = 0.0f;
	// Only MotionBlurPositionScale is set. The next check expects MeshExtension to read back as
	// (1, 1, 1).
	UserData.UniformBuffer = FGeometryCacheVertexFactoryUniformBufferParametersRef::CreateUniformBufferImmediate(Parameters, UniformBuffer_SingleFrame);
	EXPECT_EQ(UserData.UniformBuffer.GetContents().MeshExtension, FVector3f(1, 1, 1));

	// The factory is released before the buffers it refers to.
	VertexFactory.ReleaseResource();
	for (FVertexBufferWithSRV* Wrapper : {&Current, &Previous, &TangentX, &TangentZ, &UVs})
	{
		Wrapper->ReleaseResource();
		EXPECT_FALSE(Wrapper->VertexBufferRHI.IsValid()) << "releasing a wrapper drops its references";
	}
}
