#pragma once

#include "CoreMinimal.h"

/**
 * "cook alembic|fbx <source> --level N --asset /Game/Path/Name": cooks the source into the asset
 * (loading it first when its package exists), saves the package and prints what it made. Returns
 * the exit code; on failure the error is on stderr and the saved package is left as it was.
 */
int32 RunCook(const TArray<FString>& Args);

/** One line per level (points, triangles, weights, bytes in memory) under a header line. */
void PrintLevelTable(const class USubdivInfo& Info);
