#pragma once

#include "CoreMinimal.h"

class USkinnedMeshComponent;

/**
 * Host control of the GPU skin cache: it skins nothing itself, so tests and the demo write the skinned
 * positions a frame should have. Nothing under Source/ includes it.
 */
struct ENGINE_API FGPUSkinCacheTestControl
{
	/**
	 * Queues a render command that writes Positions (one per LOD 0 vertex) into Component's skin cache
	 * entry, before any later render command. False, with nothing queued, when the component has no
	 * render state with a mesh object or Positions has another length. Game thread.
	 */
	static bool WriteSkinnedPositions(USkinnedMeshComponent* Component, const TArray<FVector3f>& Positions);
};
