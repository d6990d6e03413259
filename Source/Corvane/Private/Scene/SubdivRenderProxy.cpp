/*
 * Draws one level of a subdivision asset through a geometry-cache vertex factory fed by two
 * alternating position buffers. The constructor snapshots the asset, a clamped level, its
 * sections, the per-slot materials and any streamed Alembic cage, then registers with the module's
 * view extension. CreateRenderThreadResources takes parked buffers from the pool, keyed by
 * primitive, asset and level, or builds new ones, then binds them to the vertex factory.
 * ReleaseRenderResources parks initialised buffers again when pooling is on. Mesh and ray-tracing
 * gathers build one batch per non-empty section through FillSectionBatch, and
 * InitRayTracingGeometry builds matching segments.
 */
#include "Scene/SubdivRenderProxy.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/Engine.h"
#include "Engine/SkeletalMesh.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTime.h"
#include "Materials/Material.h"
#include "Materials/MaterialInterface.h"
#include "Materials/MaterialRenderProxy.h"
#include "MeshBatch.h"
#include "MeshElementCollector.h"
#include "Modules/ModuleManager.h"
#include "RHICommandList.h"
#include "RenderingThread.h"
#include "SceneInterface.h"
#include "SceneManagement.h"
#include "SceneView.h"
#include "RayTracingInstance.h"
#include "RenderUtils.h"
#include "ShaderCore.h"
#include "SubdivConsoleVariables.h"
#include "SubdivAlembicTime.h"
#include "SubdivComponent.h"
#include "SubdivRenderBuffers.h"
#include "SubdivRuntimeModule.h"
#include "SubdivViewExtension.h"

namespace
{
	/** The view extension of the loaded module "Corvane", or null during start-up and shut-down. */
	FSubdivViewExtension* FindViewExtension()
	{
		FSubdivRuntimeModule* Module = FModuleManager::GetModulePtr<FSubdivRuntimeModule>(TEXT("Corvane"));
		// Null when the module is not loaded or has no view extension; registration is then
		// skipped.
		return Module && Module->ViewExtension.IsValid() ? Module->ViewExtension.Get() : nullptr;
	}

	UMaterialInterface* DefaultSurfaceMaterial()
	{
		return UMaterial::GetDefaultMaterial(MD_Surface);
	}

	/** r.Corvane.ReverseCulling on the render thread: negative follows the determinant, 0 never, positive always. */
	bool ShouldReverseCulling(const bool bDeterminantNegative)
	{
		// A negative value mirrors the determinant, so a negative determinant gives false and a
		// positive one true; 0 gives false and any positive value gives true.
		const int32 Value = CVarCorvaneReverseCulling.GetValueOnRenderThread();
		if (Value < 0)
		{
			return !bDeterminantNegative;
		}
		return Value > 0;
	}

	const FLinearColor WireframeColor(0.0f, 0.5f, 1.0f, 1.0f);

	/** The vertex-factory user data of one batch, alive until the collector goes. */
	class FSubdivBatchUserData : public FOneFrameResource
	{
	public:
		// Allocated as a one-frame resource so the batch element's pointer to it stays valid until
		// the collector frees its resources.
		FGeometryCacheVertexFactoryUserData Payload;
	};
}

