#pragma once

#include "CoreMinimal.h"
#include "MeshBatch.h"
#include "SceneView.h"
#include "Templates/UniquePtr.h"

class FMeshElementCollector;
class FRHICommandListImmediate;

/**
 * One view family's render: a copy of the family and its views made on the game thread, rendered and
 * deleted on the render thread.
 */
class FSceneRenderer
{
public:
	/** Copies InViewFamily and its views. bInBeginsFrame: the family is the first of its frame. Game thread. */
	FSceneRenderer(const FSceneViewFamily& InViewFamily, bool bInBeginsFrame);

	/**
	 * The view extensions' PreInitViews_RenderThread, the frame's ray-tracing builds (first family of a
	 * frame), the visible primitives' dynamic meshes per view, then the draws. Render thread.
	 */
	void Render(FRHICommandListImmediate& RHICmdList);

private:
	/** Each visible primitive's meshes for every view that draws it, into OutViewMeshes (one array per view). */
	void GatherDynamicMeshElements(int32 FamilyIndex, FMeshElementCollector& Collector, TArray<TArray<FMeshBatchAndRelevance>>& OutViewMeshes) const;

	FSceneViewFamily ViewFamily;
	/** The family's views, pointing at ViewFamily. */
	TArray<TUniquePtr<FSceneView>> Views;
	TArray<const FSceneView*> ViewPointers;
	bool bBeginsFrame;
};
