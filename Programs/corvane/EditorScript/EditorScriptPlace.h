#pragma once

#include "CoreMinimal.h"

class UWorld;

/**
 * place ASSET LABEL: the asset (an object path, loaded from disk when needed) dropped into the
 * editor level through the first of the editor's actor factories that takes it, as one undoable
 * "Create Actor" step; the actor is labelled LABEL. Prints "placed LABEL CLASS". Returns false with
 * OutError when the asset does not load or no factory takes it (with the first refusal's reason).
 * Game thread.
 */
bool PlaceEditorScriptAsset(UWorld& World, const TArray<FString>& Args, FString& OutError);