FSubdivRenderProxy::FSubdivRenderProxy(const USubdivComponent* Component)
	: FPrimitiveSceneProxy(Component)
	, SubdivInfo(Component->SubdivInfo)
	, Buffers(MakeUnique<FSubdivRenderBuffers>())
	, VertexFactory(GetScene().GetFeatureLevel())
{
	// Positions change every frame, so velocity is always written and ray tracing is rebuilt.
	bAlwaysHasVelocity = true;
	bDynamicRayTracingGeometry = true;
	EnableGPUSceneSupportFlags();

	if (SubdivInfo)
	{
		NumLevels = SubdivInfo->Levels.Num();
		// The level is clamped into the asset's range: with 3 levels, an effective level of 5
		// gives 2 and -1 gives 0. With no levels it is 0, and CreateRenderThreadResources then
		// returns early because Level >= NumLevels.
		Level = NumLevels > 0 ? FMath::Clamp(Component->GetEffectiveSubdivLevel(), 0, NumLevels - 1) : 0;
		if (NumLevels > 0)
		{
			LevelNumOutVerts = SubdivInfo->Levels[Level].NumOutVerts;
			// The sections are copied into the proxy, so the render thread reads its own array
			// rather than the asset's.
			Sections = SubdivInfo->Levels[Level].Sections;
		}
	}
	if (SubdivInfo)
	{
		NumRenderVertices = SubdivInfo->NumRenderVertices;
		// Never loads: a mesh that is not in memory cannot be the one the source draws. Meshes, not their
		// render data, are compared: render data rebuilt for the same mesh still fits the map.
		const USkeletalMesh* CookedMesh = SubdivInfo->SourceSkeletalMesh.Get();
		const USkeletalMeshComponent* Source = Component->SourceSkeletalMeshComponent;
		// True only when the cooked mesh is loaded, a source component exists, and that component
		// draws a different mesh.
		bSourceDrawsOtherMesh = CookedMesh && Source && Source->GetSkeletalMeshAsset() != CookedMesh;
	}
	// Built from the primitive id, asset and level, so buffers parked by an earlier proxy are
	// reused only for the same three.
	PoolKey = FSubdivBufferPoolKey::Make(GetPrimitiveComponentId().PrimIDValue, SubdivInfo, Level);

	const int32 NumSlots = SubdivInfo ? SubdivInfo->MaterialSlots.Num() : 0;
	for (int32 SlotIndex = 0; SlotIndex < NumSlots; ++SlotIndex)
	{
		Materials.Add(Component->GetEffectiveSectionMaterial(SlotIndex));
	}
	OverlayMaterial = Component->GetEffectiveOverlayMaterial();

	const ERHIFeatureLevel::Type FeatureLevel = GetScene().GetFeatureLevel();
	for (const UMaterialInterface* Material : Materials)
	{
		// Null slots add the default surface material's relevance, matching the material that
		// AddSectionBatch draws for them.
		MaterialRelevance |= (Material ? Material : DefaultSurfaceMaterial())->GetRelevance_Concurrent(FeatureLevel);
	}
	if (Materials.Num() == 0)
	{
		// With no slots the default material is what draws, so its relevance is used.
		MaterialRelevance |= DefaultSurfaceMaterial()->GetRelevance_Concurrent(FeatureLevel);
	}
	if (OverlayMaterial)
	{
		MaterialRelevance |= OverlayMaterial->GetRelevance_Concurrent(FeatureLevel);
	}

	bIsAlembicSource = Component->IsAlembicSource();
	// A frame streamed for an earlier asset must not be drawn on one that is not Alembic-sourced.
	if (bIsAlembicSource)
	{
		// Shares the component's latest streamed cage and its sample time, so a recreated proxy
		// starts from the frame already decoded rather than waiting for the next push.
		PendingCage = Component->StreamedCage;
		PendingSampleTime = Component->CurrentAlembicSampleTime;
	}
	// This flag, together with bIsAlembicSource, feeds ShouldDrawStreamedSurface in view relevance
	// and in both gathers.
	bHasStreamedFrame = PendingCage.IsValid();

	if (FSubdivViewExtension* ViewExtension = FindViewExtension())
	{
		ViewExtension->RegisterProxy(this);
		// Recorded so that UnregisterFromViewExtension only unregisters a proxy that was actually
		// registered.
		bRegisteredWithViewExtension = true;
	}
}

FSubdivRenderProxy::~FSubdivRenderProxy()
{
	// A proxy deleted without DestroyRenderThreadResources must neither stay in the walk nor drop
	// initialised buffers unreleased.
	UnregisterFromViewExtension();
	ReleaseRenderResources();
}

SIZE_T FSubdivRenderProxy::GetTypeHash() const
{
	// The address of a function-local static is distinct for this proxy type, which gives it a
	// hash no other type shares.
	static size_t UniquePointer;
	return reinterpret_cast<SIZE_T>(&UniquePointer);
}

uint32 FSubdivRenderProxy::GetMemoryFootprint() const
{
	// Adds the proxy itself, the base's allocations, and the copied section and material arrays.
	return uint32(sizeof(*this) + GetAllocatedSize() + Sections.GetAllocatedSize() + Materials.GetAllocatedSize());
}

