#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Evaluates the top level of a cooked asset on the GPU from its bind-pose cage, outside any frame,
 * with buffers of its own that live for one call and a blocking read-back: for inspection and for
 * comparing the GPU with the cook's CPU reference. Game thread; each call flushes rendering commands.
 */
class CORVANE_API FSubdivGpuEval
{
public:
	/**
	 * OutPositions = the MaxLevel points of Info, in point order; levels 1 to MaxLevel are made resident
	 * first. False, OutPositions untouched, for a null asset, a stale stencil format, MaxLevel 0 or out
	 * of range, an empty cage or top level, a level with unusable stencils, or a failed read-back (logged).
	 */
	static bool EvalPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions);

	/**
	 * OutNormals = the area-weighted unit normals of the MaxLevel points over the level's welded
	 * triangles, flipped as r.Corvane.FlipNormals says. False, OutNormals untouched, whenever
	 * EvalPositions is, for a level without consistent triangles, or for a failed read-back (logged).
	 */
	static bool EvalNormals(USubdivInfo* Info, TArray<FVector3f>& OutNormals);
};
