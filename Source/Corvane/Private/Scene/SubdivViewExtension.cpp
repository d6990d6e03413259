/*
 * Bridges the renderer's per-frame hooks to subdivision proxies. On the game thread,
 * BeginRenderViewFamily hands each proxy its source's scene proxy. On the render thread,
 * PreInitViews ages the buffer pool and then runs every registered proxy's update. RegisterProxy,
 * UnregisterProxy and the update loop all take ProxiesLock, so the list cannot change while
 * updates are being added.
 */
#include "SubdivViewExtension.h"

#include "HAL/PlatformTime.h"
#include "Misc/ScopeLock.h"
#include "RenderingThread.h"
#include "Scene/SubdivRenderProxy.h"
#include "Scene/SubdivSourceProxyHandover.h"
#include "SceneInterface.h"
#include "SceneView.h"
#include "SubdivBufferPool.h"

FSubdivViewExtension::FSubdivViewExtension(const FAutoRegister& AutoRegister)
	: FSceneViewExtensionBase(AutoRegister)
{
}

FSubdivViewExtension::~FSubdivViewExtension() = default;

void FSubdivViewExtension::SetupViewFamily(FSceneViewFamily& InViewFamily)
{
	(void)InViewFamily;
}

void FSubdivViewExtension::SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView)
{
	(void)InViewFamily;
	(void)InView;
}

void FSubdivViewExtension::BeginRenderViewFamily(FSceneViewFamily& InViewFamily)
{
	check(IsInGameThread());
	// A family without a scene passes a null world, which hands nothing over.
	HandSourceProxiesToSubdivProxies(InViewFamily.Scene ? InViewFamily.Scene->GetWorld() : nullptr);
}

void FSubdivViewExtension::PreInitViews_RenderThread(FRDGBuilder& GraphBuilder)
{
	check(IsInRenderingThread());
	// Ageing runs before any proxy update and outside the lock: the pool belongs to the render thread.
	GetSubdivBufferPool().EvictStale(FPlatformTime::Seconds(), GetSubdivBufferPoolMaxAgeSeconds());

	FScopeLock Lock(&ProxiesLock);
	for (FSubdivRenderProxy* Proxy : Proxies)
	{
		// Each proxy skips a second run in the same render frame, so several view families per
		// frame cost one update.
		Proxy->AddSubdivisionPass_RenderThread(GraphBuilder);
	}
}

void FSubdivViewExtension::RegisterProxy(FSubdivRenderProxy* Proxy)
{
	FScopeLock Lock(&ProxiesLock);
	Proxies.AddUnique(Proxy);
}

void FSubdivViewExtension::UnregisterProxy(FSubdivRenderProxy* Proxy)
{
	FScopeLock Lock(&ProxiesLock);
	Proxies.Remove(Proxy);
}

bool FSubdivViewExtension::IsProxyRegistered(const FSubdivRenderProxy* Proxy) const
{
	FScopeLock Lock(&ProxiesLock);
	return Proxies.ContainsByPredicate([Proxy](const FSubdivRenderProxy* Registered) { return Registered == Proxy; });
}
