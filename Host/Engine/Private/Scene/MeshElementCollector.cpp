/*
 * Collects the mesh batches and ray-tracing instances that primitives produce for a frame.
 * FMeshElementCollector keeps one caller-owned output array per view. Callers register views with
 * AddViewMeshArrays, choose the primitive with SetPrimitive, and allocate batches the collector
 * owns with AllocateMesh. AddMesh then validates each batch and appends it, paired with the
 * current primitive. FRayTracingInstanceCollector does the same for ray-tracing instances. Both
 * own one-frame material proxies until they are destroyed, and FDynamicPrimitiveUniformBuffer
 * builds a single-frame primitive uniform buffer from transforms and bounds.
 */
#include "MeshElementCollector.h"

#include "Materials/MaterialRenderProxy.h"
#include "PrimitiveSceneProxy.h"
#include "RayTracingGeometry.h"
#include "RayTracingInstance.h"
#include "SceneManagement.h"

DEFINE_LOG_CATEGORY_STATIC(LogMeshElementCollector, Log, All)

FMeshElementCollector::FMeshElementCollector(ERHIFeatureLevel::Type InFeatureLevel)
	: FeatureLevel(InFeatureLevel)
{
}

FMeshElementCollector::~FMeshElementCollector()
{
	// Destruction frees the owned batches and one-frame material proxies, and is asserted to
	// happen on the rendering thread.
	check(IsInRenderingThread());
}

FMeshBatch& FMeshElementCollector::AllocateMesh()
{
	// Each batch lives behind its own pointer, so references handed out earlier stay valid when
	// the storage array grows.
	MeshBatchStorage.Add(MakeUnique<FMeshBatch>());
	return *MeshBatchStorage.Last();
}

void FMeshElementCollector::AddMesh(int32 ViewIndex, FMeshBatch& MeshBatch)
{
	check(IsInRenderingThread());
	// ViewIndex counts views in the order AddViewMeshArrays registered them.
	checkf(MeshBatches.IsValidIndex(ViewIndex), TEXT("AddMesh for view %d of %d"), ViewIndex, MeshBatches.Num());
	const FString Problem = MeshBatch.Validate();
	if (!Problem.IsEmpty())
	{
		// A rejected batch is counted and logged but not added; the caller's batch is left as it
		// was.
		++NumRejectedMeshes;
		UE_LOG(LogMeshElementCollector, Warning, TEXT("A mesh of '%s' was not added: %s"),
			PrimitiveSceneProxy ? *PrimitiveSceneProxy->GetOwnerName().ToString() : TEXT("(no primitive)"), *Problem);
		return;
	}
	// The batch's id is the current length of this view's list, so a view whose list already holds
	// 2 entries gives the next batch id 2.
	MeshBatch.MeshIdInPrimitive = uint16(MeshBatches[ViewIndex]->Num());
	// The entry pairs the batch with whatever primitive SetPrimitive last set, which may be null.
	MeshBatches[ViewIndex]->Add(FMeshBatchAndRelevance(MeshBatch, PrimitiveSceneProxy));
}

void FMeshElementCollector::RegisterOneFrameMaterialProxy(FMaterialRenderProxy* Proxy)
{
	check(Proxy);
	// The collector takes ownership, and the proxy is deleted when the collector is destroyed.
	MaterialProxiesToDelete.Add(TUniquePtr<FMaterialRenderProxy>(Proxy));
}

uint32 FMeshElementCollector::GetMeshBatchCount(uint32 ViewIndex) const
{
	// A view that was never registered counts as 0 instead of asserting.
	return MeshBatches.IsValidIndex(int32(ViewIndex)) ? uint32(MeshBatches[int32(ViewIndex)]->Num()) : 0;
}

uint32 FMeshElementCollector::GetMeshElementCount(uint32 ViewIndex) const
{
	uint32 Count = 0;
	if (MeshBatches.IsValidIndex(int32(ViewIndex)))
	{
		for (const FMeshBatchAndRelevance& Mesh : *MeshBatches[int32(ViewIndex)])
		{
			// Counts elements, not batches: two batches of 3 elements each give 6.
			Count += uint32(Mesh.Mesh->Elements.Num());
		}
	}
	return Count;
}

void FMeshElementCollector::AddViewMeshArrays(const FSceneView* InView, TArray<FMeshBatchAndRelevance>* ViewMeshes)
{
	check(InView && ViewMeshes);
	Views.Add(InView);
	MeshBatches.Add(ViewMeshes);
}

void FMeshElementCollector::SetPrimitive(const FPrimitiveSceneProxy* InPrimitiveSceneProxy)
{
	PrimitiveSceneProxy = InPrimitiveSceneProxy;
}

