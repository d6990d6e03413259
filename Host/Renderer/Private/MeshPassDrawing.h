#pragma once

#include "CoreMinimal.h"
#include "MeshBatch.h"

class FRHICommandListImmediate;
class FSceneView;
class FSceneViewFamily;

/**
 * Draws every mesh collected for each view (ViewMeshes, one array per view) into the family's render
 * target, cleared first, with a depth buffer of its own: each element's index range over its vertex
 * factory's position and normal streams, culled by the batch, lit by the material's base colour. A
 * batch that cannot be drawn is skipped with a warning. FamilyIndex labels what tests read. Render thread.
 */
void DrawViewFamilyMeshes(FRHICommandListImmediate& RHICmdList, int32 FamilyIndex, const FSceneViewFamily& ViewFamily, const TArray<const FSceneView*>& Views,
	const TArray<TArray<FMeshBatchAndRelevance>>& ViewMeshes);
