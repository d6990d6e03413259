/*
 * Gives each primitive component an id unique within the process and links its render state to the
 * scene. When render state is created, bounds are refreshed and the component is added to the
 * scene if it is registered and should render. When the transform changes, bounds are refreshed
 * and the new transform reaches the scene only while a scene proxy exists. When render state is
 * destroyed, the component is removed and the proxy is checked to be gone. Render-flag setters
 * dirty the render state only on a real change. Material queries go through GetMaterial and
 * GetNumMaterials, which mesh subclasses override.
 */
#include "Components/PrimitiveComponent.h"

#include "Engine/World.h"
#include "SceneInterface.h"

#include <atomic>

namespace
{
	/** Ids start at 1 (0 is none) and are never given twice in a process. */
	std::atomic<uint32> GNextComponentId{1};
}

UPrimitiveComponent::UPrimitiveComponent()
{
	// fetch_add returns the value from before the increment, so the first component gets 1 and the
	// counter moves to 2. Because the counter is atomic, components built on different threads
	// still get distinct ids.
	ComponentId.PrimIDValue = GNextComponentId.fetch_add(1);
}

bool UPrimitiveComponent::ShouldComponentAddToScene() const
{
	return IsRegistered() && ShouldRender();
}

void UPrimitiveComponent::CreateRenderState_Concurrent(FRegisterComponentContext* Context)
{
	Super::CreateRenderState_Concurrent(Context);
	// Bounds are recomputed from the current ComponentToWorld before the scene is asked to add the
	// primitive.
	UpdateBounds();
	if (ShouldComponentAddToScene())
	{
		if (FSceneInterface* Scene = GetScene())
		{
			Scene->AddPrimitive(this);
		}
	}
}

void UPrimitiveComponent::SendRenderTransform_Concurrent()
{
	UpdateBounds();
	// Only a component that has a live proxy has something in the scene to move. Before its proxy
	// exists, or after it is removed, the scene is not called.
	if (SceneProxy)
	{
		if (FSceneInterface* Scene = GetScene())
		{
			Scene->UpdatePrimitiveTransform(this);
		}
	}
	// The base class runs after the scene has been told about the new transform.
	Super::SendRenderTransform_Concurrent();
}

void UPrimitiveComponent::DestroyRenderState_Concurrent()
{
	if (SceneProxy)
	{
		if (FSceneInterface* Scene = GetScene())
		{
			Scene->RemovePrimitive(this);
		}
	}
	// The check holds only if RemovePrimitive cleared SceneProxy. It also fires if a proxy existed
	// but no scene was found to remove it from.
	checkf(!SceneProxy, TEXT("'%s' kept its proxy after leaving the scene"), *GetPathName());
	Super::DestroyRenderState_Concurrent();
}

void UPrimitiveComponent::OnVisibilityChanged()
{
	Super::OnVisibilityChanged();
}

void UPrimitiveComponent::OnHiddenInGameChanged()
{
	Super::OnHiddenInGameChanged();
}

UMaterialInterface* UPrimitiveComponent::GetMaterial(int32 ElementIndex) const
{
	(void)ElementIndex;
	return nullptr;
}

void UPrimitiveComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	(void)ElementIndex;
	(void)Material;
}

void UPrimitiveComponent::GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials) const
{
	(void)bGetDebugMaterials;
	// The loop bound is read again on each pass, and slots with no material are skipped. With
	// three slots where slot 1 is empty, two materials are appended. Entries already in
	// OutMaterials are kept.
	for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
	{
		if (UMaterialInterface* Material = GetMaterial(Index))
		{
			OutMaterials.Add(Material);
		}
	}
}

void UPrimitiveComponent::SetCastShadow(bool NewCastShadow)
{
	// This setter, like each flag setter below, writes and dirties only when the value really
	// changes, so setting the current value again costs nothing.
	if (CastShadow != NewCastShadow)
	{
		CastShadow = NewCastShadow;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetRenderInMainPass(bool bValue)
{
	if (bRenderInMainPass != bValue)
	{
		bRenderInMainPass = bValue;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetRenderInDepthPass(bool bValue)
{
	if (bRenderInDepthPass != bValue)
	{
		bRenderInDepthPass = bValue;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetReceivesDecals(bool bNewReceivesDecals)
{
	if (bReceivesDecals != bNewReceivesDecals)
	{
		bReceivesDecals = bNewReceivesDecals;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetVisibleInRayTracing(bool bNewVisibleInRayTracing)
{
	if (bVisibleInRayTracing != bNewVisibleInRayTracing)
	{
		bVisibleInRayTracing = bNewVisibleInRayTracing;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetLightingChannels(bool bChannel0, bool bChannel1, bool bChannel2)
{
	const FLightingChannels NewChannels(bChannel0, bChannel1, bChannel2);
	// The three channels are compared as one value, so a single changed channel is enough to dirty
	// the render state.
	if (LightingChannels != NewChannels)
	{
		LightingChannels = NewChannels;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetBoundsScale(float NewBoundsScale)
{
	// There is no change check here. Scale affects bounds rather than render state, so bounds are
	// recomputed and only the render transform is dirtied, even if the value is the same.
	BoundsScale = NewBoundsScale;
	UpdateBounds();
	MarkRenderTransformDirty();
}
