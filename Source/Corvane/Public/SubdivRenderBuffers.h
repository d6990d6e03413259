#pragma once

#include "CoreMinimal.h"
#include "DynamicMeshBuilder.h"
#include "RHIResources.h"

class FRDGBuilder;
class FRHICommandListImmediate;
class USubdivInfo;

/** One level's stencil tables on the GPU. Entries of levels that are not evaluated stay empty. */
struct CORVANE_API FSubdivLevelStencilBuffers
{
	FBufferRHIRef CountsBuffer;
	FShaderResourceViewRHIRef CountsSRV;
	FBufferRHIRef OffsetsBuffer;
	FShaderResourceViewRHIRef OffsetsSRV;
	FBufferRHIRef IndicesBuffer;
	FShaderResourceViewRHIRef IndicesSRV;
	FBufferRHIRef WeightsBuffer;
	FShaderResourceViewRHIRef WeightsSRV;

	/** Points of this level: the elements its stencil pass writes. */
	int32 NumOutVerts = 0;
};

/**
 * Every GPU resource one component needs to draw one cooked level of a USubdivInfo: uploaded
 * stencils, cage positions, intermediate levels, welded positions and normals, the unwelded render
 * vertices (two position buffers for motion, packed tangents, UVs, normals) and the index buffer.
 * Owned through a TUniquePtr by a render proxy or parked in the buffer pool; created, evaluated and
 * released on the render thread. Outside an evaluation every resource rests in its creation state.
 */
struct CORVANE_API FSubdivRenderBuffers
{
	FBufferRHIRef WeldedPosBuffer;
	FShaderResourceViewRHIRef WeldedPosSRV;
	FUnorderedAccessViewRHIRef WeldedPosUAV;

	FBufferRHIRef WeldedNormAccumBuffer;
	FUnorderedAccessViewRHIRef WeldedNormAccumUAV;

	FBufferRHIRef WeldedNormalBuffer;
	FShaderResourceViewRHIRef WeldedNormalSRV;
	FUnorderedAccessViewRHIRef WeldedNormalUAV;

	/** The current frame's and the previous frame's render positions; the caller picks the current one. */
	FBufferRHIRef RenderPosBuffers[2];
	FShaderResourceViewRHIRef RenderPosSRVs[2];
	FUnorderedAccessViewRHIRef RenderPosUAVs[2];

	FBufferRHIRef TangentXBuffer;
	FShaderResourceViewRHIRef TangentXSRV;
	FUnorderedAccessViewRHIRef TangentXUAV;

	FBufferRHIRef TangentZBuffer;
	FShaderResourceViewRHIRef TangentZSRV;
	FUnorderedAccessViewRHIRef TangentZUAV;

	FBufferRHIRef RenderUVBuffer;
	FShaderResourceViewRHIRef RenderUVSRV;

	FBufferRHIRef RenderNormalBuffer;
	FShaderResourceViewRHIRef RenderNormalSRV;
	FUnorderedAccessViewRHIRef RenderNormalUAV;

	FBufferRHIRef TangentAccumUBuffer;
	FUnorderedAccessViewRHIRef TangentAccumUUAV;

	FBufferRHIRef TangentAccumVBuffer;
	FUnorderedAccessViewRHIRef TangentAccumVUAV;

	FBufferRHIRef RenderVertToPointBuffer;
	FShaderResourceViewRHIRef RenderVertToPointSRV;

	FBufferRHIRef RenderTriIdxBuffer;
	FShaderResourceViewRHIRef RenderTriIdxSRV;

	/** The unwelded triangles the proxy draws with. */
	FDynamicMeshIndexBuffer32 IndexBuffer;

	/** Empty when the asset has no cage-to-render map. */
	FBufferRHIRef CtrlToRenderBuffer;
	FShaderResourceViewRHIRef CtrlToRenderSRV;

	/** The cage the evaluation starts from; created holding the bind pose. */
	FBufferRHIRef CagePosBuffer;
	FShaderResourceViewRHIRef CagePosSRV;
	FUnorderedAccessViewRHIRef CagePosUAV;

	/** Index = level; Level + 1 entries. */
	TArray<FSubdivLevelStencilBuffers> LevelStencils;

	/** Ping-pong positions of the intermediate levels; only when Level >= 2. */
	FBufferRHIRef ScratchPosBuffers[2];
	FShaderResourceViewRHIRef ScratchPosSRVs[2];
	FUnorderedAccessViewRHIRef ScratchPosUAVs[2];

	/** The evaluated level; 0 when not initialised. */
	int32 Level = 0;

	FBufferRHIRef TriIdxBuffer;
	FShaderResourceViewRHIRef TriIdxSRV;

	// Counts of the level last initialised; Release keeps them.
	int32 NumOutVerts = 0;
	int32 NumRenderVerts = 0;
	int32 NumRenderIndices = 0;
	int32 NumCageVerts = 0;
	int32 NumRenderTriangles = 0;

	/** Every resource exists and holds a first evaluation. */
	bool bInitialised = false;
	/** The asset's own flip flag, used while r.Corvane.FlipNormals is negative. */
	bool bFlipNormals = false;
	/** The cage-length error of DispatchFromCage has been logged for this object. */
	bool bWarnedCageMismatch = false;

