#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "SceneViewExtension.h"

class FSubdivRenderProxy;

/**
 * The process's one scene view extension: the render-thread heartbeat through which every live
 * subdivision proxy gets its per-frame GPU update. Made only through
 * FSceneViewExtensions::NewExtension by the runtime module, which holds the one strong reference.
 */
class CORVANE_API FSubdivViewExtension : public FSceneViewExtensionBase
{
public:
	explicit FSubdivViewExtension(const FAutoRegister& AutoRegister);
	/** The registered proxies are not owned and are left alone. */
	virtual ~FSubdivViewExtension() override;

private:
	/** Guards Proxies: proxies register from the game thread or render-state workers, the render thread walks them. */
	FCriticalSection ProxiesLock;
	/** Registered proxies in registration order, each at most once; not owned. */
	TArray<FSubdivRenderProxy*> Proxies;
};
