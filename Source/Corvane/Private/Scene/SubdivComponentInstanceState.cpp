#include "SubdivComponent.h"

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
	SetVisibility(Other.GetVisibleFlag(), true);
	ComponentTags = Other.ComponentTags;
	LastMaterials = MakeMaterialList();
}