	/**
	 * Validates Level of Info and creates, uploads and evaluates everything once from the bind-pose
	 * cage; success is bInitialised. A refused asset leaves the object untouched and uninitialised.
	 * Render thread; call on a new or released object.
	 */
	void InitResources(FRHICommandListImmediate& RHICmdList, const USubdivInfo* Info, int32 InLevel);

	/**
	 * Whether InitResources accepts Level of Info, shaders aside: every condition under which the level can be
	 * drawn. A level without triangles is refused, and so is one whose unwelded triangles name a render vertex
	 * it does not have (the index buffer takes them as unsigned indices for the draw), or a gather map whose
	 * length differs from the cage. Reads the asset only; any thread that may read it.
	 */
	static bool IsDrawableLevel(const USubdivInfo* Info, int32 Level);

	/** The same as InitResources: the first evaluation is part of the initialisation. */
	void InitAndDispatch(FRHICommandListImmediate& RHICmdList, const USubdivInfo* Info, int32 InLevel);

	/** Releases every GPU resource; keeps the counts, bFlipNormals and the index buffer's CPU indices. Render thread. */
	void Release();

	/** Render positions Index (0 or 1, not range-checked). */
	FRHIShaderResourceView* GetPositionSRV(int32 Index) const;
	FRHIShaderResourceView* GetTangentXSRV() const;
	FRHIShaderResourceView* GetTangentZSRV() const;

	/**
	 * Adds a pass that gathers the cage from CachedPositionsSRV (three floats per render vertex of the
	 * source mesh, indexed through the cage-to-render map) and evaluates into render positions
	 * CurrentIndex. Adds nothing when uninitialised, without cached positions or without the map.
	 */
	void Dispatch(FRDGBuilder& GraphBuilder, FRHIShaderResourceView* CachedPositionsSRV, int32 CurrentIndex);

	/**
	 * Adds a pass that uploads Cage and evaluates into render positions CurrentIndex. False, with
	 * nothing added, when uninitialised or when Cage does not hold NumCageVerts points (logged once
	 * per object).
	 */
	bool DispatchFromCage(FRDGBuilder& GraphBuilder, const TArray<FVector3f>& Cage, int32 CurrentIndex);

	/** Copies render positions SrcIndex into DstIndex; both must rest in SRVMask. Render thread. */
	void CopyPosition(FRHICommandListImmediate& RHICmdList, int32 SrcIndex, int32 DstIndex);

	/**
	 * The first stage of an evaluation on its own: every level's stencils from the cage in CagePosBuffer,
	 * the last level into the welded positions. Expects initialised buffers at rest and leaves them so.
	 * Render thread.
	 */
	void EvalStencilLevels(FRHICommandListImmediate& RHICmdList);

	// Synchronous inspection: each initialises a temporary object for the asset's MaxLevel on the render
	// thread, reads back what it names and releases it. Game thread; each flushes rendering commands.
	// False, the outputs untouched, for a null asset, a stale stencil format, MaxLevel out of range, a
	// level without render vertices, a failed initialisation or a read-back that returned nothing.

	/** The bind-pose render positions: NumRenderVertsUnwelded entries. */
	static bool DebugReadbackRenderPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions);
	/** Both render-position buffers right after initialisation. */
	static bool DebugReadbackBothPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions0, TArray<FVector3f>& OutPositions1);
	/** The render positions evaluated from Cage; false too (with the cage-length error) when Cage has the wrong length. */
	static bool DebugReadbackFromCage(USubdivInfo* Info, const TArray<FVector3f>& Cage, TArray<FVector3f>& OutPositions);
	/** The bind pose's packed tangents decoded (each byte signed, divided by 127, x first) and its render normals. */
	static bool DebugReadbackRenderTangents(USubdivInfo* Info, TArray<FVector4f>& OutTangentX, TArray<FVector3f>& OutNormals);

private:
	/**
	 * Evaluates every level from the cage in CagePosBuffer, then normals, render vertices and
	 * tangents into render positions CurrentIndex. Expects the cage in SRVCompute, render-position
	 * UAV CurrentIndex and both tangent UAVs in UAVCompute; leaves every resource at rest.
	 */
	void EvalFromCagePos(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex);

	/** Area-weighted welded normals of the evaluated level, flipped as r.Corvane.FlipNormals says. */
	void EvalWeldedNormals(FRHICommandListImmediate& RHICmdList);

	/** Render positions CurrentIndex and render normals from their welded points. */
	void GatherRenderVertices(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex);

	/** Packed UV tangents and normals of the render vertices, left in UAVCompute for the caller to publish. */
	void EvalUvTangents(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex);

	/** Whether every shader the evaluation dispatches exists for the current feature level. */
	static bool AreEvaluationShadersAvailable();

	/** Whether every resource of the level just created exists; the map's only when the asset has one. */
	bool AreResourcesComplete(bool bWithCtrlToRender) const;

	/** Uploads Source as a static table with a typed SRV of Format; replaces what the members held. */
	void CreateTableBuffer(FRHICommandListImmediate& RHICmdList, const TArray<int32>& Source, EPixelFormat Format,
		const TCHAR* DebugName, FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV);
	void CreateTableBuffer(FRHICommandListImmediate& RHICmdList, const TArray<float>& Source, EPixelFormat Format,
		const TCHAR* DebugName, FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV);
};
