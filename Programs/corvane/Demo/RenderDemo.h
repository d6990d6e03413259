#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Draws every cooked level of a coarse cage (an open box of five quads, written into the project's
 * AlembicSource folder and cooked to level 3) and of Info with the renderer, each playing the first
 * frames of its Alembic cache, and writes the last frame of each level side by side, level 0 on the
 * left, the cage's levels above Info's, into one PNG under the project's Saved/Renders folder
 * ("<Info>Levels.png"). Prints its path and the median milliseconds per rendered frame.
 * Game thread, with the RHI up; returns the exit code.
 */
int32 RunRenderDemo(USubdivInfo& Info);
