#pragma once

#include "CoreMinimal.h"

/** Whether cook's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckCookArgs(const TArray<FString>& Args);

/**
 * "cook alembic|fbx <source> --level N --asset /Game/Path/Name": cooks the source into the asset
 * (loading it first when its package exists), saves the package and prints what it made. Returns
 * the exit code; on failure the error is on stderr and the saved package is left as it was.
 */
int32 RunCook(const TArray<FString>& Args);

/** One line per level (points, triangles, weights, bytes in memory) under a header line. */
void PrintLevelTable(const class USubdivInfo& Info);
