#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Cook/SubdivStencilCook.h"

class FMeshDescription;

/**
 * One normal per level point: the normalised, area-weighted sum of the level's triangle normals,
 * each taken against the corner order the mesh description gives its polygons, (0, 0, 1) where the
 * sum vanishes.
 */
CORVANEEDITOR_TESTING_API TArray<FVector3f> ComputeLevelPointNormals(const SubdivCookedLevel& Level, bool bFlipNormals);

/**
 * Fills OutDescription (static mesh attributes, one UV channel) with Level's bind-pose surface: a
 * vertex per unwelded render vertex, a polygon group per slot name, a triangle per unwelded index
 * triple in its section's group. bFlipNormals true keeps the cooked corner order, false swaps the
 * second and third corner. False with OutError for an empty level, no slot names or an index out of
 * range; the description may then be partly filled. A level without UVs builds with a warning.
 */
CORVANEEDITOR_TESTING_API bool BuildMeshDescriptionFromLevel(const SubdivCookedLevel& Level, const TArray<FName>& SlotNames, bool bFlipNormals,
	FMeshDescription& OutDescription, FString& OutError);
