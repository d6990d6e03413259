#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "SubdivCage.h"

struct FSubdivRenderMeshData;

/**
 * Scales and moves InOutCagePositions so that their box matches the box of RenderPositions: FBX
 * cages come in the file's units and placement, render data in the engine's. When either box's
 * diagonal is 0.0001 or less the positions stay as they are.
 */
void FitCageToRenderData(TArray<FVector3f>& InOutCagePositions, const TArray<FVector3f>& RenderPositions);

/** A copy of Cage's positions fitted onto Render's bounds as FitCageToRenderData does. */
CORVANEEDITOR_TESTING_API TArray<FVector3f> FitPositionsToRenderBounds(const FSubdivCage& Cage, const FSubdivRenderMeshData& Render);

/**
 * Turns the cage's face materials into mesh slots: each cage material goes to the slot of the same
 * (short) name, a face material outside the cage's names to slot 0. Nothing changes when the cage
 * has no material names or there are no slots.
 */
void RemapCageMaterialsToSlots(FSubdivCage& Cage, const TArray<FString>& SlotNames);
