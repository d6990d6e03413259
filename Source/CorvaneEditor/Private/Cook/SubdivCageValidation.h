#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

struct FSubdivCage;

/**
 * Sizes of one refined level of a cage, computed in 64 bits before anything is refined, so that a
 * level whose arrays int32 cannot address is refused instead of overflowing inside OpenSubdiv.
 * Exact counts are what the cook produces; bounds are never below what it produces.
 */
struct FSubdivLevelSizes
{
	/** Exact: vertices (points) of the level. */
	int64 NumVertices = 0;

	/** Exact: faces of the level. */
	int64 NumFaces = 0;

	/** Exact: face corners of the level. */
	int64 NumFaceCorners = 0;

	/** Exact: entries of RenderIndices (and RenderIndicesUnwelded): fans at level 0, 6 per quad above. */
	int64 NumRenderIndices = 0;

	/** Bound: face-varying values (render vertices) of the level; 0 without UVs. */
	int64 MaxFVarValues = 0;

	/** Bound: vertex stencil entries of all levels 1..this one together, in the one table that holds them. */
	int64 MaxStencilEntriesUpToLevel = 0;

	/** Bound: entries of this level's UV stencil table, expressed over the cage's UV values; 0 without UVs. */
	int64 MaxFVarStencilEntries = 0;

	/**
	 * Bound: vertex stencil entries of this level alone, each source counted once per stencil as
	 * OpenSubdiv merges repeated sources; 0 at level 0. What the cook's memory is estimated from.
	 */
	int64 MaxMergedStencilEntries = 0;
};

/**
 * Refuses a cage OpenSubdiv must not see: no positions or faces, a face of fewer than 3 corners,
 * corner lists that do not match the face sizes, a vertex or (when the cage has UVs) UV index out
 * of range, a negative material index. Returns false with one line in OutError.
 */
bool ValidateCage(const FSubdivCage& Cage, FString& OutError);

/**
 * The distinct undirected edges of a cage that passed ValidateCage, as the refiner will find them:
 * sorted keys (lower vertex << 32 | higher vertex). Collected once per cook for both checks below.
 */
void CollectCageEdges(const FSubdivCage& Cage, TArray<uint64>& OutEdges);

/**
 * Refuses a cage the refiner cannot hold at any level: a vertex with more edges or face corners
 * than OpenSubdiv's valence limit. Only levels above 0 need it. CageEdges from CollectCageEdges.
 */
bool ValidateRefinerLimits(const FSubdivCage& Cage, const TArray<uint64>& CageEdges, FString& OutError);

/**
 * Sizes of levels 0..MaxLevel of a cage that passed ValidateCage. Counts past the first level that
 * exceeds int32 are saturated, never wrapped.
 */
CORVANEEDITOR_TESTING_API void EstimateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, TArray<FSubdivLevelSizes>& OutSizes);

/** EstimateLevelSizes with the cage's edges from CollectCageEdges, which only levels above 0 read. */
void EstimateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, const TArray<uint64>& CageEdges, TArray<FSubdivLevelSizes>& OutSizes);

/**
 * Refuses MaxLevel when some count of a level up to it exceeds int32, naming the level and the
 * count: exact counts of every level first, then the bounds ("needs up to"). CageEdges from
 * CollectCageEdges; only levels above 0 read them.
 */
bool ValidateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, const TArray<uint64>& CageEdges, FString& OutError);
