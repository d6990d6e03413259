#pragma once

#include "CoreMinimal.h"
#include "PrimitiveComponentId.h"

class FPrimitiveSceneProxy;
class FScene;

/**
 * The scene's record of one primitive: its proxy and the transform history the scene keeps for
 * velocity. Owned by the scene; render thread.
 */
class FPrimitiveSceneInfo
{
public:
	FPrimitiveSceneInfo(FPrimitiveSceneProxy* InProxy, FScene* InScene, FPrimitiveComponentId InPrimitiveComponentId)
		: Proxy(InProxy)
		, Scene(InScene)
		, PrimitiveComponentId(InPrimitiveComponentId)
	{
	}

	FPrimitiveSceneProxy* Proxy;
	FScene* Scene;
	FPrimitiveComponentId PrimitiveComponentId;

	/** The local-to-world the proxy had before its last transform update. */
	FMatrix PreviousLocalToWorld = FMatrix::Identity;
	/** The render-thread frame of the last transform update; ~0 before the first. */
	uint32 LastTransformUpdateFrame = ~0u;
};
