#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Containers/Map.h"

/**
 * Matching positions are 0.001 engine units (centimetres) apart at most: squared, in single
 * precision. Cells are as wide as the tolerance, so every position within it lies in the same
 * cell or one of the 26 around it.
 */
constexpr float SubdivMatchTolerance = 0.001f;
constexpr float SubdivMatchToleranceSquared = 1.0000001e-6f;

/** A position quantised to 0.001-unit cells; compared exactly. */
struct FSubdivPositionCell
{
	int32 X = 0;
	int32 Y = 0;
	int32 Z = 0;

	bool operator==(const FSubdivPositionCell& Other) const = default;
};

CORVANEEDITOR_TESTING_API uint32 GetTypeHash(const FSubdivPositionCell& Cell);

/**
 * Whether Position has a cell: every coordinate finite and small enough that its cell index, and
 * the cells around it, fit int32. A saved mesh may hold any bits.
 */
CORVANEEDITOR_TESTING_API bool HasPositionCell(const FVector3f& Position);

/** The cell of Position, which HasPositionCell accepts: each coordinate times the single-precision 1/0.001, rounded half up. */
CORVANEEDITOR_TESTING_API FSubdivPositionCell GetPositionCell(const FVector3f& Position);

/**
 * Render vertices by cell. Built once over every render vertex; a cell lists its vertices from
 * the highest index down, the order in which matching visits them.
 */
class FSubdivRenderCellTable
{
public:
	explicit FSubdivRenderCellTable(const TArray<FVector3f>& InRenderPositions);

	/**
	 * Calls Visit(RenderVertex) for every render vertex in the 27 cells around Position's cell:
	 * dz outermost, then dy, then dx, each -1, 0, +1; within a cell from the highest index down.
	 */
	template <typename VisitorType>
	void ForEachNearbyRenderVertex(const FVector3f& Position, VisitorType&& Visit) const
	{
		const FSubdivPositionCell Centre = GetPositionCell(Position);
		for (int32 DZ = -1; DZ <= 1; ++DZ)
		{
			for (int32 DY = -1; DY <= 1; ++DY)
			{
				for (int32 DX = -1; DX <= 1; ++DX)
				{
					const TArray<int32>* Vertices = Cells.Find(FSubdivPositionCell{Centre.X + DX, Centre.Y + DY, Centre.Z + DZ});
					if (!Vertices)
					{
						continue;
					}
					for (int32 Slot = Vertices->Num() - 1; Slot >= 0; --Slot)
					{
						Visit((*Vertices)[Slot]);
					}
				}
			}
		}
	}

private:
	/** Per cell, its render vertices in ascending index order. */
	TMap<FSubdivPositionCell, TArray<int32>> Cells;
};