void FSubdivRenderProxy::CreateRenderThreadResources(FRHICommandListBase& RHICmdList)
{
	check(IsInRenderingThread());
	// Nothing is created for a missing asset, a level outside the asset's range or a level with no
	// output vertices. Buffers then stays uninitialised and every draw path returns early.
	if (!SubdivInfo || Level < 0 || Level >= NumLevels || LevelNumOutVerts < 1)
	{
		return;
	}
	if (GetSubdivBufferPoolMaxAgeSeconds() > 0.0)
	{
		// A parked set replaces the empty buffers; because it is already initialised,
		// InitResources is skipped.
		if (TUniquePtr<FSubdivRenderBuffers> Parked = GetSubdivBufferPool().Take(PoolKey))
		{
			Buffers = MoveTemp(Parked);
		}
	}
	if (!Buffers->bInitialised)
	{
		Buffers->InitResources(FRHICommandListImmediate::Get(), SubdivInfo, Level);
	}
	// Checked again because InitResources can leave the buffers uninitialised, in which case
	// nothing is bound.
	if (Buffers->bInitialised)
	{
		BindVertexData(RHICmdList);
	}
}

void FSubdivRenderProxy::BindVertexData(FRHICommandListBase& RHICmdList)
{
	// Both position buffers are wrapped because FillSectionBatch picks one as current and the
	// other as previous through PositionIndex.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		PositionVertexBuffers[Index].VertexBufferRHI = Buffers->RenderPosBuffers[Index];
		PositionVertexBuffers[Index].ShaderResourceViewRHI = Buffers->RenderPosSRVs[Index];
		PositionVertexBuffers[Index].InitResource(RHICmdList);
	}
	TangentXVertexBuffer.VertexBufferRHI = Buffers->TangentXBuffer;
	TangentXVertexBuffer.ShaderResourceViewRHI = Buffers->TangentXSRV;
	TangentXVertexBuffer.InitResource(RHICmdList);
	TangentZVertexBuffer.VertexBufferRHI = Buffers->TangentZBuffer;
	TangentZVertexBuffer.ShaderResourceViewRHI = Buffers->TangentZSRV;
	TangentZVertexBuffer.InitResource(RHICmdList);
	UVVertexBuffer.VertexBufferRHI = Buffers->RenderUVBuffer;
	UVVertexBuffer.ShaderResourceViewRHI = Buffers->RenderUVSRV;
	UVVertexBuffer.InitResource(RHICmdList);

	FGeometryCacheVertexVertexFactory::FDataType Data;
	// Strides are 12 bytes for three floats, 4 for a packed normal and 8 for two floats.
	Data.PositionComponent = FVertexStreamComponent(&PositionVertexBuffers[0], 0, 12, VET_Float3);
	Data.TangentBasisComponents[0] = FVertexStreamComponent(&TangentXVertexBuffer, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
	Data.TangentBasisComponents[1] = FVertexStreamComponent(&TangentZVertexBuffer, 0, 4, VET_PackedNormal, EVertexStreamUsage::ManualFetch);
	Data.TextureCoordinates.Add(FVertexStreamComponent(&UVVertexBuffer, 0, 8, VET_Float2, EVertexStreamUsage::ManualFetch));
	// The motion-blur stream reads the second position buffer.
	Data.MotionBlurDataComponent = FVertexStreamComponent(&PositionVertexBuffers[1], 0, 12, VET_Float3);
	VertexFactory.SetData(RHICmdList, Data);
	VertexFactory.InitResource(RHICmdList);
}

void FSubdivRenderProxy::DestroyRenderThreadResources()
{
	check(IsInRenderingThread());
	UnregisterFromViewExtension();
	ReleaseRenderResources();
}

void FSubdivRenderProxy::UnregisterFromViewExtension()
{
	if (!bRegisteredWithViewExtension)
	{
		return;
	}
	// Cleared before the lookup, so a second call from the destructor after
	// DestroyRenderThreadResources does nothing, even when the module is gone.
	bRegisteredWithViewExtension = false;
	if (FSubdivViewExtension* ViewExtension = FindViewExtension())
	{
		ViewExtension->UnregisterProxy(this);
	}
}

void FSubdivRenderProxy::ReleaseRenderResources()
{
	VertexFactory.ReleaseResource();
	for (FVertexBufferWithSRV& PositionBuffer : PositionVertexBuffers)
	{
		PositionBuffer.ReleaseResource();
	}
	TangentXVertexBuffer.ReleaseResource();
	TangentZVertexBuffer.ReleaseResource();
	UVVertexBuffer.ReleaseResource();
	RayTracingGeometry.ReleaseResource();
	// Cleared together with the geometry it describes.
	bRayTracingGeometryReady = false;

	// With pooling on, initialised buffers are parked under PoolKey with the current time and
	// replaced by an empty set, so Buffers is never null afterwards. With pooling off they are
	// released in place, and uninitialised buffers are left alone.
	if (Buffers->bInitialised && GetSubdivBufferPoolMaxAgeSeconds() > 0.0)
	{
		GetSubdivBufferPool().Put(PoolKey, MoveTemp(Buffers), FPlatformTime::Seconds());
		Buffers = MakeUnique<FSubdivRenderBuffers>();
	}
	else if (Buffers->bInitialised)
	{
		Buffers->Release();
	}
}

