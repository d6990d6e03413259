#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"

class FRHICommandListBase;
class FSkeletalMeshRenderData;
class USkinnedMeshComponent;

/**
 * The render-thread skinning state of one skinned mesh component: which render data it draws and the
 * GPU skin cache's output for it, a buffer of skinned positions (three floats per LOD 0 vertex). The
 * skin cache entry exists once positions have been written; until then the mesh draws its bind pose.
 * Made on the game thread with the component's render state; used and deleted on the render thread.
 */
class ENGINE_API FSkeletalMeshObject
{
public:
	FSkeletalMeshObject(USkinnedMeshComponent* InMeshComponent, FSkeletalMeshRenderData* InSkelMeshRenderData, ERHIFeatureLevel::Type InFeatureLevel);
	virtual ~FSkeletalMeshObject();
	FSkeletalMeshObject(const FSkeletalMeshObject&) = delete;
	FSkeletalMeshObject& operator=(const FSkeletalMeshObject&) = delete;

	FSkeletalMeshRenderData& GetSkeletalMeshRenderData() const { return *SkeletalMeshRenderData; }
	/** The LOD drawn; this host draws LOD 0. */
	int32 GetLOD() const { return 0; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	/** Vertices of LOD 0: the skin cache entry's length. */
	uint32 GetNumVertices() const { return NumVertices; }

	/**
	 * Writes this frame's skinned positions into the skin cache entry, making it on first use.
	 * Positions must hold GetNumVertices() entries. Render thread.
	 */
	void UpdateSkinCachePositions_RenderThread(FRHICommandListBase& RHICmdList, const TArray<FVector3f>& Positions);
	/** Whether the skin cache holds positions for the mesh. Render thread. */
	bool HasSkinCacheEntry_RenderThread() const { return SkinCachePositionSRV.IsValid(); }
	/** The skinned positions as a float view, or null without a skin cache entry. Render thread. */
	FRHIShaderResourceView* GetSkinCachePositionSRV_RenderThread() const { return SkinCachePositionSRV.GetReference(); }

	/** Frees the skin cache entry. Render thread. */
	void ReleaseResources();

private:
	FSkeletalMeshRenderData* SkeletalMeshRenderData;
	ERHIFeatureLevel::Type FeatureLevel;
	uint32 NumVertices;
	FBufferRHIRef SkinCachePositionBuffer;
	FShaderResourceViewRHIRef SkinCachePositionSRV;
};
