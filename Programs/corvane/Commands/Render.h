#pragma once

#include "CoreMinimal.h"

/** Whether render's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckRenderArgs(const TArray<FString>& Args);

/**
 * "render <asset> [--level N] [--frame F] [--size WxH] --out file.png": draws the asset on a component
 * in a game world, framed on its bounds, and writes the image. An asset cooked from Alembic plays its
 * cache up to frame F (the cache's own numbering; its first frame by default), the two frames before it
 * first, so the last one has motion. Prints the image's path on stdout.
 * Returns the exit code: 2 for arguments it cannot use, 1 when the asset, level or output path is
 * refused or the render fails (nothing is written then).
 */
int32 RunRender(const TArray<FString>& Args);
