#pragma once

// For targets that link CorvaneEditor and see its private headers (editor tests, benchmarks).

#include "CoreMinimal.h"
#include "SubdivCookPublish.h"
#include "SubdivInfo.h"
#include "SubdivStencilCook.h"
#include "UObject/UObjectGlobals.h"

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
		CopyCookedLevelToSubdivLevel(Info->Levels.AddDefaulted_GetRef(), Level);
	}
	Info->CookVersion = FGuid::NewGuid();
	return Info;
}
