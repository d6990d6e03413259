#pragma once

#include "CoreMinimal.h"

#include "CorvaneEditorTesting.h"

class UObject;

/** The one mesh a selection cook would cook, or why there is none. */
struct FSubdivCookSelection
{
	/** The mesh to cook; null when the selection names no single mesh. */
	UObject* Mesh = nullptr;
	/** Why Mesh is null; empty when it is set. */
	FText Reason;
};

/**
 * Turns the meshes of the selected actors (nulls allowed, repeats allowed) into one cook target:
 * the single distinct mesh, else a reason naming TypeName ("Static Mesh", "Skeletal Mesh"). Game thread.
 */
CORVANEEDITOR_TESTING_API FSubdivCookSelection ResolveCookSelection(const TArray<UObject*>& Candidates, const FText& TypeName);
