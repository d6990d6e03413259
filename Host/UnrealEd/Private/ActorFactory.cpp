/*
 * Spawns an actor of NewActorClass into a given level, then lets PostSpawnActor adjust it. The
 * base factory accepts no asset and does nothing after spawning, so subclasses override those
 * steps.
 */
#include "ActorFactories/ActorFactory.h"

#include "AssetRegistry/AssetData.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

bool UActorFactory::CanCreateActorFrom(const FAssetData&, FText&)
{
	return false;
}

AActor* UActorFactory::CreateActor(UObject* Asset, ULevel* InLevel, const FTransform& SpawnTransform, const FActorSpawnParameters& InSpawnParams)
{
	AActor* NewActor = SpawnActor(Asset, InLevel, SpawnTransform, InSpawnParams);
	if (NewActor)
	{
		PostSpawnActor(Asset, NewActor);
	}
	return NewActor;
}

AActor* UActorFactory::SpawnActor(UObject*, ULevel* InLevel, const FTransform& InTransform, const FActorSpawnParameters& InSpawnParams)
{
	UWorld* World = InLevel ? InLevel->GetWorld() : nullptr;
	if (!World || !NewActorClass)
	{
		return nullptr;
	}
	// The caller's parameters are copied so that OverrideLevel can force the spawn into InLevel
	// without changing them.
	FActorSpawnParameters SpawnParams = InSpawnParams;
	SpawnParams.OverrideLevel = InLevel;
	return World->SpawnActor(NewActorClass, &InTransform, SpawnParams);
}

void UActorFactory::PostSpawnActor(UObject*, AActor*)
{
}
