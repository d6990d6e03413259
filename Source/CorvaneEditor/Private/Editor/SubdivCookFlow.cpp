/*
 * Reads an Alembic-driven component's frame range from its Subdiv Info asset, turns it into slider
 * and clamp metadata on a Frame property handle, and collects the subdivision components attached
 * directly to selected skeletal mesh components.
 */
#include "Editor/SubdivCookFlow.h"

#include "Components/SkeletalMeshComponent.h"
#include "PropertyHandle.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"

TOptional<FSubdivFrameRange> GetAlembicFrameRange(const USubdivComponent* Component)
{
	if (!Component || !Component->IsAlembicSource() || !Component->SubdivInfo)
	{
		return {};
	}
	const USubdivInfo& Info = *Component->SubdivInfo;
	// An inverted range counts as none, so the Frame handle keeps its defaults.
	if (Info.AlembicEndFrame < Info.AlembicStartFrame)
	{
		return {};
	}
	return FSubdivFrameRange{Info.AlembicStartFrame, Info.AlembicEndFrame};
}

void ApplyFrameRangeMetadata(const USubdivComponent* Component, IPropertyHandle& FrameHandle)
{
	const TOptional<FSubdivFrameRange> Range = GetAlembicFrameRange(Component);
	if (!Range)
	{
		return;
	}
	const FString First = FString::FromInt(Range->FirstFrame);
	const FString Last = FString::FromInt(Range->LastFrame);
	// Slider and clamp share the bounds: a cache of frames 10 to 40 limits both dragging and typed
	// values to 10..40.
	FrameHandle.SetInstanceMetaData(TEXT("UIMin"), First);
	FrameHandle.SetInstanceMetaData(TEXT("UIMax"), Last);
	FrameHandle.SetInstanceMetaData(TEXT("ClampMin"), First);
	FrameHandle.SetInstanceMetaData(TEXT("ClampMax"), Last);
}

TArray<USubdivComponent*> FindAttachedSubdivComponents(const TArray<UObject*>& Objects)
{
	TArray<USubdivComponent*> Found;
	for (UObject* Object : Objects)
	{
		const USkeletalMeshComponent* SkeletalComponent = Cast<USkeletalMeshComponent>(Object);
		if (!SkeletalComponent)
		{
			continue;
		}
		for (USceneComponent* Child : SkeletalComponent->GetAttachChildren())
		{
			if (USubdivComponent* SubdivChild = Cast<USubdivComponent>(Child))
			{
				Found.AddUnique(SubdivChild);
			}
		}
	}
	return Found;
}
