/*
 * Evaluates subdivided point positions on the CPU by applying each level's stencils to the points
 * of the level below, starting from the cage. EvalLevelPoints validates every level with
 * HasEvaluableStencils before handing raw pointers to EvalStencils, which reads them without
 * checks, so that validation is its precondition.
 */
#include "SubdivCpuEvaluator.h"

#include "SubdivInfo.h"

namespace
{
	/** Whether Level's stencil tables are resident, agree with its counts and address only BelowCount points. */
	bool HasEvaluableStencils(const FSubdivLevel& Level, int32 BelowCount)
	{
		if (Level.NumOutVerts < 0 || Level.StencilCounts.Num() != Level.NumOutVerts || Level.StencilOffsets.Num() != Level.NumOutVerts
			|| Level.StencilIndices.Num() != Level.StencilWeights.Num())
		{
			return false;
		}
		for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
		{
			// Offsets and counts are summed in 64 bits, so an offset near the top of int32 plus
			// its count cannot wrap past the check.
			const int64 First = Level.StencilOffsets[Point];
			const int64 Last = First + Level.StencilCounts[Point];
			if (First < 0 || Level.StencilCounts[Point] < 0 || Last > Level.StencilIndices.Num())
			{
				return false;
			}
		}
		for (const int32 Index : Level.StencilIndices)
		{
			if (Index < 0 || Index >= BelowCount)
			{
				return false;
			}
		}
		return true;
	}
}

bool FSubdivCpuEvaluator::EvalStencils(const FVector3f* Source, FVector3f* Destination, const int32* Sizes, const int32* Offsets,
	const int32* Indices, const float* Weights, int32 Start, int32 End)
{
	if (Start < 0 || End < Start)
	{
		return false;
	}
	for (int32 Point = Start; Point < End; ++Point)
	{
		float X = 0.0f;
		float Y = 0.0f;
		float Z = 0.0f;
		// Each point is the weighted sum of its stencil's source points: weights 0.5 and 0.5 on
		// two points give their midpoint.
		for (int32 Entry = Offsets[Point], Last = Offsets[Point] + Sizes[Point]; Entry < Last; ++Entry)
		{
			const FVector3f& Below = Source[Indices[Entry]];
			const float Weight = Weights[Entry];
			X += Weight * Below.X;
			Y += Weight * Below.Y;
			Z += Weight * Below.Z;
		}
		Destination[Point] = FVector3f(X, Y, Z);
	}
	return true;
}

bool FSubdivCpuEvaluator::EvalLevelPoints(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage, TArray<FVector3f>& OutPoints)
{
	if (!Info.Levels.IsValidIndex(Level) || Cage.Num() != Info.NumCageVertices)
	{
		return false;
	}
	TArray<FVector3f> Below = Cage;
	TArray<FVector3f> Points;
	// Level 0 runs alone only when level 0 is asked for; level 2 runs levels 1 and 2, each reading
	// the previous result.
	for (int32 StencilLevel = Level > 0 ? 1 : 0; StencilLevel <= Level; ++StencilLevel)
	{
		const FSubdivLevel& Stencils = Info.Levels[StencilLevel];
		if (!HasEvaluableStencils(Stencils, Below.Num()))
		{
			return false;
		}
		Points.SetNumUninitialized(Stencils.NumOutVerts);
		EvalStencils(Below.GetData(), Points.GetData(), Stencils.StencilCounts.GetData(), Stencils.StencilOffsets.GetData(),
			Stencils.StencilIndices.GetData(), Stencils.StencilWeights.GetData(), 0, Stencils.NumOutVerts);
		// The swap turns this level's output into the next level's input without a copy.
		Swap(Below, Points);
	}
	OutPoints = MoveTemp(Below);
	return true;
}