FDynamicPrimitiveUniformBuffer::~FDynamicPrimitiveUniformBuffer()
{
	UniformBuffer.ReleaseResource();
}

void FDynamicPrimitiveUniformBuffer::Set(FRHICommandListBase& RHICmdList, const FMatrix& LocalToWorld, const FMatrix& PreviousLocalToWorld,
	const FBoxSphereBounds& WorldBounds, const FBoxSphereBounds& LocalBounds, const FBoxSphereBounds& PreSkinnedLocalBounds, bool bReceivesDecals,
	bool bHasPrecomputedVolumetricLightmap, bool bOutputVelocity)
{
	FPrimitiveUniformShaderParameters Parameters;
	Parameters.LocalToWorld = LocalToWorld;
	Parameters.PreviousLocalToWorld = PreviousLocalToWorld;
	Parameters.ObjectWorldPosition = WorldBounds.Origin;
	Parameters.ObjectRadius = float(WorldBounds.SphereRadius);
	Parameters.ObjectBounds = WorldBounds.BoxExtent;
	// Extrema 0 is the box's minimum corner and 7 its maximum.
	Parameters.LocalObjectBoundsMin = LocalBounds.GetBoxExtrema(0);
	Parameters.LocalObjectBoundsMax = LocalBounds.GetBoxExtrema(7);
	Parameters.PreSkinnedLocalBoundsMin = PreSkinnedLocalBounds.GetBoxExtrema(0);
	Parameters.PreSkinnedLocalBoundsMax = PreSkinnedLocalBounds.GetBoxExtrema(7);
	Parameters.bReceivesDecals = bReceivesDecals;
	Parameters.bHasPrecomputedVolumetricLightmap = bHasPrecomputedVolumetricLightmap;
	Parameters.bOutputVelocity = bOutputVelocity;
	// A negative determinant means a mirrored transform; only its sign, -1 or 1, reaches the
	// shader parameters.
	Parameters.LocalToWorldDeterminantSign = LocalToWorld.Determinant() < 0.0 ? -1.0f : 1.0f;
	// The buffer is marked for a single frame before its contents are set.
	UniformBuffer.BufferUsage = UniformBuffer_SingleFrame;
	UniformBuffer.SetContents(RHICmdList, Parameters);
}

FRayTracingInstanceCollector::FRayTracingInstanceCollector(ERHIFeatureLevel::Type InFeatureLevel, const FSceneView* InReferenceView)
	: FeatureLevel(InFeatureLevel)
	, ReferenceView(InReferenceView)
{
}

FRayTracingInstanceCollector::~FRayTracingInstanceCollector()
{
	check(IsInRenderingThread());
}

void FRayTracingInstanceCollector::AddRayTracingInstance(FRayTracingInstance Instance)
{
	check(IsInRenderingThread());
	// Owner points into OwnerName's storage, which lives until the method returns, so the log line
	// can still use it.
	const TCHAR* Owner = TEXT("(no primitive)");
	FString OwnerName;
	if (PrimitiveSceneProxy)
	{
		OwnerName = PrimitiveSceneProxy->GetOwnerName().ToString();
		Owner = *OwnerName;
	}
	FString Problem;
	// Only the first problem is kept: geometry, then transforms, then batches, then each batch in
	// order.
	if (!Instance.Geometry)
	{
		Problem = TEXT("it has no geometry");
	}
	else if (Instance.InstanceTransforms.IsEmpty())
	{
		Problem = TEXT("it has no transform");
	}
	else if (Instance.Materials.IsEmpty())
	{
		Problem = TEXT("it has no mesh batches");
	}
	for (int32 Index = 0; Index < Instance.Materials.Num() && Problem.IsEmpty(); ++Index)
	{
		const FString BatchProblem = Instance.Materials[Index].Validate();
		if (!BatchProblem.IsEmpty())
		{
			Problem = FString::Printf(TEXT("batch %d: %s"), Index, *BatchProblem);
		}
	}
	if (!Problem.IsEmpty())
	{
		UE_LOG(LogMeshElementCollector, Warning, TEXT("A ray-tracing instance of '%s' was not added: %s"), Owner, *Problem);
		return;
	}
	// A count of 0 means all transforms, so with 3 transforms it becomes 3. Any other count is
	// kept as given.
	if (Instance.NumTransforms == 0)
	{
		Instance.NumTransforms = uint32(Instance.InstanceTransforms.Num());
	}
	// The instance is moved in, paired with the current primitive.
	Instances.Add(FCollectedInstance{PrimitiveSceneProxy, MoveTemp(Instance)});
}

void FRayTracingInstanceCollector::RegisterOneFrameMaterialProxy(FMaterialRenderProxy* Proxy)
{
	check(Proxy);
	MaterialProxiesToDelete.Add(TUniquePtr<FMaterialRenderProxy>(Proxy));
}
