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
 * What building one refined level hands to the next: the material of every face of the level built
 * last, and scratch arrays reused from level to level so that a level allocates only its own
 * arrays. One scratch serves levels built in ascending order; any other order still gives the same
 * levels, only slower.
 */
struct FSubdivLevelRenderScratch
{
	/** Level whose faces FaceMaterials describes; 0 with an empty FaceMaterials before any level is built. */
	int32 MaterialsLevel = 0;

	/** Material of each face of MaterialsLevel. */
	TArray<int32> FaceMaterials;

	/** The next level's face materials while they are propagated. */
	TArray<int32> ChildFaceMaterials;

	/** Section of each face: the rank of its material in order of first appearance. */
	TArray<int32> FaceSections;

	/** Material of each section. */
	TArray<int32> SectionMaterials;

	/** Next entry of RenderIndicesUnwelded each section writes, plus the end of the last section. */
	TArray<int32> SectionCursors;
};

/**
 * Fills the render fields of level Level >= 1 (triangles, render vertices, UVs, sections) from a
 * refiner refined uniformly to at least Level with the cage's face-varying channel. With UVs,
 * ParentUVValues are the face-varying values of level Level - 1 (the cage's UVValues for level 1),
 * as many as the refiner has there; without UVs it is not read. InOutScratch carries the face
 * materials from the level built before.
 */
CORVANEEDITOR_TESTING_API bool BuildLevelRenderData(const FSubdivCage& Cage, const OpenSubdiv::Far::TopologyRefiner& Refiner, int32 Level,
	const TArray<FVector2f>& ParentUVValues, FSubdivLevelRenderScratch& InOutScratch, SubdivCookedLevel& OutLevel, FString& OutError);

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
