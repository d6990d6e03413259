#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Cook/SubdivStencilCook.h"

#include <opensubdiv/version.h>

namespace OpenSubdiv
{
	namespace OPENSUBDIV_VERSION
	{
		namespace Far
		{
			class TopologyLevel;
			class TopologyRefiner;
		}
	}
}

/**
 * Fills level 0: identity stencils over the cage, cage positions, fan triangles, and one render
 * vertex per distinct (cage vertex, UV value) pair of the corners. Expects a validated cage.
 */
bool BuildLevelZero(const FSubdivCage& Cage, SubdivCookedLevel& OutLevel, FString& OutError);

/**
 * Fills the render fields of level Level >= 1 (triangles, render vertices, UVs, sections) from a
 * refiner refined uniformly to at least Level with the cage's face-varying channel.
 */
bool BuildLevelRenderData(const FSubdivCage& Cage, const OpenSubdiv::Far::TopologyRefiner& Refiner, int32 Level,
	SubdivCookedLevel& OutLevel, FString& OutError);

/**
 * Appends (c0, ck, ck+1) for k = 1..n-2 over CornerValues[FirstCorner, FirstCorner + CornerCount)
 * to OutIndices and counts each triangle in InOutTriangleCount; fewer than 3 corners append nothing.
 */
CORVANEEDITOR_TESTING_API void TriangulatePolygonFan(const TArray<int32>& CornerValues, int32 FirstCorner, int32 CornerCount,
	TArray<int32>& OutIndices, int32& InOutTriangleCount);

/**
 * Level 0: fan-triangulates the cage faces over UnweldedCorners (one render vertex per face
 * corner) into RenderIndicesUnwelded, one section per material in order of first appearance.
 */
void BuildLevelZeroUnweldedSections(const FSubdivCage& Cage, const TArray<int32>& UnweldedCorners, SubdivCookedLevel& OutLevel);

/**
 * Levels >= 1: splits the quads of Level into RenderIndicesUnwelded, one section per material of
 * FaceMaterials (one per face) in order of first appearance. The corners are the faces'
 * face-varying values when bCornersAreFVarValues, else their vertices.
 */
void BuildUnweldedSections(const OpenSubdiv::Far::TopologyLevel& Level, const TArray<int32>& FaceMaterials,
	bool bCornersAreFVarValues, SubdivCookedLevel& OutLevel);
