#pragma once

#include "CoreMinimal.h"

class UWorld;

/**
 * save: writes the editor level's map and every other changed package under a mounted root
 * (/Game/...) through the editor's package save, printing "saved PACKAGE" for each, map first.
 * Returns false with OutError naming the first package that could not be saved (the rest are
 * still tried). Game thread.
 */
bool SaveEditorScriptPackages(UWorld& World, const TArray<FString>& Args, FString& OutError);