FPrimitiveViewRelevance FSubdivRenderProxy::GetViewRelevance(const FSceneView* View) const
{
	FPrimitiveViewRelevance Result;
	// A surface that should not draw loses draw and shadow relevance but stays dynamic and
	// velocity-relevant.
	const bool bDrawable = SubdivAlembicTime::ShouldDrawStreamedSurface(bIsAlembicSource, bHasStreamedFrame);
	Result.bDrawRelevance = bDrawable && IsShown(View);
	Result.bShadowRelevance = bDrawable && IsShadowCast(View);
	Result.bDynamicRelevance = true;
	Result.bStaticRelevance = false;
	Result.bVelocityRelevance = true;
	Result.bRenderInMainPass = ShouldRenderInMainPass();
	// Lighting channels count as used only when they differ from the default mask.
	Result.bUsesLightingChannels = GetLightingChannelMask() != GetDefaultLightingChannelMask();
	MaterialRelevance.SetPrimitiveViewRelevance(Result);
	return Result;
}

void FSubdivRenderProxy::GetDynamicMeshElements(const TArray<const FSceneView*>& Views, const FSceneViewFamily& ViewFamily, const uint32 VisibilityMap,
	FMeshElementCollector& Collector) const
{
	check(IsInRenderingThread());
	if (!Buffers->bInitialised || !SubdivAlembicTime::ShouldDrawStreamedSurface(bIsAlembicSource, bHasStreamedFrame))
	{
		return;
	}

	const FMaterialRenderProxy* WireframeProxy = nullptr;
	// One wireframe proxy is built per gather and shared by all views; the collector owns it for
	// the frame.
	if (AllowDebugViewmodes() && ViewFamily.EngineShowFlags.Wireframe && GEngine && GEngine->WireframeMaterial)
	{
		FColoredMaterialRenderProxy* Colored = new FColoredMaterialRenderProxy(GEngine->WireframeMaterial->GetRenderProxy(), WireframeColor);
		Collector.RegisterOneFrameMaterialProxy(Colored);
		WireframeProxy = Colored;
	}

	for (int32 ViewIndex = 0; ViewIndex < Views.Num(); ++ViewIndex)
	{
		// Bit ViewIndex of VisibilityMap tells whether that view sees the primitive; a map of
		// 0b101 draws views 0 and 2.
		if (!(VisibilityMap & (1u << ViewIndex)))
		{
			continue;
		}
		if (Sections.Num() > 0)
		{
			for (const FSubdivSection& Section : Sections)
			{
				AddSectionBatch(ViewIndex, Section.FirstIndex, Section.NumTriangles, Section.MaterialIndex, WireframeProxy, Collector);
			}
		}
		else
		{
			// Without sections the whole index buffer becomes one batch with material 0; 300
			// indices give 100 triangles.
			AddSectionBatch(ViewIndex, 0, Buffers->NumRenderIndices / 3, 0, WireframeProxy, Collector);
		}
	}
}

void FSubdivRenderProxy::AddSectionBatch(const int32 ViewIndex, const int32 FirstIndex, const int32 NumTriangles, const int32 MaterialIndex,
	const FMaterialRenderProxy* WireframeProxy, FMeshElementCollector& Collector) const
{
	if (NumTriangles < 1)
	{
		return;
	}
	FMeshBatch& Mesh = Collector.AllocateMesh();
	// The user data and the primitive uniform buffer are one-frame allocations because the batch
	// keeps pointers to both until the frame ends.
	FillSectionBatch(Mesh, FirstIndex, NumTriangles, Collector.AllocateOneFrameResource<FSubdivBatchUserData>().Payload,
		Collector.AllocateOneFrameResource<FDynamicPrimitiveUniformBuffer>());
	Mesh.bWireframe = WireframeProxy != nullptr;
	Mesh.ReverseCulling = ShouldReverseCulling(IsLocalToWorldDeterminantNegative());
	if (WireframeProxy)
	{
		Mesh.MaterialRenderProxy = WireframeProxy;
	}
	else
	{
		// An out-of-range index or a null slot draws with the default surface material.
		const UMaterialInterface* Material = Materials.IsValidIndex(MaterialIndex) ? Materials[MaterialIndex] : nullptr;
		Mesh.MaterialRenderProxy = (Material ? Material : DefaultSurfaceMaterial())->GetRenderProxy();
	}
	Collector.AddMesh(ViewIndex, Mesh);

	if (OverlayMaterial && !WireframeProxy)
	{
		FMeshBatch& Overlay = Collector.AllocateMesh();
		// The overlay copies the section's batch with the overlay material and casts no shadow; it
		// is skipped in wireframe.
		Overlay = Mesh;
		Overlay.MaterialRenderProxy = OverlayMaterial->GetRenderProxy();
		Overlay.CastShadow = false;
		Overlay.bOverlayMaterial = true;
		Collector.AddMesh(ViewIndex, Overlay);
	}
}

