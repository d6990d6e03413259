/*
 * Builds the rendering thread's copy of a primitive component and answers visibility questions for
 * views. The constructor takes a snapshot of the component's transform, bounds, owner, visibility
 * and shadow flags. After that only SetTransform changes the placement. IsShown and IsShadowCast
 * read the snapshot, not the component.
 */
#include "PrimitiveSceneProxy.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "SceneInterface.h"
#include "SceneView.h"

namespace
{
	/**
	 * Game views draw what the game would: visible, not hidden in game, owner not hidden. A game world
	 * folds the hidden-in-game flag into IsVisible; an editor world's game view must check it too.
	 */
	bool ShouldDrawInGame(const UPrimitiveComponent* Component)
	{
		const UWorld* World = Component->GetWorld();
		// Without a world, the hidden-in-game flag is checked directly.
		const bool bUsesGameHiddenFlags = World && World->UsesGameHiddenFlags();
		const AActor* Owner = Component->GetOwner();
		return Component->IsVisible() && (bUsesGameHiddenFlags || !Component->bHiddenInGame) && !(Owner && Owner->IsHidden());
	}
}

FPrimitiveSceneProxy::FPrimitiveSceneProxy(const UPrimitiveComponent* InComponent, FName InResourceName)
	: LocalToWorld(InComponent->GetRenderMatrix())
	, Bounds(InComponent->Bounds)
	, LocalBounds(InComponent->CalcBounds(FTransform::Identity))
	, ActorPosition(InComponent->GetOwner() ? InComponent->GetOwner()->GetActorLocation() : InComponent->GetComponentLocation())
	, Scene(InComponent->GetScene())
	, PrimitiveComponentId(InComponent->ComponentId)
	, ResourceName(InResourceName)
	, OwnerName(InComponent->GetOwner() ? InComponent->GetOwner()->GetFName() : NAME_None)
	, Mobility(InComponent->Mobility)
	, LightingChannelMask(GetLightingChannelMaskForStruct(InComponent->LightingChannels))
	, bIsLocalToWorldDeterminantNegative(LocalToWorld.Determinant() < 0.0)
	, bDrawInGame(ShouldDrawInGame(InComponent))
	, bDrawInEditor(InComponent->GetVisibleFlag())
	, bCastShadow(InComponent->CastShadow)
	, bCastDynamicShadow(InComponent->bCastDynamicShadow)
	, bRenderInMainPass(InComponent->bRenderInMainPass)
	, bRenderInDepthPass(InComponent->bRenderInDepthPass)
	, bReceivesDecals(InComponent->bReceivesDecals)
	, bVisibleInRayTracing(InComponent->bVisibleInRayTracing)
{
	// The scene comes from the component, so a component outside a scene fails here.
	checkf(Scene, TEXT("The proxy of '%s' is made from a component that is not in a scene"), *InComponent->GetPathName());
}

FPrimitiveSceneProxy::~FPrimitiveSceneProxy()
{
	check(IsInRenderingThread());
}

FPrimitiveViewRelevance FPrimitiveSceneProxy::GetViewRelevance(const FSceneView* View) const
{
	(void)View;
	// The default relevance is returned unchanged, without reading the view.
	return FPrimitiveViewRelevance();
}

void FPrimitiveSceneProxy::SetTransform(FRHICommandListBase& RHICmdList, const FMatrix& InLocalToWorld, const FBoxSphereBounds& InBounds,
	const FBoxSphereBounds& InLocalBounds, FVector InActorPosition)
{
	check(IsInRenderingThread());
	LocalToWorld = InLocalToWorld;
	// Recomputed with each new matrix, so a move that adds or removes a mirror is reflected.
	bIsLocalToWorldDeterminantNegative = LocalToWorld.Determinant() < 0.0;
	Bounds = InBounds;
	LocalBounds = InLocalBounds;
	ActorPosition = InActorPosition;
	// Runs after every field is updated, so an override sees the new placement.
	OnTransformChanged(RHICmdList);
}

bool FPrimitiveSceneProxy::IsShown(const FSceneView* View) const
{
	// A view's hidden list wins over every visibility flag.
	if (View->HiddenPrimitives.Contains(PrimitiveComponentId))
	{
		return false;
	}
	// Families with the editor show flag use the editor flag; a view without a family, or with a
	// game family, uses the game flag.
	return View->Family && View->Family->EngineShowFlags.Editor ? bDrawInEditor : bDrawInGame;
}

bool FPrimitiveSceneProxy::IsShadowCast(const FSceneView* View) const
{
	// Needs both shadow flags and visibility in the view, so a primitive hidden from a view casts
	// no shadow there.
	return bCastShadow && bCastDynamicShadow && IsShown(View);
}

FSceneInterface& FPrimitiveSceneProxy::GetScene() const
{
	check(Scene);
	return *Scene;
}

void FPrimitiveSceneProxy::EnableGPUSceneSupportFlags()
{
	bSupportsGPUScene = true;
}
