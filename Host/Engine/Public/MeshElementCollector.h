#pragma once

#include "CoreMinimal.h"
#include "MeshBatch.h"
#include "RHIDefinitions.h"
#include "Templates/UniquePtr.h"

class FMaterialRenderProxy;
class FPrimitiveSceneProxy;
class FSceneView;

/**
 * A per-frame object a mesh batch may point at (user data, a primitive uniform buffer). The collector
 * that allocated it deletes it with itself, on the render thread.
 */
class FOneFrameResource
{
public:
	virtual ~FOneFrameResource() = default;
};

/**
 * Gathers the meshes proxies hand over in GetDynamicMeshElements, per view, for one frame. Meshes,
 * one-frame resources and one-frame material proxies it hands out live as long as the collector.
 * The renderer sets the views and the current primitive; a proxy allocates, fills and adds.
 * Render thread.
 */
class ENGINE_API FMeshElementCollector
{
public:
	explicit FMeshElementCollector(ERHIFeatureLevel::Type InFeatureLevel);
	~FMeshElementCollector();
	FMeshElementCollector(const FMeshElementCollector&) = delete;
	FMeshElementCollector& operator=(const FMeshElementCollector&) = delete;

	/** A mesh that stays where it is until the collector goes (later allocations do not move it). */
	FMeshBatch& AllocateMesh();

	/**
	 * Adds a mesh for view ViewIndex, from the current primitive. A mesh that fails
	 * FMeshBatch::Validate is not added; the reason is logged as a warning.
	 */
	void AddMesh(int32 ViewIndex, FMeshBatch& MeshBatch);

	/** A T made with Args that lives as long as the collector. */
	template <typename T, typename... ARGS>
	T& AllocateOneFrameResource(ARGS&&... Args)
	{
		static_assert(std::is_base_of_v<FOneFrameResource, T>, "one-frame resources derive from FOneFrameResource");
		T* Resource = new T(Forward<ARGS>(Args)...);
		OneFrameResources.Add(TUniquePtr<FOneFrameResource>(Resource));
		return *Resource;
	}

	/** Takes ownership of Proxy; it is deleted with the collector. */
	void RegisterOneFrameMaterialProxy(FMaterialRenderProxy* Proxy);

	/** Meshes added for ViewIndex so far. */
	uint32 GetMeshBatchCount(uint32 ViewIndex) const;
	/** Elements of the meshes added for ViewIndex so far. */
	uint32 GetMeshElementCount(uint32 ViewIndex) const;

	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

	// The renderer's side

	/** Adds a view whose meshes go to ViewMeshes (not owned; it must outlive the collection). */
	void AddViewMeshArrays(const FSceneView* InView, TArray<FMeshBatchAndRelevance>* ViewMeshes);
	/** The proxy whose GetDynamicMeshElements runs next. */
	void SetPrimitive(const FPrimitiveSceneProxy* InPrimitiveSceneProxy);
	/** The views, in the order they were added. */
	const TArray<const FSceneView*>& GetViews() const { return Views; }
	/** Meshes refused by AddMesh so far. */
	int32 GetNumRejectedMeshes() const { return NumRejectedMeshes; }

private:
	ERHIFeatureLevel::Type FeatureLevel;
	TArray<TUniquePtr<FMeshBatch>> MeshBatchStorage;
	TArray<TUniquePtr<FOneFrameResource>> OneFrameResources;
	TArray<TUniquePtr<FMaterialRenderProxy>> MaterialProxiesToDelete;
	TArray<const FSceneView*> Views;
	TArray<TArray<FMeshBatchAndRelevance>*> MeshBatches;
	const FPrimitiveSceneProxy* PrimitiveSceneProxy = nullptr;
	int32 NumRejectedMeshes = 0;
};
