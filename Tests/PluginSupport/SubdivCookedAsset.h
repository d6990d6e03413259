#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"

class UObject;
class USubdivInfo;

/**
 * Cooks Cage to MaxLevel into a new asset Name inside Outer (RF_Public | RF_Standalone), published as
 * the cook entry points publish. Null, with OutError set, when the cook refuses the cage. Game thread.
 */
USubdivInfo* MakeCookedAsset(const FSubdivCage& Cage, int32 MaxLevel, UObject* Outer, const TCHAR* Name, FString& OutError);
