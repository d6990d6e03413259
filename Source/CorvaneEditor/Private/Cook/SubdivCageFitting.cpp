/*
 * Fits a cage's positions onto the render mesh's box with one uniform scale and a shift of
 * centres, either in place or on a copy, and maps the cage's face materials onto mesh slots by
 * name. Boxes and centres are worked out in double precision, and the results are narrowed back to
 * float.
 */
#include "Cook/SubdivCageFitting.h"

#include "Cook/SubdivCookPublish.h"
#include "Matching/SubdivSkeletalReader.h"

namespace
{
	/** Axis-aligned box of Positions in double precision; invalid when empty. */
	FBox3d BoundsInDouble(const TArray<FVector3f>& Positions)
	{
		FBox3d Box(ForceInit);
		for (const FVector3f& Position : Positions)
		{
			Box += FVector3d(Position.X, Position.Y, Position.Z);
		}
		return Box;
	}
}

void FitCageToRenderData(TArray<FVector3f>& InOutCagePositions, const TArray<FVector3f>& RenderPositions)
{
	constexpr float MinDiagonal = 0.0001f;
	const FBox3d CageBox = BoundsInDouble(InOutCagePositions);
	const FBox3d RenderBox = BoundsInDouble(RenderPositions);
	const double CageDiagonal = (CageBox.Max - CageBox.Min).Size();
	const double RenderDiagonal = (RenderBox.Max - RenderBox.Min).Size();
	// Written as a negated test so that a NaN diagonal also leaves the positions as they are.
	if (!(CageDiagonal > double(MinDiagonal) && RenderDiagonal > double(MinDiagonal)))
	{
		return;
	}
	// Uses one factor for all axes, so the proportions are kept. For example, a cage diagonal of 2
	// against a render diagonal of 200 gives Scale 100, and a point 1 from the cage centre ends up
	// 100 from the render centre.
	const float Scale = static_cast<float>(RenderDiagonal / CageDiagonal);
	const FVector3d CageCentreD = (CageBox.Min + CageBox.Max) / 2.0;
	const FVector3d RenderCentreD = (RenderBox.Min + RenderBox.Max) / 2.0;
	const FVector3f CageCentre(float(CageCentreD.X), float(CageCentreD.Y), float(CageCentreD.Z));
	const FVector3f RenderCentre(float(RenderCentreD.X), float(RenderCentreD.Y), float(RenderCentreD.Z));
	for (FVector3f& Position : InOutCagePositions)
	{
		Position = (Position - CageCentre) * Scale + RenderCentre;
	}
}

TArray<FVector3f> FitPositionsToRenderBounds(const FSubdivCage& Cage, const FSubdivRenderMeshData& Render)
{
	TArray<FVector3f> Fitted = Cage.Positions;
	FitCageToRenderData(Fitted, Render.RenderPositions);
	return Fitted;
}

void RemapCageMaterialsToSlots(FSubdivCage& Cage, const TArray<FString>& SlotNames)
{
	if (Cage.MaterialNames.IsEmpty() || SlotNames.IsEmpty())
	{
		return;
	}
	const TArray<int32> Remap = RemapMaterialsByName(Cage.MaterialNames, SlotNames);
	for (int32& Material : Cage.FaceMaterialIndices)
	{
		// Negative indices, and indices past the end of Remap, both fall to slot 0.
		Material = (Material >= 0 && Material < Remap.Num()) ? Remap[Material] : 0;
	}
}
