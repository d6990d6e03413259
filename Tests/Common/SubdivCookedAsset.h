#pragma once

// For targets that link CorvaneEditor and see its private headers (editor tests, benchmarks).

#include "CoreMinimal.h"
#include "SubdivInfo.h"
#include "SubdivStencilCook.h"
#include "UObject/UObjectGlobals.h"

/** The asset level a cook publishes from one cooked level, with its box computed from the positions. */
inline FSubdivLevel MakeAssetLevel(const SubdivCookedLevel& Cooked)
{
	FSubdivLevel Level;
	Level.StencilCounts = Cooked.StencilCounts;
	Level.StencilOffsets = Cooked.StencilOffsets;
	Level.StencilIndices = Cooked.StencilIndices;
	Level.StencilWeights = Cooked.StencilWeights;
	Level.NumOutVerts = Cooked.NumOutVerts;
	Level.RenderIndices = Cooked.RenderIndices;
	Level.NumRenderTriangles = Cooked.NumRenderTriangles;
	Level.RefLimitPositions = Cooked.RefLimitPositions;
	Level.Bounds = FBox3f(Cooked.RefLimitPositions.GetData(), Cooked.RefLimitPositions.Num());
	Level.RenderUVs = Cooked.RenderUVs;
	Level.RenderVertToPoint = Cooked.RenderVertToPoint;
	Level.RenderIndicesUnwelded = Cooked.RenderIndicesUnwelded;
	Level.NumRenderVertsUnwelded = Cooked.NumRenderVertsUnwelded;
	Level.Sections = Cooked.Sections;
	return Level;
}

/**
 * Cooks Cage to MaxLevel into a new asset Name inside Outer (RF_Public | RF_Standalone), as the
 * cook entry points fill one. Null, with OutError set, when the cook refuses the cage.
 */
inline USubdivInfo* MakeCookedAsset(const FSubdivCage& Cage, int32 MaxLevel, UObject* Outer, const TCHAR* Name, FString& OutError)
{
	TArray<SubdivCookedLevel> Cooked;
	if (!BuildAllLevels(Cage, MaxLevel, Cooked, OutError))
	{
		return nullptr;
	}
	USubdivInfo* Info = NewObject<USubdivInfo>(Outer, FName(Name), RF_Public | RF_Standalone);
	Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	Info->CageVertices = Cage.Positions;
	Info->NumCageVertices = Cage.Positions.Num();
	Info->MaxLevel = MaxLevel;
	for (const FString& MaterialName : Cage.MaterialNames)
	{
		Info->MaterialSlots.AddDefaulted_GetRef().SlotName = FName(*MaterialName);
	}
	Info->MarkTablesChanged();
	for (const SubdivCookedLevel& Level : Cooked)
	{
		Info->Levels.Add(MakeAssetLevel(Level));
	}
	Info->CookVersion = FGuid::NewGuid();
	return Info;
}
