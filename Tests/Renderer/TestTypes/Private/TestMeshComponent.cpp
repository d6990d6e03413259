/*
 * The component's positions, normals, indices, colour and draw flags are copied into a scene proxy
 * when the renderer asks for one. The proxy uploads them to GPU buffers on the render thread and
 * then emits one mesh batch per visible view each frame. CreateRenderThreadResources must succeed
 * before GetDynamicMeshElements draws anything, because drawing waits for the vertex factory to be
 * initialized. Bounds come from the same positions the proxy draws.
 */
#include "TestMeshComponent.h"

#include "DynamicMeshBuilder.h"
#include "Engine/Engine.h"
#include "GeometryCacheVertexFactory.h"
#include "Materials/Material.h"
#include "Materials/MaterialRenderProxy.h"
#include "MeshBatch.h"
#include "MeshElementCollector.h"
#include "PrimitiveSceneProxy.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "SceneInterface.h"
#include "SceneView.h"

namespace
{
	// Holding the user data in a one-frame resource lets the collector own it and free it after
	// the frame, while each mesh element points at its Payload.
	class FTestMeshUserData : public FOneFrameResource
	{
	public:
		FGeometryCacheVertexFactoryUserData Payload;
	};

	/** Draws the component's triangles through the geometry-cache vertex factory. */
	class FTestMeshSceneProxy final : public FPrimitiveSceneProxy
	{
	public:
		explicit FTestMeshSceneProxy(const UTestMeshComponent* Component)
			: FPrimitiveSceneProxy(Component)
			, Positions(Component->Positions)
			, Normals(Component->Normals)
			, Color(Component->Color)
			, bWireframe(Component->bWireframe)
			, bReverseCulling(Component->bReverseCulling)
			, bDisableBackfaceCulling(Component->bDisableBackfaceCulling)
			, VertexFactory(GetScene().GetFeatureLevel())
		{
			// The indices go into the index buffer's CPU array, which IndexBuffer.InitResource
			// uploads later.
			IndexBuffer.Indices = Component->Indices;
		}

		virtual ~FTestMeshSceneProxy() override { ReleaseResources(); }

		virtual SIZE_T GetTypeHash() const override
		{
			// The address of this function-local static is distinct to this class, so every proxy
			// of this type reports the same hash.
			static size_t UniquePointer;
			return reinterpret_cast<SIZE_T>(&UniquePointer);
		}

		virtual uint32 GetMemoryFootprint() const override { return uint32(sizeof(*this)) + GetAllocatedSize(); }

		virtual void CreateRenderThreadResources(FRHICommandListBase& RHICmdList) override
		{
			// With no positions or no indices nothing is created, so the vertex factory stays
			// uninitialized and GetDynamicMeshElements draws nothing.
			if (Positions.IsEmpty() || IndexBuffer.Indices.IsEmpty())
			{
				return;
			}
			TResourceArray<FVector3f> PositionData;
			PositionData.Append(Positions.GetData(), Positions.Num());
			FRHIResourceCreateInfo PositionInfo(TEXT("TestMeshPositions"), &PositionData);
			PositionBuffer.VertexBufferRHI = RHICreateBuffer(uint32(Positions.Num() * sizeof(FVector3f)), BUF_VertexBuffer | BUF_ShaderResource | BUF_Static, 0,
				ERHIAccess::SRVMask, PositionInfo);
			PositionBuffer.InitResource(RHICmdList);

			// Packed normals: signed bytes, x y z and a sign in w.
			TResourceArray<uint32> NormalData;
			for (int32 Index = 0; Index < Positions.Num(); ++Index)
			{
				// A missing normal defaults to +Z, so a Normals array shorter than Positions still
				// yields one packed value per vertex.
				const FVector3f Normal = Normals.IsValidIndex(Index) ? Normals[Index] : FVector3f(0, 0, 1);
				// For example, 0.5 becomes 63.5, which rounds to 64 and is stored as byte 0x40.
				// The value -1 clamps to -127 and is stored as byte 0x81. The w byte packs 1.0 as
				// 127.
				auto Pack = [](float Value) { return uint32(uint8(int8(FMath::Clamp(FMath::RoundToInt32(Value * 127.0f), -127, 127)))); };
				NormalData.Add(Pack(Normal.X) | (Pack(Normal.Y) << 8) | (Pack(Normal.Z) << 16) | (Pack(1.0f) << 24));
			}
			FRHIResourceCreateInfo NormalInfo(TEXT("TestMeshNormals"), &NormalData);
			// Each packed normal is one uint32, so the buffer holds four bytes per vertex.
			NormalBuffer.VertexBufferRHI = RHICreateBuffer(uint32(NormalData.Num() * 4), BUF_VertexBuffer | BUF_ShaderResource | BUF_Static, 0,
				ERHIAccess::SRVMask, NormalInfo);
			NormalBuffer.InitResource(RHICmdList);
			IndexBuffer.InitResource(RHICmdList);

			FGeometryCacheVertexVertexFactory::FDataType Data;
			Data.PositionComponent = FVertexStreamComponent(&PositionBuffer, 0, 12, VET_Float3);
			Data.TangentBasisComponents[1] = FVertexStreamComponent(&NormalBuffer, 0, 4, VET_PackedNormal);
			// The same position buffer is bound again as the motion-blur stream.
			Data.MotionBlurDataComponent = FVertexStreamComponent(&PositionBuffer, 0, 12, VET_Float3);
			VertexFactory.SetData(RHICmdList, Data);
			VertexFactory.InitResource(RHICmdList);
		}

