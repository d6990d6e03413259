#pragma once

#include "CoreMinimal.h"
#include "MeshBatch.h"
#include "MeshElementCollector.h"
#include "RHIDefinitions.h"
#include "Templates/UniquePtr.h"

class FMaterialRenderProxy;
class FPrimitiveSceneProxy;
class FRayTracingGeometry;
class FSceneView;

/** One ray-tracing instance of a primitive: a geometry, where it is, and one mesh batch per segment. */
struct FRayTracingInstance
{
	/** Not owned. */
	const FRayTracingGeometry* Geometry = nullptr;
	/** The materials of the geometry's segments, in segment order (batch i has SegmentIndex i). */
	TArray<FMeshBatch> Materials;
	/** One transform per instance of the geometry. */
	TArray<FMatrix> InstanceTransforms;
	uint32 NumTransforms = 0;

	const TArray<FMeshBatch>& GetMaterials() const { return Materials; }
};

/**
 * Gathers the ray-tracing instances proxies hand over in GetDynamicRayTracingInstances, for one frame,
 * and owns the per-frame resources they allocate. Render thread.
 */
class ENGINE_API FRayTracingInstanceCollector
{
public:
	FRayTracingInstanceCollector(ERHIFeatureLevel::Type InFeatureLevel, const FSceneView* InReferenceView);
	~FRayTracingInstanceCollector();
	FRayTracingInstanceCollector(const FRayTracingInstanceCollector&) = delete;
	FRayTracingInstanceCollector& operator=(const FRayTracingInstanceCollector&) = delete;

	/** The view the instances are gathered for. */
	const FSceneView* GetReferenceView() const { return ReferenceView; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

	/**
	 * Records Instance for the current primitive. Refused, with a warning, without a geometry, without
	 * transforms or without batches, or when a batch fails FMeshBatch::Validate.
	 */
	void AddRayTracingInstance(FRayTracingInstance Instance);

	template <typename T, typename... ARGS>
	T& AllocateOneFrameResource(ARGS&&... Args)
	{
		static_assert(std::is_base_of_v<FOneFrameResource, T>, "one-frame resources derive from FOneFrameResource");
		T* Resource = new T(Forward<ARGS>(Args)...);
		OneFrameResources.Add(TUniquePtr<FOneFrameResource>(Resource));
		return *Resource;
	}
	void RegisterOneFrameMaterialProxy(FMaterialRenderProxy* Proxy);

	// The renderer's side

	void SetPrimitive(const FPrimitiveSceneProxy* InPrimitiveSceneProxy) { PrimitiveSceneProxy = InPrimitiveSceneProxy; }
	struct FCollectedInstance
	{
		const FPrimitiveSceneProxy* PrimitiveSceneProxy;
		FRayTracingInstance Instance;
	};
	/** The instances recorded so far, in order. */
	const TArray<FCollectedInstance>& GetRayTracingInstances() const { return Instances; }

private:
	ERHIFeatureLevel::Type FeatureLevel;
	const FSceneView* ReferenceView;
	const FPrimitiveSceneProxy* PrimitiveSceneProxy = nullptr;
	TArray<FCollectedInstance> Instances;
	TArray<TUniquePtr<FOneFrameResource>> OneFrameResources;
	TArray<TUniquePtr<FMaterialRenderProxy>> MaterialProxiesToDelete;
};
