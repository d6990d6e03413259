#pragma once

#include "CoreMinimal.h"
#include "PrimitiveSceneProxy.h"

class FRDGBuilder;
class FSkeletalMeshObject;
class FSkeletalMeshRenderData;
class USkinnedMeshComponent;
struct FCachedGeometry;

/**
 * The render proxy of a skinned mesh component. It hands out the mesh object's skinned geometry to
 * whoever deforms or follows the mesh; drawing the skeletal mesh itself is the renderer's concern.
 */
class ENGINE_API FSkeletalMeshSceneProxy : public FPrimitiveSceneProxy
{
public:
	/** Game thread, from a component whose render state has a mesh object. */
	FSkeletalMeshSceneProxy(const USkinnedMeshComponent* Component, FSkeletalMeshRenderData* InSkelMeshRenderData);

	/**
	 * The GPU skin cache's output for this frame: one section over LOD 0 with the skinned positions
	 * when the skin cache holds them; no sections (and false) when it does not. Render thread.
	 */
	bool GetCachedGeometry(FRDGBuilder& GraphBuilder, FCachedGeometry& OutCachedGeometry) const;
	bool GetCachedGeometry(FCachedGeometry& OutCachedGeometry) const;

	FSkeletalMeshObject* GetMeshObject() const { return MeshObject; }
	FSkeletalMeshRenderData* GetSkeletalMeshRenderData() const { return SkeletalMeshRenderData; }

	//~ Begin FPrimitiveSceneProxy Interface
	virtual SIZE_T GetTypeHash() const override;
	virtual uint32 GetMemoryFootprint() const override { return uint32(sizeof(*this)) + GetAllocatedSize(); }
	virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView* View) const override;
	//~ End FPrimitiveSceneProxy Interface

private:
	/** Owned by the component's render state, which outlives the proxy. */
	FSkeletalMeshObject* MeshObject;
	FSkeletalMeshRenderData* SkeletalMeshRenderData;
};
