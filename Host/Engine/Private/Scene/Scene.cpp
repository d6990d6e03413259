/*
 * Keeps the rendering thread's list of primitives in step with components on the game thread.
 * AddPrimitive, RemovePrimitive and UpdatePrimitiveTransform run on the game thread and capture
 * what they need by value. They then enqueue render commands that set transforms, create or
 * destroy proxy resources, and edit the Primitives and PrimitiveSceneProxies arrays, which are
 * kept at matching indices. Each primitive's info remembers its transform at the start of the
 * frame it last moved; that drives previous-frame matrices and velocity output. Release hands
 * deletion of the scene to the rendering thread.
 */
#include "ScenePrivate.h"

#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "PrimitiveSceneInfo.h"
#include "PrimitiveSceneProxy.h"
#include "RHICommandList.h"
#include "RenderingThread.h"

DEFINE_LOG_CATEGORY_STATIC(LogScene, Log, All)

namespace
{
	/** What a proxy's placement is made of, captured on the game thread. */
	struct FPrimitiveTransform
	{
		FMatrix LocalToWorld;
		FBoxSphereBounds WorldBounds;
		FBoxSphereBounds LocalBounds;
		FVector ActorPosition;
	};

	FPrimitiveTransform CapturePrimitiveTransform(const UPrimitiveComponent* Primitive)
	{
		const AActor* Owner = Primitive->GetOwner();
		return FPrimitiveTransform{Primitive->GetRenderMatrix(), Primitive->Bounds, Primitive->CalcBounds(FTransform::Identity),
			Owner ? Owner->GetActorLocation() : Primitive->GetComponentLocation()};
	}
}

FScene::FScene(UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel)
	: FSceneInterface(InFeatureLevel)
	, World(InWorld)
{
}

FScene::~FScene()
{
	check(IsInRenderingThread());
	// A primitive still here lost its component without leaving: its proxy goes with the scene.
	if (!Primitives.IsEmpty())
	{
		UE_LOG(LogScene, Warning, TEXT("A scene was deleted with %d primitives still in it"), Primitives.Num());
	}
	// Each remaining info and its proxy are owned here; resources are destroyed before the proxy
	// is deleted.
	for (FPrimitiveSceneInfo* Info : Primitives)
	{
		Info->Proxy->DestroyRenderThreadResources();
		delete Info->Proxy;
		delete Info;
	}
}

void FScene::AddPrimitive(UPrimitiveComponent* Primitive)
{
	check(IsInGameThread());
	checkf(!Primitive->SceneProxy, TEXT("'%s' is already in a scene"), *Primitive->GetPathName());
	// A component may make no proxy, in which case it is not added.
	FPrimitiveSceneProxy* Proxy = Primitive->CreateSceneProxy();
	if (!Proxy)
	{
		return;
	}
	checkf(&Proxy->GetScene() == this, TEXT("The proxy of '%s' was made for another scene"), *Primitive->GetPathName());
	// The component's pointer is set at once, so a second AddPrimitive asserts and RemovePrimitive
	// finds the proxy even before the render command runs.
	Primitive->SceneProxy = Proxy;
	FPrimitiveSceneInfo* Info = new FPrimitiveSceneInfo(Proxy, this, Primitive->ComponentId);
	Proxy->PrimitiveSceneInfo = Info;
	// The transform is copied on the game thread so the render command never reads the component.
	const FPrimitiveTransform Transform = CapturePrimitiveTransform(Primitive);

	ENQUEUE_RENDER_COMMAND(AddPrimitiveCommand)([this, Info, Transform](FRHICommandListImmediate& RHICmdList) {
		FPrimitiveSceneProxy* SceneProxy = Info->Proxy;
		SceneProxy->SetTransform(RHICmdList, Transform.LocalToWorld, Transform.WorldBounds, Transform.LocalBounds, Transform.ActorPosition);
		// Previous starts equal to current, so a newly added primitive shows no motion.
		Info->PreviousLocalToWorld = Transform.LocalToWorld;
		// Resources are created after the transform is set and before the primitive joins the
		// scene's arrays.
		SceneProxy->CreateRenderThreadResources(RHICmdList);
		AddPrimitiveSceneInfo_RenderThread(Info);
	});
}

