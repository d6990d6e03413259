#pragma once

#include "CoreMinimal.h"
#include "PrimitiveComponentId.h"
#include "RHIDefinitions.h"

/** One mesh batch element the renderer drew, as tests read it. */
struct FRendererDrawnBatch
{
	/** The view family, counted from the last Reset. */
	int32 FamilyIndex = -1;
	int32 ViewIndex = -1;
	FPrimitiveComponentId PrimitiveComponentId;
	uint32 NumPrimitives = 0;
	bool bWireframe = false;
	ERasterizerCullMode CullMode = CM_None;
	FLinearColor BaseColor;
	/** The position stream the draw read, whole, when stream read-back is on. */
	TArray<FVector3f> Positions;
	/** Its previous-position (motion-blur) stream, whole, when stream read-back is on and it has one. */
	TArray<FVector3f> PreviousPositions;
};

/** A primitive a view drew: it was relevant and its meshes were asked for. */
struct FRendererVisiblePrimitive
{
	int32 FamilyIndex = -1;
	int32 ViewIndex = -1;
	FPrimitiveComponentId PrimitiveComponentId;
};

/** What the renderer drew, for tests. Read on the game thread after FlushRenderingCommands. */
class RENDERER_API FRendererTestControl
{
public:
	/**
	 * Forgets what was drawn, counts from zero again and turns stream read-back off. Draws and visible
	 * primitives are recorded from the first Reset on.
	 */
	static void Reset();
	/** Reads back the position and previous-position streams of every draw (slow; off by default). */
	static void SetReadBackVertexStreams(bool bReadBack);
	static TArray<FRendererDrawnBatch> GetDrawnBatches();
	static TArray<FRendererVisiblePrimitive> GetVisiblePrimitives();
	static int32 GetNumFamiliesRendered();
	/** Render-thread frames the renderer began. */
	static int32 GetNumFramesBegun();
};
