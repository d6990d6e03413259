#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "SubdivCage.h"

/**
 * Refuses render positions that no cage vertex can be matched with, as a damaged or hostile asset
 * holds them: a coordinate that is not finite or lies beyond SubdivMaxMatchableCoordinate. OutError
 * names MeshName and the first such vertex. Run by every cook on the positions it read from a mesh,
 * before fitting and matching.
 */
CORVANEEDITOR_TESTING_API bool ValidateRenderPositions(const FString& MeshName, const TArray<FVector3f>& RenderPositions, FString& OutError);

/**
 * For every cage vertex, the render vertex at the same position (within 0.001 units); the
 * nearest wins, and among equally near ones the first visited (cells dz, dy, dx from -1 to +1,
 * render vertices from the highest index down). Cage positions must be in the render data's
 * space. OutCtrlPointToRenderVertex gets one entry per cage vertex, or stays empty on failure:
 * no positions on either side, or a cage vertex without a render vertex in range.
 */
CORVANEEDITOR_TESTING_API bool MapCageToRenderVertices(const TArray<FVector3f>& CagePositions, const TArray<FVector3f>& RenderPositions,
	TArray<int32>& OutCtrlPointToRenderVertex, FString& OutError);

/** As above; OutNumMatched counts the cage vertices that found a render vertex, whether or not every one did. */
CORVANEEDITOR_TESTING_API bool MapCageToRenderVertices(const TArray<FVector3f>& CagePositions, const TArray<FVector3f>& RenderPositions,
	TArray<int32>& OutCtrlPointToRenderVertex, int32& OutNumMatched, FString& OutError);

/**
 * Gives each cage face the one material slot that the render triangles around all of its
 * corners agree on; a face with no such slot, or several, keeps its material. TriMaterials holds
 * one slot per index triple of RenderIndices. CagePositions stands in for Cage.Positions (a
 * fitted copy, one per cage vertex); only Cage.FaceMaterialIndices changes, and nothing changes
 * on failure. OutNumCorrected counts the faces whose slot changed.
 */
CORVANEEDITOR_TESTING_API bool AssignCageMaterialsFromRender(const TArray<uint32>& RenderIndices, const TArray<int32>& TriMaterials,
	const TArray<FVector3f>& RenderPositions, const TArray<FVector3f>& CagePositions, FSubdivCage& Cage, int32& OutNumCorrected,
	FString& OutError);

/**
 * Checks that Cage's corner arrays describe its faces: FaceVertexIndices (and FaceVertexUVIndices
 * when present) hold one entry per corner that VertsPerFace counts, and no face size is negative.
 * The matching passes refuse a cage that fails, rather than read past its arrays.
 */
bool ValidateCageCorners(const FSubdivCage& Cage, FString& OutError);
