#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "SceneViewExtension.h"

class FRDGBuilder;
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

	//~ Begin ISceneViewExtension Interface
	virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) override;
	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) override;
	/** Game thread, right before the family renders: hands each subdivision proxy of its world its source's scene proxy. */
	virtual void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) override;
	/**
	 * Render thread, once per view family: releases pooled buffers parked longer than
	 * r.Corvane.BufferPoolSeconds, then adds every registered proxy's per-frame passes in order.
	 */
	virtual void PreInitViews_RenderThread(FRDGBuilder& GraphBuilder) override;
	//~ End ISceneViewExtension Interface

	/** Appends Proxy unless it is already registered. Any thread. */
	void RegisterProxy(FSubdivRenderProxy* Proxy);
	/** Removes Proxy, keeping the others' order; an unknown proxy changes nothing. Any thread. */
	void UnregisterProxy(FSubdivRenderProxy* Proxy);
	/** Whether Proxy is in the list now. Any thread. */
	bool IsProxyRegistered(const FSubdivRenderProxy* Proxy) const;

private:
	/** Guards Proxies: proxies register from the game thread or render-state workers, the render thread walks them. */
	mutable FCriticalSection ProxiesLock;
	/** Registered proxies in registration order, each at most once; not owned. */
	TArray<FSubdivRenderProxy*> Proxies;
};
