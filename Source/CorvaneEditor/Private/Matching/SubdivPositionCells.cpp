#include "Matching/SubdivPositionCells.h"

#include "Math/UnrealMathUtility.h"

uint32 GetTypeHash(const FSubdivPositionCell& Cell)
{
	return HashCombine(HashCombine(::GetTypeHash(Cell.X), ::GetTypeHash(Cell.Y)), ::GetTypeHash(Cell.Z));
}

bool HasPositionCell(const FVector3f& Position)
{
	// A bound below 2^31 cells with room for the neighbouring cell; NaN fails every comparison.
	constexpr float Limit = 2.0e9f * SubdivMatchTolerance;
	return FMath::Abs(Position.X) < Limit && FMath::Abs(Position.Y) < Limit && FMath::Abs(Position.Z) < Limit;
}

FSubdivPositionCell GetPositionCell(const FVector3f& Position)
{
	// The single-precision value of 1 / 0.001; each product stays in single precision.
	constexpr float CellsPerUnit = 1.0f / SubdivMatchTolerance;
	return FSubdivPositionCell{
		FMath::RoundToInt(Position.X * CellsPerUnit),
		FMath::RoundToInt(Position.Y * CellsPerUnit),
		FMath::RoundToInt(Position.Z * CellsPerUnit)};
}

FSubdivRenderCellTable::FSubdivRenderCellTable(const TArray<FVector3f>& InRenderPositions)
{
	Cells.Reserve(InRenderPositions.Num());
	for (int32 Vertex = 0; Vertex < InRenderPositions.Num(); ++Vertex)
	{
		Cells.FindOrAdd(GetPositionCell(InRenderPositions[Vertex])).Add(Vertex);
	}
}
