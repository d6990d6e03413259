#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "PrimitiveComponentId.h"
#include "PrimitiveViewRelevance.h"
#include "RHIDefinitions.h"

class FMeshElementCollector;
class FPrimitiveSceneInfo;
class FRHICommandListBase;
class FRayTracingInstanceCollector;
class FSceneInterface;
class FSceneView;
class FSceneViewFamily;
class UPrimitiveComponent;

/**
 * The render-thread twin of a primitive component. Made by the component's CreateSceneProxy on the
 * game thread, from copies of the component's settings, so nothing here reads the component again.
 * The scene then owns it: CreateRenderThreadResources runs on the render thread when it joins the
 * scene, DestroyRenderThreadResources when it leaves, and it is deleted on the render thread.
 */
class ENGINE_API FPrimitiveSceneProxy
{
public:
	/** Copies what the renderer needs from InComponent, which must be registered with a scene. Game thread. */
	FPrimitiveSceneProxy(const UPrimitiveComponent* InComponent, FName ResourceName = NAME_None);
	/** Render thread. */
	virtual ~FPrimitiveSceneProxy();
	FPrimitiveSceneProxy(const FPrimitiveSceneProxy&) = delete;
	FPrimitiveSceneProxy& operator=(const FPrimitiveSceneProxy&) = delete;

	/** A value unique to the proxy's class (the address of a function-local static). */
	virtual SIZE_T GetTypeHash() const = 0;

	/** Bytes the proxy holds: its own size plus what it allocates. */
	virtual uint32 GetMemoryFootprint() const = 0;
	/** Heap bytes the base proxy holds. */
	uint32 GetAllocatedSize() const { return 0; }

	/** Called on the render thread once the proxy is in the scene, before it draws. */
	virtual void CreateRenderThreadResources(FRHICommandListBase& RHICmdList) { (void)RHICmdList; }
	/** Called on the render thread when the proxy leaves the scene, before it is deleted. */
	virtual void DestroyRenderThreadResources() {}

	/** How the primitive takes part in View. Render thread. */
	virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView* View) const;

	/**
	 * Adds the primitive's meshes for every view whose bit is set in VisibilityMap to Collector.
	 * Render thread, each frame, for proxies with dynamic relevance.
	 */
	virtual void GetDynamicMeshElements(const TArray<const FSceneView*>& Views, const FSceneViewFamily& ViewFamily, uint32 VisibilityMap,
		FMeshElementCollector& Collector) const
	{
		(void)Views;
		(void)ViewFamily;
		(void)VisibilityMap;
		(void)Collector;
	}

	/** Adds the primitive's ray-tracing instances for this frame. Render thread. */
	virtual void GetDynamicRayTracingInstances(FRayTracingInstanceCollector& Collector) { (void)Collector; }
	virtual bool IsRayTracingRelevant() const { return false; }
	virtual bool IsRayTracingStaticRelevant() const { return false; }
	virtual bool HasRayTracingRepresentation() const { return false; }

	/** Called on the render thread after SetTransform gave the proxy a new transform. */
	virtual void OnTransformChanged(FRHICommandListBase& RHICmdList) { (void)RHICmdList; }

	/** The scene sends a new transform and bounds. Render thread. */
	void SetTransform(FRHICommandListBase& RHICmdList, const FMatrix& InLocalToWorld, const FBoxSphereBounds& InBounds, const FBoxSphereBounds& InLocalBounds,
		FVector InActorPosition);

	// Render-thread state (read on the render thread, or on the game thread before the scene has it)

	const FMatrix& GetLocalToWorld() const { return LocalToWorld; }
	bool IsLocalToWorldDeterminantNegative() const { return bIsLocalToWorldDeterminantNegative; }
	const FBoxSphereBounds& GetBounds() const { return Bounds; }
	const FBoxSphereBounds& GetLocalBounds() const { return LocalBounds; }
	FVector GetActorPosition() const { return ActorPosition; }

	/** Whether View draws the primitive: hidden in game views when hidden in game, in editor views when not visible. */
	bool IsShown(const FSceneView* View) const;
	/** Whether the primitive casts shadows in View. */
	bool IsShadowCast(const FSceneView* View) const;

	FPrimitiveComponentId GetPrimitiveComponentId() const { return PrimitiveComponentId; }
	EComponentMobility::Type GetMobility() const { return Mobility; }
	/** Movable and stationary primitives may move. */
	bool IsMovable() const { return Mobility == EComponentMobility::Movable || Mobility == EComponentMobility::Stationary; }
	bool IsStatic() const { return Mobility == EComponentMobility::Static; }
	uint8 GetLightingChannelMask() const { return LightingChannelMask; }
	bool ShouldRenderInMainPass() const { return bRenderInMainPass; }
	bool ShouldRenderInDepthPass() const { return bRenderInDepthPass; }
	bool ReceivesDecals() const { return bReceivesDecals; }
	bool CastsDynamicShadow() const { return bCastDynamicShadow; }
	bool IsVisibleInRayTracing() const { return bVisibleInRayTracing; }
	bool AlwaysHasVelocity() const { return bAlwaysHasVelocity; }
	/** Whether the primitive writes velocity: it may move, or always does. */
	bool DrawsVelocity() const { return IsMovable() || bAlwaysHasVelocity; }
	bool HasDeformableMesh() const { return bHasDeformableMesh; }
	bool SupportsGPUScene() const { return bSupportsGPUScene; }
	bool DoesVFRequirePrimitiveUniformBuffer() const { return bVFRequiresPrimitiveUniformBuffer; }
	ESceneDepthPriorityGroup GetStaticDepthPriorityGroup() const { return SDPG_World; }
	ESceneDepthPriorityGroup GetDepthPriorityGroup(const FSceneView* View) const
	{
		(void)View;
		return SDPG_World;
	}

	FName GetResourceName() const { return ResourceName; }
	FName GetOwnerName() const { return OwnerName; }
	/** The scene the proxy belongs to. */
	FSceneInterface& GetScene() const;
	FPrimitiveSceneInfo* GetPrimitiveSceneInfo() const { return PrimitiveSceneInfo; }

protected:
	/** Turns on the GPU-scene support flags of a primitive whose vertex factories read GPU-scene data. */
	void EnableGPUSceneSupportFlags();

	/** The primitive's meshes change every frame, so its velocity is always written. */
	bool bAlwaysHasVelocity = false;
	/** The primitive deforms its vertices. */
	bool bHasDeformableMesh = true;
	bool bSupportsGPUScene = false;
	bool bVFRequiresPrimitiveUniformBuffer = true;
	/** The proxy's dynamic ray-tracing geometry changes every frame. */
	bool bDynamicRayTracingGeometry = false;

private:
	friend class FScene;

	FMatrix LocalToWorld;
	FBoxSphereBounds Bounds;
	FBoxSphereBounds LocalBounds;
	FVector ActorPosition;
	FSceneInterface* Scene;
	FPrimitiveSceneInfo* PrimitiveSceneInfo = nullptr;
	FPrimitiveComponentId PrimitiveComponentId;
	FName ResourceName;
	FName OwnerName;
	EComponentMobility::Type Mobility;
	uint8 LightingChannelMask;
	bool bIsLocalToWorldDeterminantNegative = false;
	/** Drawn by game views. */
	bool bDrawInGame;
	/** Drawn by editor views. */
	bool bDrawInEditor;
	bool bCastShadow;
	bool bCastDynamicShadow;
	bool bRenderInMainPass;
	bool bRenderInDepthPass;
	bool bReceivesDecals;
	bool bVisibleInRayTracing;
};
