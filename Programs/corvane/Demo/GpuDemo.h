#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Evaluates Level of Info on the GPU for the first frames of the Alembic cache at CachePath, which
 * Info was cooked from, read through the frame stream a component plays it with: creates the level's render buffers, then per frame uploads the cage and runs
 * one evaluation through a render graph on the render thread, waits for the GPU and reads the render
 * positions back. Prints their largest difference from a CPU evaluation of the same stencils and the
 * median frame time (dispatch, execution and GPU wait; the read-back is not counted), then draws every
 * cooked level with the renderer into one image (RunRenderDemo). Without a GPU
 * it prints why the part is skipped and returns 0. Game thread; returns the exit code.
 */
int32 RunGpuDemo(USubdivInfo& Info, const FString& CachePath, int32 Level);
