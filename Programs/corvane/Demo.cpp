/*
 * Builds the demo cage, cooks it into stencil levels up to DemoLevel and moves the cooked arrays
 * into a new USubdivInfo in the transient package. It then prints one table row per level.
 * ToAssetLevel turns each cooked level into an asset level and derives its bounds on the way.
 * LevelBytes adds up the array memory for the table's last column. Nothing here is written to
 * disk. The asset lives only in memory for the rest of the run.
 */
#include "Demo.h"

#include "SampleCage.h"
#include "SubdivInfo.h"
#include "SubdivStencilCook.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	// The highest level requested from BuildAllLevels and recorded as the asset's MaxLevel.
	constexpr int32 DemoLevel = 3;

	template <typename T>
	SIZE_T ArrayBytes(const TArray<T>& Array)
	{
		// Counts only the elements in use times their size; allocation slack is not included.
		return static_cast<SIZE_T>(Array.Num()) * sizeof(T);
	}

	/** Bytes of a level's arrays as they sit in memory. */
	SIZE_T LevelBytes(const FSubdivLevel& Level)
	{
		// Covers only the array contents; the scalar fields and the bounds of FSubdivLevel are not
		// counted.
		return ArrayBytes(Level.StencilCounts) + ArrayBytes(Level.StencilOffsets) + ArrayBytes(Level.StencilIndices)
			+ ArrayBytes(Level.StencilWeights) + ArrayBytes(Level.RenderIndices) + ArrayBytes(Level.RefLimitPositions)
			+ ArrayBytes(Level.RenderUVs) + ArrayBytes(Level.RenderVertToPoint) + ArrayBytes(Level.RenderIndicesUnwelded)
			+ ArrayBytes(Level.Sections);
	}

	// Takes the cooked level by rvalue: its arrays are moved out, so the caller must not read them
	// afterwards.
	FSubdivLevel ToAssetLevel(SubdivCookedLevel&& Cooked)
	{
		FSubdivLevel Level;
		Level.StencilCounts = MoveTemp(Cooked.StencilCounts);
		Level.StencilOffsets = MoveTemp(Cooked.StencilOffsets);
		Level.StencilIndices = MoveTemp(Cooked.StencilIndices);
		Level.StencilWeights = MoveTemp(Cooked.StencilWeights);
		Level.NumOutVerts = Cooked.NumOutVerts;
		Level.RenderIndices = MoveTemp(Cooked.RenderIndices);
		Level.NumRenderTriangles = Cooked.NumRenderTriangles;
		Level.RefLimitPositions = MoveTemp(Cooked.RefLimitPositions);
		// ForceInit starts the box empty, so the first point sets both corners; with no reference
		// limit positions the box stays invalid.
		Level.Bounds = FBox3f(ForceInit);
		for (const FVector3f& Point : Level.RefLimitPositions)
		{
			Level.Bounds += Point;
		}
		Level.RenderUVs = MoveTemp(Cooked.RenderUVs);
		Level.RenderVertToPoint = MoveTemp(Cooked.RenderVertToPoint);
		Level.RenderIndicesUnwelded = MoveTemp(Cooked.RenderIndicesUnwelded);
		Level.NumRenderVertsUnwelded = Cooked.NumRenderVertsUnwelded;
		Level.Sections = MoveTemp(Cooked.Sections);
		return Level;
	}

	void PrintLevelTable(const USubdivInfo& Info)
	{
		std::printf("%-5s %10s %10s %12s %12s %10s %12s\n", "level", "points", "triangles", "weights", "weights/pt", "unwelded", "bytes");
		for (int32 LevelIndex = 0; LevelIndex < Info.Levels.Num(); ++LevelIndex)
		{
			const FSubdivLevel& Level = Info.Levels[LevelIndex];
			// Guards against a level with no points. For example, 240 weights over 60 points
			// prints 4.00.
			const double MeanWeights = Level.NumOutVerts > 0 ? static_cast<double>(Level.StencilWeights.Num()) / Level.NumOutVerts : 0.0;
			std::printf("%-5d %10d %10d %12d %12.2f %10d %12zu\n", LevelIndex, Level.NumOutVerts, Level.NumRenderTriangles,
				Level.StencilWeights.Num(), MeanWeights, Level.NumRenderVertsUnwelded, LevelBytes(Level));
		}
	}
}

int32 RunDemo()
{
	const FSubdivCage Cage = MakeDemoCage();
	std::printf("Demo cage: %d points, %d faces (quads, triangles and a pentagon), %d UV values, materials %s and %s\n",
		Cage.Positions.Num(), Cage.VertsPerFace.Num(), Cage.UVValues.Num(), TCHAR_TO_UTF8(*Cage.MaterialNames[0]),
		TCHAR_TO_UTF8(*Cage.MaterialNames[1]));

	TArray<SubdivCookedLevel> CookedLevels;
	FString Error;
	// On failure Error holds the reason, and the function returns before any asset is created.
	if (!BuildAllLevels(Cage, DemoLevel, CookedLevels, Error))
	{
		std::fprintf(stderr, "BuildAllLevels failed: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}

	// Created in the transient package under the name DemoCage, so the printed path reflects that
	// package.
	USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage(), FName(TEXT("DemoCage")));
	Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	Info->CageVertices = Cage.Positions;
	Info->NumCageVertices = Cage.Positions.Num();
	Info->MaxLevel = DemoLevel;
	for (const FString& Name : Cage.MaterialNames)
	{
		// One material slot per cage material name, in the cage's order.
		Info->MaterialSlots.Add_GetRef(FSubdivMaterialSlot()).SlotName = FName(*Name);
	}
	Info->MarkTablesChanged();
	// Each cooked level is moved into the asset in build order, so the asset's level indices match
	// the cook's.
	for (SubdivCookedLevel& Cooked : CookedLevels)
	{
		Info->Levels.Add(ToAssetLevel(MoveTemp(Cooked)));
	}
	// A fresh GUID on every run, so two runs never share a cook version.
	Info->CookVersion = FGuid::NewGuid();

	std::printf("Cooked %s to level %d:\n", TCHAR_TO_UTF8(*Info->GetPathName()), Info->MaxLevel);
	PrintLevelTable(*Info);
	return 0;
}
