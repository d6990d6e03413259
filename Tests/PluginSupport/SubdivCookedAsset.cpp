/*
 * Builds every subdivision level up to MaxLevel from the cage, adds the cage positions and named
 * material slots, and publishes the result into a new USubdivInfo unless CanPublishCook refuses
 * it.
 */
#include "SubdivCookedAsset.h"

#include "Cook/SubdivCookPublish.h"
#include "SubdivInfo.h"
#include "UObject/UObjectGlobals.h"

USubdivInfo* MakeCookedAsset(const FSubdivCage& Cage, int32 MaxLevel, UObject* Outer, const TCHAR* Name, FString& OutError)
{
	FSubdivCookResult Result;
	if (!BuildAllLevels(Cage, MaxLevel, Result.Levels, OutError))
	{
		return nullptr;
	}
	Result.CagePositions = Cage.Positions;
	Result.MaterialSlots = MakeNamedMaterialSlots(Cage.MaterialNames);
	Result.MaxLevel = MaxLevel;
	USubdivInfo* Info = NewObject<USubdivInfo>(Outer, FName(Name), RF_Public | RF_Standalone);
	if (!CanPublishCook(Info, Result, OutError))
	{
		return nullptr;
	}
	PublishCook(*Info, Result, [](USubdivInfo&) {});
	return Info;
}
