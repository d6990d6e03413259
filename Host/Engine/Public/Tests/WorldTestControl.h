#pragma once

#include "CoreMinimal.h"

/** Test control of worlds. Nothing under Source/ includes it. */
struct ENGINE_API FWorldTestControl
{
	/** The next Count calls of UWorld::SpawnActor fail (null, with a warning), whatever they ask. */
	static void FailNextSpawns(int32 Count);
	/** Spawns still set to fail. */
	static int32 GetPendingSpawnFailures();
	/** Edits that took AActor's own edit path (PostEditChangeProperty re-running construction) since start-up. */
	static int32 GetActorEditChangeCount();
};
