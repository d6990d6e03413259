#pragma once

#include "CoreMinimal.h"
#include "GeometryCacheVertexFactory.h"
#include "Materials/MaterialRelevance.h"
#include "PrimitiveSceneProxy.h"
#include "RayTracingGeometry.h"
#include "RenderResource.h"
#include "SubdivBufferPool.h"
#include "SubdivInfo.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

class FDynamicPrimitiveUniformBuffer;
class FMaterialRenderProxy;
struct FMeshBatch;
class FRDGBuilder;
class FSkeletalMeshSceneProxy;
struct FSubdivRenderBuffers;
class UMaterialInterface;
class USubdivComponent;

/**
 * The render-side twin of one USubdivComponent: owns the GPU buffers of one asset at one level, takes
 * them from or parks them in the buffer pool, is updated once per render-thread frame through the view
 * extension and hands the renderer one mesh batch per material section. Made on the game thread (or a
 * render-state worker) by USubdivComponent::CreateSceneProxy; everything else runs on the render thread.
 */
class CORVANE_API FSubdivRenderProxy : public FPrimitiveSceneProxy
{
public:
	/** Copies what the render thread reads from Component and registers with the view extension. */
	explicit FSubdivRenderProxy(const USubdivComponent* Component);
	/** Unregisters (when DestroyRenderThreadResources did not) and releases whatever is still held. Render thread. */
	virtual ~FSubdivRenderProxy() override;

	//~ Begin FPrimitiveSceneProxy Interface
	virtual SIZE_T GetTypeHash() const override;
	virtual uint32 GetMemoryFootprint() const override;
	virtual void GetDynamicMeshElements(const TArray<const FSceneView*>& Views, const FSceneViewFamily& ViewFamily, uint32 VisibilityMap,
		FMeshElementCollector& Collector) const override;
	virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView* View) const override;
	virtual void GetDynamicRayTracingInstances(FRayTracingInstanceCollector& Collector) override;
	virtual bool IsRayTracingRelevant() const override { return true; }
	virtual bool IsRayTracingStaticRelevant() const override { return false; }
	virtual bool HasRayTracingRepresentation() const override { return true; }
	virtual void CreateRenderThreadResources(FRHICommandListBase& RHICmdList) override;
	virtual void DestroyRenderThreadResources() override;
	//~ End FPrimitiveSceneProxy Interface

	/**
	 * Adds this frame's passes: gathers a skinned source's cage and evaluates a pushed cage into the
	 * other render-position buffer, keeps the previous-position buffer meaningful for motion, and builds
	 * or refits the ray-tracing geometry. At most once per render-thread frame; nothing while the
	 * buffers are uninitialised. Render thread, under the view extension's lock.
	 */
	void AddSubdivisionPass_RenderThread(FRDGBuilder& GraphBuilder);

	/** The source's scene proxy that this frame's gather reads; null for none. Render thread. */
	void SetSourceProxy_RenderThread(const FSkeletalMeshSceneProxy* InSourceProxy);

	/**
	 * Hands the proxy a cage to evaluate at the next update; a pending cage never evaluated is dropped.
	 * SampleTime is the cage's sample index plus blend weight. Render thread.
	 */
	void PushAlembicFrame(TSharedPtr<const TArray<FVector3f>> Cage, double SampleTime);

	/** The buffers this proxy draws; owned by it. Render thread. */
	const FSubdivRenderBuffers& GetBuffers() const { return *Buffers; }
	/** Which render-position buffer holds the current frame. Render thread. */
	int32 GetPositionIndex() const { return PositionIndex; }
	const FSubdivBufferPoolKey& GetPoolKey() const { return PoolKey; }
	/** The bottom-level geometry; the engine may evict it. Render thread. */
	FRayTracingGeometry& GetRayTracingGeometry() { return RayTracingGeometry; }
	int32 GetLevel() const { return Level; }

