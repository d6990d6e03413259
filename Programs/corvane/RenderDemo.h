#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Draws every cooked level of Info with the renderer, each playing the first frames of its Alembic
 * cache, and writes the last frame of each level side by side, level 0 on the left, into one PNG under
 * the project's Saved/Renders folder. Prints its path and the median milliseconds per rendered frame.
 * Game thread, with the RHI up; returns the exit code.
 */
int32 RunRenderDemo(USubdivInfo& Info);
