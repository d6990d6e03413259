/*
 * Evaluates one level's render positions on the CPU from a cage. Each level's stencil table is
 * applied to the points of the level below, starting at the cage, and the unwelded render vertices
 * then take their positions through the level's vertex-to-point map.
 */
#include "CpuEvaluation.h"

#include "SubdivInfo.h"

namespace
{
	/** Points of Stencils' level from the points of the level below. */
	TArray<FVector3f> EvaluateLevel(const FSubdivLevel& Stencils, const TArray<FVector3f>& Below)
	{
		TArray<FVector3f> Points;
		// Left uninitialised because the loop below writes every slot.
		Points.SetNumUninitialized(Stencils.NumOutVerts);
		for (int32 Point = 0; Point < Stencils.NumOutVerts; ++Point)
		{
			// Each point's stencil is a contiguous run of entries: offset 4 with count 3 reads
			// indices and weights 4, 5 and 6.
			const int32 First = Stencils.StencilOffsets[Point];
			const int32 Last = First + Stencils.StencilCounts[Point];
			FVector3f Sum(0.0f, 0.0f, 0.0f);
			for (int32 Entry = First; Entry < Last; ++Entry)
			{
				Sum += Below[Stencils.StencilIndices[Entry]] * Stencils.StencilWeights[Entry];
			}
			Points[Point] = Sum;
		}
		return Points;
	}
}

TArray<FVector3f> EvaluateRenderPositionsOnCpu(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage)
{
	check(Level >= 0 && Level < Info.Levels.Num());
	check(Cage.Num() == Info.NumCageVertices);
	TArray<FVector3f> Points = Cage;
	// Level 0 applies only level 0's stencils; Level 2 applies levels 1 and then 2 to the cage and
	// skips level 0.
	for (int32 StencilLevel = Level > 0 ? 1 : 0; StencilLevel <= Level; ++StencilLevel)
	{
		Points = EvaluateLevel(Info.Levels[StencilLevel], Points);
	}
	const FSubdivLevel& Evaluated = Info.Levels[Level];
	TArray<FVector3f> RenderPositions;
	RenderPositions.SetNumUninitialized(Evaluated.NumRenderVertsUnwelded);
	for (int32 Vertex = 0; Vertex < Evaluated.NumRenderVertsUnwelded; ++Vertex)
	{
		// Several unwelded vertices may name the same level point, and each receives a copy of its
		// position.
		RenderPositions[Vertex] = Points[Evaluated.RenderVertToPoint[Vertex]];
	}
	return RenderPositions;
}