private:
	/**
	 * Gathers this frame's cage from the skin cache of Source, the source's proxy handed for this view
	 * family (null: nothing to gather), into the other render-position buffer. Returns false when the update
	 * must stop (the source is there but cannot be gathered from); bOutDispatched tells whether a gather was added.
	 */
	bool AddSkinCacheGather(FRDGBuilder& GraphBuilder, const FSkeletalMeshSceneProxy* Source, bool& bOutDispatched);
	/** Adds a pass that copies the current render positions over the previous ones: zero motion this frame. */
	void AddResetPositionHistoryPass(FRDGBuilder& GraphBuilder, const TCHAR* PassName);
	/** Builds or refits the bottom-level geometry over the current positions, initialising it first when needed. */
	void AddRayTracingBuild(FRDGBuilder& GraphBuilder);
	/** Makes the geometry's initializer from the copied sections and creates it without a build. */
	void InitRayTracingGeometry(FRHICommandListBase& RHICmdList);
	/**
	 * Fills Mesh with one run of triangles of this frame: index range, vertex factory, this frame's user
	 * data (current and previous positions) and primitive constants. The caller sets material and flags.
	 */
	void FillSectionBatch(FMeshBatch& Mesh, int32 FirstIndex, int32 NumTriangles, FGeometryCacheVertexFactoryUserData& UserData,
		FDynamicPrimitiveUniformBuffer& PrimitiveBuffer) const;
	/** Points the wrappers and the vertex factory at Buffers. Render thread. */
	void BindVertexData(FRHICommandListBase& RHICmdList);
	/** Leaves the view extension's list, if the module still has one; idempotent. Render thread. */
	void UnregisterFromViewExtension();
	/** Releases the wrappers and the vertex factory, then parks or releases Buffers. Render thread. */
	void ReleaseRenderResources();
	/** Adds one batch (and its overlay copy) of a run of triangles to view ViewIndex. */
	void AddSectionBatch(int32 ViewIndex, int32 FirstIndex, int32 NumTriangles, int32 MaterialIndex, const FMaterialRenderProxy* WireframeProxy,
		FMeshElementCollector& Collector) const;

	/** The drawn asset; the component keeps it alive. The render thread reads only what was copied below. */
	USubdivInfo* SubdivInfo = nullptr;
	/** GPU buffers of SubdivInfo at Level; never null. */
	TUniquePtr<FSubdivRenderBuffers> Buffers;
	/** Identity of Buffers for the pool. */
	FSubdivBufferPoolKey PoolKey;
	/** Displayed level, an index of the asset's levels when it has any. */
	int32 Level = 0;
	/** The asset's level count, NumOutVerts of Level and sections of Level when the proxy was made: a re-cook on the game thread rewrites the asset's own. */
	int32 NumLevels = 0;
	int32 LevelNumOutVerts = 0;
	TArray<FSubdivSection> Sections;
	/**
	 * The source skinned mesh component's scene proxy, handed over by the game thread before each view
	 * family renders; null without a drawn source. Not owned: the next update takes it and clears it.
	 */
	const FSkeletalMeshSceneProxy* SourceProxy = nullptr;
	/**
	 * When the proxy was made, the asset's gather map was cooked against a loaded mesh other than the one the
	 * source draws: the map does not index the source's vertices, so nothing is gathered.
	 */
	bool bSourceDrawsOtherMesh = false;
	/** The asset's NumRenderVertices: the fewest LOD 0 vertices the gather may read. */
	int32 NumRenderVertices = 0;
	/** Copy current positions into the previous ones after the next skin-cache gather. */
	bool bResetHistoryOnGather = true;
	/** Render-thread frame number of the last per-frame update. */
	uint64 LastUpdateFrame = ~uint64(0);
	/** Which render-position buffer holds the current frame. */
	int32 PositionIndex = 0;
	/** A cage pushed but not yet evaluated. */
	TSharedPtr<const TArray<FVector3f>> PendingCage;
	/** Sample time of PendingCage. */
	double PendingSampleTime = -1.0;
	/** Sample time of the last evaluated cage; negative when none was. */
	double LastEvaluatedSampleTime = -1.0;
	/** The previous update evaluated a pushed cage. */
	bool bAlembicMotion = false;
	/** The asset is Alembic-sourced. */
	bool bIsAlembicSource = false;
	/** An Alembic frame has reached this proxy. */
	bool bHasStreamedFrame = false;
	/** Still in the view extension's list. */
	bool bRegisteredWithViewExtension = false;

	FGeometryCacheVertexVertexFactory VertexFactory;
	FMaterialRelevance MaterialRelevance;
	/** Wrappers of the two render-position buffers. */
	FVertexBufferWithSRV PositionVertexBuffers[2];
	FVertexBufferWithSRV TangentXVertexBuffer;
	FVertexBufferWithSRV TangentZVertexBuffer;
	FVertexBufferWithSRV UVVertexBuffer;
	/** Material of each asset slot, in slot order; the component keeps them alive. */
	TArray<UMaterialInterface*> Materials;
	/** Drawn over every section when set. */
	UMaterialInterface* OverlayMaterial = nullptr;

	FRayTracingGeometry RayTracingGeometry;
	/** RayTracingGeometry has been initialised as a render resource. */
	bool bRayTracingGeometryReady = false;
	/** Refit allowed: r.Corvane.RayTracingRefit when the geometry was last initialised. */
	bool bRayTracingRefit = false;
	/** The next build must be a full one. */
	bool bRayTracingFirstBuild = true;
};
