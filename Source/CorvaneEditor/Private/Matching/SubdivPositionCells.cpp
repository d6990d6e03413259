#include "Matching/SubdivPositionCells.h"

#include "Math/UnrealMathUtility.h"

uint32 GetTypeHash(const FSubdivPositionCell& Cell)
{
	return HashCombine(HashCombine(::GetTypeHash(Cell.X), ::GetTypeHash(Cell.Y)), ::GetTypeHash(Cell.Z));
}

namespace
{
	/**
	 * Cells beyond 2^30 from the origin share the outermost one, so that the cell and its neighbours
	 * stay inside int32; a coordinate that is not a number lands in cell 0. Bucketing stays defined for
	 * any float, and matching still compares the true positions.
	 */
	constexpr float MaxCellCoordinate = 1073741824.0f;

	int32 GetCellCoordinate(float Coordinate)
	{
		// The single-precision value of 1 / 0.001; each product stays in single precision.
		constexpr float CellsPerUnit = 1.0f / SubdivMatchTolerance;
		const float Scaled = Coordinate * CellsPerUnit;
		if (FMath::Abs(Scaled) < MaxCellCoordinate)
		{
			return FMath::RoundToInt(Scaled);
		}
		return Scaled > 0.0f ? int32(MaxCellCoordinate) : (Scaled < 0.0f ? -int32(MaxCellCoordinate) : 0);
	}
}

FSubdivPositionCell GetPositionCell(const FVector3f& Position)
{
	return FSubdivPositionCell{GetCellCoordinate(Position.X), GetCellCoordinate(Position.Y), GetCellCoordinate(Position.Z)};
}

FSubdivRenderCellTable::FSubdivRenderCellTable(const TArray<FVector3f>& InRenderPositions)
{
	Cells.Reserve(InRenderPositions.Num());
	for (int32 Vertex = 0; Vertex < InRenderPositions.Num(); ++Vertex)
	{
		Cells.FindOrAdd(GetPositionCell(InRenderPositions[Vertex])).Add(Vertex);
	}
}
