#pragma once

#include "CoreMinimal.h"

class UWorld;

/**
 * Saves MapWorld's package to Filename, ends MapWorld and collects garbage, then loads the map again and brings it up as an
 * editor world with its components registered, as the editor opens a map. Null when it could not be saved or loaded.
 * Objects the map refers to outside its package must be kept alive by the caller.
 */
UWorld* SaveAndReopenEditorMap(UWorld* MapWorld, const FString& Filename);