void FSubdivRenderProxy::FillSectionBatch(FMeshBatch& Mesh, const int32 FirstIndex, const int32 NumTriangles, FGeometryCacheVertexFactoryUserData& UserData,
	FDynamicPrimitiveUniformBuffer& PrimitiveBuffer) const
{
	FRHICommandListBase& RHICmdList = FRHICommandListImmediate::Get();
	// Current positions come from PositionIndex and previous ones from the other buffer; with
	// PositionIndex 1, buffer 1 is current and buffer 0 is previous.
	VertexFactory.CreateManualVertexFetchUniformBuffer(RHICmdList, &PositionVertexBuffers[PositionIndex], &PositionVertexBuffers[1 - PositionIndex], UserData);
	// An origin of 0 and an extension of 1 leave the stored positions as they are.
	UserData.MeshOrigin = FVector3f(0, 0, 0);
	UserData.MeshExtension = FVector3f(1, 1, 1);
	UserData.MotionBlurDataOrigin = FVector3f(0, 0, 0);
	UserData.MotionBlurDataExtension = FVector3f(1, 1, 1);
	// The motion-blur stream holds plain previous positions, not offsets.
	UserData.MotionBlurPositionScale = 0.0f;

	// Starts from the current transform, and GetPreviousLocalToWorld overwrites it only when the
	// scene holds a previous one; a primitive without history therefore gets no transform motion.
	FMatrix PreviousLocalToWorld = GetLocalToWorld();
	GetScene().GetPreviousLocalToWorld(GetPrimitiveSceneInfo(), PreviousLocalToWorld);
	PrimitiveBuffer.Set(RHICmdList, GetLocalToWorld(), PreviousLocalToWorld, GetBounds(), GetLocalBounds(), GetLocalBounds(), ReceivesDecals(),
		GetScene().HasPrecomputedVolumetricLightmap_RenderThread(), true);

	FMeshBatchElement& Element = Mesh.Elements[0];
	Element.IndexBuffer = &Buffers->IndexBuffer;
	Element.FirstIndex = uint32(FirstIndex);
	Element.NumPrimitives = uint32(NumTriangles);
	Element.MinVertexIndex = 0;
	// The last valid vertex: with 1000 render vertices it is 999.
	Element.MaxVertexIndex = uint32(Buffers->NumRenderVerts - 1);
	Element.VertexFactoryUserData = &UserData;
	Element.PrimitiveUniformBufferResource = &PrimitiveBuffer.UniformBuffer;
	Mesh.VertexFactory = &VertexFactory;
	Mesh.Type = PT_TriangleList;
	Mesh.DepthPriorityGroup = SDPG_World;
}

