#pragma once

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "UObject/Object.h"

#include "ActorFactory.generated.h"

struct FAssetData;
class AActor;
class ULevel;

/** Makes actors from assets dropped into a level. The editor engine keeps a list of them. */
UCLASS(Abstract, Transient)
class UNREALED_API UActorFactory : public UObject
{
	GENERATED_BODY()

public:
	/** Shown where the editor offers the factory. */
	FText DisplayName;
	/** The class of actor the factory spawns; classes live for the whole process. */
	UClass* NewActorClass = nullptr;

	/** Whether an actor can be made from AssetData; a refusal may say why in OutErrorMsg. The base accepts nothing. */
	virtual bool CanCreateActorFrom(const FAssetData& AssetData, FText& OutErrorMsg);
	/**
	 * The drop path: SpawnActor, then PostSpawnActor on what it spawned. Returns the actor, or null when
	 * nothing was spawned (no level, no world, no actor class).
	 */
	AActor* CreateActor(UObject* Asset, ULevel* InLevel, const FTransform& SpawnTransform, const FActorSpawnParameters& InSpawnParams = FActorSpawnParameters());

protected:
	/** Spawns NewActorClass into InLevel's world and level at SpawnTransform; null when it cannot. */
	virtual AActor* SpawnActor(UObject* InAsset, ULevel* InLevel, const FTransform& InTransform, const FActorSpawnParameters& InSpawnParams);
	/** Configures a freshly spawned actor from the asset it was made from; the base changes nothing. */
	virtual void PostSpawnActor(UObject* Asset, AActor* NewActor);
};