		virtual void DestroyRenderThreadResources() override { ReleaseResources(); }

		virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView* View) const override
		{
			FPrimitiveViewRelevance Relevance;
			Relevance.bDrawRelevance = IsShown(View);
			Relevance.bDynamicRelevance = true;
			Relevance.bRenderInMainPass = ShouldRenderInMainPass();
			return Relevance;
		}

		virtual void GetDynamicMeshElements(const TArray<const FSceneView*>& Views, const FSceneViewFamily& ViewFamily, const uint32 VisibilityMap,
			FMeshElementCollector& Collector) const override
		{
			(void)ViewFamily;
			if (!VertexFactory.IsInitialized())
			{
				return;
			}
			for (int32 ViewIndex = 0; ViewIndex < Views.Num(); ++ViewIndex)
			{
				// Bit ViewIndex of VisibilityMap marks whether this primitive is visible in that
				// view.
				if (!(VisibilityMap & (1u << ViewIndex)))
				{
					continue;
				}
				// Each view gets a coloured wrapper around the default surface material.
				// Registering it gives the collector ownership of it for the frame.
				FColoredMaterialRenderProxy* Material = new FColoredMaterialRenderProxy(UMaterial::GetDefaultMaterial(MD_Surface)->GetRenderProxy(), Color);
				Collector.RegisterOneFrameMaterialProxy(Material);
				FGeometryCacheVertexFactoryUserData& UserData = Collector.AllocateOneFrameResource<FTestMeshUserData>().Payload;
				UserData.PositionBuffer = &PositionBuffer;
				UserData.MotionBlurDataBuffer = &PositionBuffer;

				FMeshBatch& Mesh = Collector.AllocateMesh();
				Mesh.VertexFactory = &VertexFactory;
				Mesh.MaterialRenderProxy = Material;
				Mesh.bWireframe = bWireframe;
				Mesh.ReverseCulling = bReverseCulling;
				Mesh.bDisableBackfaceCulling = bDisableBackfaceCulling;
				FMeshBatchElement& Element = Mesh.Elements[0];
				Element.IndexBuffer = &IndexBuffer;
				Element.FirstIndex = 0;
				// Trailing indices that do not fill a triangle are dropped. For example, 7 indices
				// give 2 triangles.
				Element.NumPrimitives = uint32(IndexBuffer.Indices.Num() / 3);
				Element.MinVertexIndex = 0;
				// Positions is non-empty here, because the vertex factory is only initialized when
				// Positions has entries.
				Element.MaxVertexIndex = uint32(Positions.Num() - 1);
				Element.VertexFactoryUserData = &UserData;
				Collector.AddMesh(ViewIndex, Mesh);
			}
		}

	private:
		// Runs from both DestroyRenderThreadResources and the destructor. The vertex factory is
		// released before the buffers its streams reference.
		void ReleaseResources()
		{
			VertexFactory.ReleaseResource();
			PositionBuffer.ReleaseResource();
			NormalBuffer.ReleaseResource();
			IndexBuffer.ReleaseResource();
		}

		TArray<FVector3f> Positions;
		TArray<FVector3f> Normals;
		FLinearColor Color;
		bool bWireframe;
		bool bReverseCulling;
		bool bDisableBackfaceCulling;
		FVertexBuffer PositionBuffer;
		FVertexBuffer NormalBuffer;
		FDynamicMeshIndexBuffer32 IndexBuffer;
		FGeometryCacheVertexVertexFactory VertexFactory;
	};
}

FPrimitiveSceneProxy* UTestMeshComponent::CreateSceneProxy()
{
	return new FTestMeshSceneProxy(this);
}

FBoxSphereBounds UTestMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// ForceInit starts an empty box that each position grows. With no positions, the bounds are
	// built from this empty box.
	FBox Box(ForceInit);
	for (const FVector3f& Position : Positions)
	{
		// Converts each float position to a double-precision vector, which FBox accumulates.
		Box += FVector(Position.X, Position.Y, Position.Z);
	}
	return FBoxSphereBounds(Box).TransformBy(LocalToWorld);
}
