/*
 * Finds each subdivision component's skinned source proxy on the game thread and queues it to that
 * component's render proxy through the render command queue, so the render thread's next update
 * reads a source proxy taken just before the view family renders. FindSourceSceneProxy filters out
 * sources that cannot draw, and HandSourceProxiesToSubdivProxies walks the components of one
 * world, enqueuing one command per proxy.
 */
#include "Scene/SubdivSourceProxyHandover.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/World.h"
#include "RenderingThread.h"
#include "Scene/SubdivRenderProxy.h"
#include "SkeletalMeshSceneProxy.h"
#include "SubdivComponent.h"
#include "UObject/UObjectIterator.h"

const FSkeletalMeshSceneProxy* FindSourceSceneProxy(const USubdivComponent& Component)
{
	check(IsInGameThread());
	const USkeletalMeshComponent* Source = Component.SourceSkeletalMeshComponent;
	// Each of these cases hands the render proxy a null source, so its next update gathers
	// nothing.
	if (!IsValid(Source) || !Source->IsRegistered() || !Source->MeshObject)
	{
		return nullptr;
	}
	// A skinned component with a mesh object draws through the skinned-mesh proxy.
	return static_cast<const FSkeletalMeshSceneProxy*>(Source->GetSceneProxy());
}

void HandSourceProxiesToSubdivProxies(const UWorld* World)
{
	check(IsInGameThread());
	if (!World)
	{
		return;
	}
	for (TObjectIterator<USubdivComponent> It; It; ++It)
	{
		const USubdivComponent* Component = *It;
		if (!IsValid(Component) || !Component->IsRegistered() || Component->GetWorld() != World)
		{
			continue;
		}
		// The component makes no other proxy.
		FSubdivRenderProxy* const Proxy = static_cast<FSubdivRenderProxy*>(Component->GetSceneProxy());
		if (!Proxy)
		{
			continue;
		}
		const FSkeletalMeshSceneProxy* const SourceProxy = FindSourceSceneProxy(*Component);
		ENQUEUE_RENDER_COMMAND(SubdivHandSourceProxy)([Proxy, SourceProxy](FRHICommandListImmediate&) { Proxy->SetSourceProxy_RenderThread(SourceProxy); });
	}
}
