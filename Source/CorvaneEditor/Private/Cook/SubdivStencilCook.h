#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "SubdivCage.h"
#include "SubdivInfo.h"

/**
 * The refinement level and the stencil tables' maxLevel are 4-bit fields of OpenSubdiv's options:
 * a level above 15 does not fit the refiner.
 */
constexpr int32 MaxRefinementLevel = 15;

/**
 * One cooked subdivision level: the fields of FSubdivLevel without bounds or bulk storage. Level L
 * of the cook's array; its stencils address the vertices of level L - 1 (level 0: the cage itself).
 */
struct SubdivCookedLevel
{
	/** Per level vertex: number of weights of its stencil. */
	TArray<int32> StencilCounts;

	/** Per level vertex: first entry of its stencil in StencilIndices / StencilWeights; running sum of the counts. */
	TArray<int32> StencilOffsets;

	/** Source vertex of each stencil entry, local to the level below. */
	TArray<int32> StencilIndices;

	/** Weight of each stencil entry. */
	TArray<float> StencilWeights;

	/** Number of vertices (points) of the level. */
	int32 NumOutVerts = 0;

	/** Welded triangles, three indices into the level's vertices each, in face order. */
	TArray<int32> RenderIndices;

	/** Number of triangles of the level. */
	int32 NumRenderTriangles = 0;

	/** The level's vertex positions for the bind-pose cage. */
	TArray<FVector3f> RefLimitPositions;

	/** UV of each unwelded render vertex. */
	TArray<FVector2f> RenderUVs;

	/** Level vertex of each unwelded render vertex. */
	TArray<int32> RenderVertToPoint;

	/** Unwelded triangles, three render vertices each, grouped by section. */
	TArray<int32> RenderIndicesUnwelded;

	/** Number of unwelded render vertices. */
	int32 NumRenderVertsUnwelded = 0;

	/** Runs of RenderIndicesUnwelded sharing one material, without gaps from index 0. */
	TArray<FSubdivSection> Sections;
};

/** The cage is cooked with UVs exactly when it has UV values and one UV index per face corner. */
bool HasCookableUVs(const FSubdivCage& Cage);

/** Material of cage face Face: its FaceMaterialIndices entry, 0 past the end of that array. */
int32 GetCageFaceMaterial(const FSubdivCage& Cage, int32 Face);

/**
 * Whether levels 0..MaxLevel can be asked of the refiner at all: false with the reason BuildAllLevels
 * gives for a negative level or one above MaxRefinementLevel. Lets a cook refuse before reading its source.
 */
bool IsCookableLevel(int32 MaxLevel, FString& OutError);

/**
 * Cooks every level from 0 (the cage) to MaxLevel (0..MaxRefinementLevel) with Catmull-Clark
 * uniform refinement. A cage with bad counts or indices, a level whose arrays would not fit int32,
 * or a cook needing more memory than the process can have (EstimateCookMemory against
 * GetSubdivAvailableProcessMemory) is refused before OpenSubdiv sees it, and an allocation of OpenSubdiv's that
 * fails anyway refuses the cook as well. On success OutLevels holds MaxLevel + 1 levels and
 * OutError is empty; on failure OutError holds one line and OutLevels is left as it was.
 * Synchronous on the caller's thread; the caller owns the levels. Runs as a slow task with one
 * progress frame per refined level ("Cooking level L of MaxLevel..."), shown once the cook has run
 * longer than a second.
 */
CORVANEEDITOR_TESTING_API bool BuildAllLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels, FString& OutError);
