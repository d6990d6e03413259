#include "Factories/ActorFactorySubdivInfo.h"

#include "AssetRegistry/AssetData.h"
#include "SubdivActor.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"

UActorFactorySubdivInfo::UActorFactorySubdivInfo()
{
	DisplayName = NSLOCTEXT("Corvane", "SubdivInfoFactoryName", "Subdiv (Alembic)");
	NewActorClass = ASubdivActor::StaticClass();
}

bool UActorFactorySubdivInfo::CanCreateActorFrom(const FAssetData& AssetData, FText& OutErrorMsg)
{
	if (!AssetData.IsValid() || !AssetData.IsInstanceOf(USubdivInfo::StaticClass()))
	{
		OutErrorMsg = NSLOCTEXT("Corvane", "NotASubdivInfo", "Not a Subdiv Info asset.");
		return false;
	}
	const USubdivInfo* Info = Cast<USubdivInfo>(AssetData.GetAsset());
	if (Info && !Info->SourceAlembicPath.IsEmpty())
	{
		return true;
	}
	// A skeletal cook's component is attached to the placed source mesh, so its asset is never placed alone.
	OutErrorMsg = NSLOCTEXT("Corvane", "NotAlembicSourced",
		"This Subdiv Info was not cooked from an Alembic cache. Drag the source mesh into the level instead -- the subdiv component is attached to it automatically.");
	return false;
}

AActor* UActorFactorySubdivInfo::SpawnActor(UObject* InAsset, ULevel* InLevel, const FTransform& InTransform, const FActorSpawnParameters& InSpawnParams)
{
	AActor* NewActor = Super::SpawnActor(InAsset, InLevel, InTransform, InSpawnParams);
	if (NewActor)
	{
		NewActor->SetActorTransform(InTransform, false, nullptr, ETeleportType::None);
	}
	return NewActor;
}

void UActorFactorySubdivInfo::PostSpawnActor(UObject* Asset, AActor* NewActor)
{
	Super::PostSpawnActor(Asset, NewActor);
	USubdivInfo* Info = Cast<USubdivInfo>(Asset);
	ASubdivActor* SubdivActor = Cast<ASubdivActor>(NewActor);
	USubdivComponent* Component = SubdivActor ? SubdivActor->GetSubdivComponent() : nullptr;
	if (Info && Component)
	{
		Component->SubdivInfo = Info;
		// The cage level always exists, whatever the asset cooked above it.
		Component->SubdivLevel = 0;
		// The component registered at spawn with no asset; its proxy is made again for the new one.
		Component->MarkRenderStateDirty();
	}
}