void FSubdivRenderProxy::GetDynamicRayTracingInstances(FRayTracingInstanceCollector& Collector)
{
	check(IsInRenderingThread());
	if (!Buffers->bInitialised || !SubdivAlembicTime::ShouldDrawStreamedSurface(bIsAlembicSource, bHasStreamedFrame) || !RayTracingGeometry.IsValid()
		|| RayTracingGeometry.IsEvicted() || !RayTracingGeometry.GetRHI() || !SubdivInfo || Level < 0 || Level >= NumLevels)
	{
		return;
	}
	FRayTracingInstance Instance;
	Instance.Geometry = &RayTracingGeometry;
	Instance.InstanceTransforms.Add(GetLocalToWorld());
	Instance.NumTransforms = 1;

	// Shadow casting follows the reference view when there is one, and otherwise the primitive's
	// dynamic-shadow setting.
	const bool bCastShadow = Collector.GetReferenceView() ? IsShadowCast(Collector.GetReferenceView()) : CastsDynamicShadow();
	auto AddBatch = [&](const int32 FirstIndex, const int32 NumTriangles, const int32 MaterialIndex) {
		if (NumTriangles < 1)
		{
			return;
		}
		FMeshBatch& Mesh = Instance.Materials.AddDefaulted_GetRef();
		FillSectionBatch(Mesh, FirstIndex, NumTriangles, Collector.AllocateOneFrameResource<FSubdivBatchUserData>().Payload,
			Collector.AllocateOneFrameResource<FDynamicPrimitiveUniformBuffer>());
		const UMaterialInterface* Material = Materials.IsValidIndex(MaterialIndex) ? Materials[MaterialIndex] : nullptr;
		Mesh.MaterialRenderProxy = (Material ? Material : DefaultSurfaceMaterial())->GetRenderProxy();
		// The segment index is the batch's position in Instance.Materials. Empty sections are
		// skipped here and in InitRayTracingGeometry alike, so batches and geometry segments line
		// up one to one.
		Mesh.SegmentIndex = Instance.Materials.Num() - 1;
		Mesh.CastShadow = bCastShadow;
		Mesh.ReverseCulling = false;
	};
	if (Sections.Num() > 0)
	{
		for (const FSubdivSection& Section : Sections)
		{
			AddBatch(Section.FirstIndex, Section.NumTriangles, Section.MaterialIndex);
		}
	}
	else
	{
		AddBatch(0, Buffers->NumRenderIndices / 3, 0);
	}
	// An instance is added only when at least one section had triangles.
	if (Instance.Materials.Num() > 0)
	{
		Collector.AddRayTracingInstance(MoveTemp(Instance));
	}
}

void FSubdivRenderProxy::InitRayTracingGeometry(FRHICommandListBase& RHICmdList)
{
	if (!IsRayTracingEnabled() || !Buffers->bInitialised || !SubdivInfo || Level < 0 || Level >= NumLevels)
	{
		return;
	}
	FRayTracingGeometryInitializer Initializer;
	Initializer.DebugName = FName(TEXT("Corvane"));
	Initializer.IndexBuffer = Buffers->IndexBuffer.IndexBufferRHI;
	Initializer.IndexBufferOffset = 0;
	Initializer.bFastBuild = true;
	// The refit setting is read at each build; bAllowUpdate lets later frames refit the structure
	// in place instead of rebuilding it.
	bRayTracingRefit = CVarCorvaneRayTracingRefit.GetValueOnRenderThread() != 0;
	Initializer.bAllowUpdate = bRayTracingRefit;
	bRayTracingFirstBuild = true;

	auto AddSegment = [&](const int32 FirstIndex, const int32 NumTriangles) {
		if (NumTriangles < 1)
		{
			return;
		}
		FRayTracingGeometrySegment& Segment = Initializer.Segments.AddDefaulted_GetRef();
		// Each segment points at the position buffer that is current when the build runs.
		Segment.VertexBuffer = Buffers->RenderPosBuffers[PositionIndex];
		Segment.VertexBufferElementType = VET_Float3;
		Segment.VertexBufferStride = 12;
		Segment.VertexBufferOffset = 0;
		Segment.MaxVertices = uint32(Buffers->NumRenderVerts);
		// FirstIndex counts indices, so dividing by 3 gives the first triangle: index 300 starts
		// at triangle 100.
		Segment.FirstPrimitive = uint32(FirstIndex / 3);
		Segment.NumPrimitives = uint32(NumTriangles);
		Segment.bEnabled = true;
		Segment.bForceOpaque = false;
		Segment.bAllowDuplicateAnyHitShaderInvocation = true;
		Initializer.TotalPrimitiveCount += uint32(NumTriangles);
	};
	if (Sections.Num() > 0)
	{
		for (const FSubdivSection& Section : Sections)
		{
			AddSegment(Section.FirstIndex, Section.NumTriangles);
		}
	}
	else
	{
		AddSegment(0, Buffers->NumRenderIndices / 3);
	}
	// No geometry is created when every section is empty.
	if (Initializer.TotalPrimitiveCount == 0 || Initializer.Segments.Num() == 0)
	{
		return;
	}
	if (RayTracingGeometry.IsInitialized())
	{
		// An earlier geometry is released before the new initializer is set.
		RayTracingGeometry.ReleaseResource();
	}
	RayTracingGeometry.SetInitializer(MoveTemp(Initializer));
	RayTracingGeometry.InitResource(RHICmdList);
	// The first real build is the frame's own.
	RayTracingGeometry.CreateRayTracingGeometry(RHICmdList, ERTAccelerationStructureBuildPriority::Skip);
}
