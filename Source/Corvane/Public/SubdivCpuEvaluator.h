#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Stencil evaluation on the CPU, the twin of the EvalStencil compute kernel: each destination point is
 * the weighted sum of the source points its stencil names. Owns nothing; every buffer is the caller's.
 *
 * Rounding: each weight x coordinate product is rounded to float, then added to a sum that starts at
 * zero, in table order, without fused multiply-add (built with -ffp-contract=off), the order the kernel
 * sums in, so CPU and GPU results can be held to each other closely.
 */
class CORVANE_API FSubdivCpuEvaluator
{
public:
	/**
	 * Evaluates the stencils [Start, End) of a compressed-row table:
	 *   Destination[i] = sum over k in [Offsets[i], Offsets[i] + Sizes[i]) of Weights[k] x Source[Indices[k]].
	 * Source: every point an index names. Destination: at least End points, not overlapping Source.
	 * Sizes, Offsets: at least End entries. Indices, Weights: every entry the stencils reach.
	 * Returns false, writing nothing, when the range is negative or reversed. Any thread.
	 */
	static bool EvalStencils(const FVector3f* Source, FVector3f* Destination, const int32* Sizes, const int32* Offsets,
		const int32* Indices, const float* Weights, int32 Start, int32 End);

	/**
	 * The points of Level of Info evaluated from Cage as the GPU path does: each level's stencils over the
	 * points of the level below, from the cage up (level 0's identity stencils only for Level 0).
	 * Cage: Info.NumCageVertices points. OutPoints: NumOutVerts of Level, replaced. False, with
	 * OutPoints untouched, when the level is absent, its tables are not resident or do not match their
	 * counts, or a stencil names a point outside the level below.
	 */
	static bool EvalLevelPoints(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage, TArray<FVector3f>& OutPoints);
};
