#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "PrimitiveUniformShaderParameters.h"
#include "RHIDefinitions.h"
#include "RHIGraphicsDefinitions.h"
#include "UniformBuffer.h"

class FIndexBuffer;
class FMaterialRenderProxy;
class FPrimitiveSceneProxy;
class FVertexFactory;

/** One draw of a mesh batch: an index range and the per-primitive constants it is drawn with. */
struct FMeshBatchElement
{
	/** The primitive's constants for this draw (a dynamic primitive uniform buffer's), or null. */
	const TUniformBuffer<FPrimitiveUniformShaderParameters>* PrimitiveUniformBufferResource = nullptr;
	/** Indices of the draw; null draws vertices in order. Not owned. */
	const FIndexBuffer* IndexBuffer = nullptr;
	/** First index of the draw in IndexBuffer. */
	uint32 FirstIndex = 0;
	/** Primitives (triangles for a triangle list) drawn. */
	uint32 NumPrimitives = 0;
	uint32 NumInstances = 1;
	uint32 BaseVertexIndex = 0;
	/** The lowest and highest vertex index the draw uses. */
	uint32 MinVertexIndex = 0;
	uint32 MaxVertexIndex = 0;
	/** Data the mesh's owner passes along with the element. Not owned. */
	const void* UserData = nullptr;
	/** Data the vertex factory reads for this draw (buffers per frame). Not owned. */
	const void* VertexFactoryUserData = nullptr;
	int32 UserIndex = -1;
};

/**
 * A mesh to draw: elements over one vertex factory with one material, and how to draw them. Made by a
 * proxy in GetDynamicMeshElements from the collector, which keeps it alive for the frame.
 */
struct FMeshBatch
{
	FMeshBatch() { Elements.AddDefaulted(); }

	TArray<FMeshBatchElement> Elements;
	/** The vertex streams; must be initialised. Not owned. */
	const FVertexFactory* VertexFactory = nullptr;
	/** The material; not owned (a per-frame proxy is registered with the collector). */
	const FMaterialRenderProxy* MaterialRenderProxy = nullptr;

	int32 LODIndex = 0;
	/** The segment of the primitive's ray-tracing geometry the mesh matches. */
	int32 SegmentIndex = 0;
	uint16 MeshIdInPrimitive = 0;
	EPrimitiveType Type = PT_TriangleList;
	ESceneDepthPriorityGroup DepthPriorityGroup = SDPG_World;

	/** Draws the back faces instead of the front ones. */
	bool ReverseCulling = false;
	bool bDisableBackfaceCulling = false;
	bool CastShadow = true;
	bool CastRayTracedShadow = true;
	bool bUseForMaterial = true;
	bool bUseForDepthPass = true;
	bool bUseAsOccluder = true;
	/** Drawn as lines. */
	bool bWireframe = false;
	bool bCanApplyViewModeOverrides = false;
	bool bUseWireframeSelectionColoring = false;
	bool bUseSelectionOutline = true;
	bool bSelectable = true;
	bool bDitheredLODTransition = false;
	/** Drawn with an overlay material over the primitive's own batches. */
	bool bOverlayMaterial = false;

	/** Primitives over all elements. */
	int32 GetNumPrimitives() const
	{
		int32 Count = 0;
		for (const FMeshBatchElement& Element : Elements)
		{
			Count += int32(Element.NumPrimitives * Element.NumInstances);
		}
		return Count;
	}

	/**
	 * Why the batch cannot be drawn (no vertex factory or an uninitialised one, no material, no
	 * elements, an element without primitives, an index range past its index buffer, or
	 * MinVertexIndex above MaxVertexIndex), or empty when it can.
	 */
	ENGINE_API FString Validate() const;
};

/** A collected mesh and the proxy it came from. */
struct FMeshBatchAndRelevance
{
	FMeshBatchAndRelevance(const FMeshBatch& InMesh, const FPrimitiveSceneProxy* InPrimitiveSceneProxy)
		: Mesh(&InMesh)
		, PrimitiveSceneProxy(InPrimitiveSceneProxy)
	{
	}

	const FMeshBatch* Mesh;
	const FPrimitiveSceneProxy* PrimitiveSceneProxy;
};
