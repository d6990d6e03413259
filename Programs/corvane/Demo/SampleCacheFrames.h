#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Reads samples 0 to NumFrames - 1 of the Alembic cache at CachePath, which Info was cooked from, as
 * cages: Info's cage order (through its mesh paths and point remap) in engine cage space, as the cook
 * reads sample 0. Meshes must sit without transforms above them, as in the demo's cache; a mesh with
 * fewer samples holds its last one. False with the reason in OutError, OutCages then unusable.
 */
bool ReadCacheCageFrames(const USubdivInfo& Info, const FString& CachePath, int32 NumFrames, TArray<TArray<FVector3f>>& OutCages,
	FString& OutError);
