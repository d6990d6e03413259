#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * The render positions of Level of Info for Cage, evaluated on the CPU as the GPU path does it: each
 * level's stencils over the points of the level below, from the cage up (level 0's identity stencils
 * only for Level 0), then every unwelded render vertex takes its point. Sums run from zero in table
 * order. Expects a drawable level whose stencil and render arrays are resident and Cage of
 * Info->NumCageVertices points; returns NumRenderVertsUnwelded positions.
 */
TArray<FVector3f> EvaluateRenderPositionsOnCpu(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage);