void FScene::RemovePrimitive(UPrimitiveComponent* Primitive)
{
	check(IsInGameThread());
	FPrimitiveSceneProxy* Proxy = Primitive->SceneProxy;
	if (!Proxy)
	{
		return;
	}
	// Cleared at once, so the component can be added again; the info and proxy stay alive until
	// the render command runs.
	Primitive->SceneProxy = nullptr;
	FPrimitiveSceneInfo* Info = Proxy->GetPrimitiveSceneInfo();

	ENQUEUE_RENDER_COMMAND(RemovePrimitiveCommand)([this, Info](FRHICommandListImmediate&) {
		RemovePrimitiveSceneInfo_RenderThread(Info);
		// The info leaves the arrays before its proxy is destroyed, and both are deleted here.
		Info->Proxy->DestroyRenderThreadResources();
		delete Info->Proxy;
		delete Info;
	});
}

void FScene::UpdatePrimitiveTransform(UPrimitiveComponent* Primitive)
{
	check(IsInGameThread());
	FPrimitiveSceneProxy* Proxy = Primitive->SceneProxy;
	if (!Proxy)
	{
		return;
	}
	FPrimitiveSceneInfo* Info = Proxy->GetPrimitiveSceneInfo();
	const FPrimitiveTransform Transform = CapturePrimitiveTransform(Primitive);

	ENQUEUE_RENDER_COMMAND(UpdateTransformCommand)([Info, Transform](FRHICommandListImmediate& RHICmdList) {
		// The first update of a frame remembers where the primitive was when the frame began.
		if (Info->LastTransformUpdateFrame != GFrameNumberRenderThread)
		{
			Info->PreviousLocalToWorld = Info->Proxy->GetLocalToWorld();
			Info->LastTransformUpdateFrame = GFrameNumberRenderThread;
		}
		// Several updates in one frame keep the start-of-frame matrix. A primitive moved to A and
		// then to B keeps its original place as previous, and the proxy ends at B.
		Info->Proxy->SetTransform(RHICmdList, Transform.LocalToWorld, Transform.WorldBounds, Transform.LocalBounds, Transform.ActorPosition);
	});
}

bool FScene::GetPreviousLocalToWorld(const FPrimitiveSceneInfo* PrimitiveSceneInfo, FMatrix& OutPreviousLocalToWorld) const
{
	check(IsInRenderingThread());
	// Returns false both for null info and for a primitive that has not moved in this render
	// frame.
	if (!PrimitiveSceneInfo || PrimitiveSceneInfo->LastTransformUpdateFrame != GFrameNumberRenderThread)
	{
		return false;
	}
	OutPreviousLocalToWorld = PrimitiveSceneInfo->PreviousLocalToWorld;
	return true;
}

void FScene::GetPrimitiveUniformShaderParameters_RenderThread(const FPrimitiveSceneInfo* PrimitiveSceneInfo, bool& bHasPrecomputedVolumetricLightmap,
	FMatrix& PreviousLocalToWorld, int32& SingleCaptureIndex, bool& bOutputVelocity) const
{
	check(IsInRenderingThread() && PrimitiveSceneInfo);
	bHasPrecomputedVolumetricLightmap = HasPrecomputedVolumetricLightmap_RenderThread();
	SingleCaptureIndex = -1;
	const FMatrix& Current = PrimitiveSceneInfo->Proxy->GetLocalToWorld();
	const bool bMovedThisFrame = GetPreviousLocalToWorld(PrimitiveSceneInfo, PreviousLocalToWorld);
	if (!bMovedThisFrame)
	{
		PreviousLocalToWorld = Current;
	}
	// Velocity is output when the proxy always wants it, or when it moved this frame to a
	// different matrix. A tolerance of 0 means any change counts.
	bOutputVelocity = PrimitiveSceneInfo->Proxy->AlwaysHasVelocity() || (bMovedThisFrame && !PreviousLocalToWorld.Equals(Current, 0.0));
}

void FScene::Release()
{
	check(IsInGameThread());
	World = nullptr;
	// Render commands run in order, so commands already queued for this scene finish before it is
	// deleted.
	ENQUEUE_RENDER_COMMAND(DeleteSceneCommand)([this](FRHICommandListImmediate&) {
		delete this;
	});
}

void FScene::AddPrimitiveSceneInfo_RenderThread(FPrimitiveSceneInfo* PrimitiveSceneInfo)
{
	check(IsInRenderingThread());
	Primitives.Add(PrimitiveSceneInfo);
	PrimitiveSceneProxies.Add(PrimitiveSceneInfo->Proxy);
}

void FScene::RemovePrimitiveSceneInfo_RenderThread(FPrimitiveSceneInfo* PrimitiveSceneInfo)
{
	check(IsInRenderingThread());
	const int32 Index = Primitives.Find(PrimitiveSceneInfo);
	checkf(Index != INDEX_NONE, TEXT("A primitive left a scene it was not in"));
	Primitives.RemoveAt(Index);
	// Removing at the same index keeps the two arrays aligned.
	PrimitiveSceneProxies.RemoveAt(Index);
}
