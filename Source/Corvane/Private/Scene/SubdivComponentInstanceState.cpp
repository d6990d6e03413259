/*
 * Copies one subdivision component's asset, level, frame numbering and render settings onto
 * another on the game thread. It also removes the subdivision components attached to a static mesh
 * component and restores that mesh's own drawing. CopyInstanceStateFrom rebuilds LastMaterials
 * last, and ReclaimLegacyStaticInstance reports whether it removed anything.
 */
#include "SubdivComponent.h"

#include "Components/StaticMeshComponent.h"
#include "GameFramework/Actor.h"

void USubdivComponent::CopyInstanceStateFrom(const USubdivComponent& Other)
{
	check(IsInGameThread());
	SubdivInfo = Other.SubdivInfo;
	SubdivLevel = Other.SubdivLevel;
	bSubdivOnlyRender = Other.bSubdivOnlyRender;
	RenderSubdivLevel = Other.RenderSubdivLevel;
	Frame = Other.Frame;
	FrameNumberingBase = Other.FrameNumberingBase;
	bHasFrameNumberingBase = Other.bHasFrameNumberingBase;
	OverrideMaterials = Other.OverrideMaterials;
	OverlayMaterial = Other.OverlayMaterial;
	LightingChannels = Other.LightingChannels;
	CastShadow = Other.CastShadow;
	bCastDynamicShadow = Other.bCastDynamicShadow;
	bReceivesDecals = Other.bReceivesDecals;
	TranslucencySortPriority = Other.TranslucencySortPriority;
	BoundsScale = Other.BoundsScale;
	bHiddenInGame = Other.bHiddenInGame;
	// Visibility goes through SetVisibility with propagation turned on, not a field copy, so
	// attached children follow the copied flag.
	SetVisibility(Other.GetVisibleFlag(), true);
	ComponentTags = Other.ComponentTags;
	// Runs last so the material list is built from the copied asset and material overrides, not
	// this component's old ones.
	LastMaterials = MakeMaterialList();
}

bool USubdivComponent::ReclaimLegacyStaticInstance(UStaticMeshComponent* StaticMeshComponent)
{
	AActor* Owner = IsValid(StaticMeshComponent) ? StaticMeshComponent->GetOwner() : nullptr;
	if (!IsValid(Owner))
	{
		return false;
	}
	TArray<USubdivComponent*> Components;
	Owner->GetComponents(Components);
	bool bReclaimed = false;
	for (USubdivComponent* Component : Components)
	{
		// Only components parented to this mesh with no source skeletal mesh component are
		// removed; components driven by a skeletal mesh stay.
		if (IsValid(Component) && Component->GetAttachParent() == StaticMeshComponent && !Component->SourceSkeletalMeshComponent)
		{
			// Modify records the component for undo before it is destroyed.
			Component->Modify();
			Component->DestroyComponent();
			bReclaimed = true;
		}
	}
	if (bReclaimed)
	{
		// The mesh's main pass, depth pass and shadow are turned back on only when a component was
		// removed; with none found the mesh is left untouched and false is returned.
		StaticMeshComponent->SetRenderInMainPass(true);
		StaticMeshComponent->SetRenderInDepthPass(true);
		StaticMeshComponent->SetCastShadow(true);
	}
	return bReclaimed;
}
