#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

class FPrimitiveSceneInfo;
class FScene;
class UPrimitiveComponent;
class UWorld;

/**
 * A world's scene as the game thread sees it: primitives join and leave, and send their transforms,
 * through render commands, so the render-thread side changes in the order the game thread asked.
 */
class ENGINE_API FSceneInterface
{
public:
	explicit FSceneInterface(ERHIFeatureLevel::Type InFeatureLevel)
		: FeatureLevel(InFeatureLevel)
	{
	}
	virtual ~FSceneInterface() = default;

	/**
	 * Makes Primitive's proxy (CreateSceneProxy, here on the game thread) and sends it to the render
	 * thread, which gives it its transform, runs CreateRenderThreadResources and adds it. A component
	 * without a proxy adds nothing. Game thread.
	 */
	virtual void AddPrimitive(UPrimitiveComponent* Primitive) = 0;
	/**
	 * Takes Primitive's proxy away: on the render thread it leaves the scene, runs
	 * DestroyRenderThreadResources and is deleted. Game thread.
	 */
	virtual void RemovePrimitive(UPrimitiveComponent* Primitive) = 0;
	/** Sends Primitive's transform and bounds to its proxy. Game thread. */
	virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) = 0;

	/**
	 * What a dynamic primitive uniform buffer needs from the scene: whether a volumetric lightmap
	 * exists, last frame's local-to-world of the primitive, and whether it moved since. Render thread.
	 */
	virtual void GetPrimitiveUniformShaderParameters_RenderThread(const FPrimitiveSceneInfo* PrimitiveSceneInfo, bool& bHasPrecomputedVolumetricLightmap,
		FMatrix& PreviousLocalToWorld, int32& SingleCaptureIndex, bool& bOutputVelocity) const = 0;
	/** Last frame's local-to-world of the primitive; false when it has none (it did not move). Render thread. */
	virtual bool GetPreviousLocalToWorld(const FPrimitiveSceneInfo* PrimitiveSceneInfo, FMatrix& OutPreviousLocalToWorld) const = 0;
	virtual bool HasPrecomputedVolumetricLightmap_RenderThread() const { return false; }

	/**
	 * Ends the scene: it is deleted on the render thread after every command already queued for it.
	 * The world has removed its primitives before. Game thread.
	 */
	virtual void Release() = 0;

	virtual UWorld* GetWorld() const = 0;
	/** The renderer's side of the scene. */
	virtual FScene* GetRenderScene() = 0;
	virtual const FScene* GetRenderScene() const = 0;

	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

private:
	ERHIFeatureLevel::Type FeatureLevel;
};
