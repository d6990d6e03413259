#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "Level.generated.h"

class AActor;
class AWorldSettings;
class UWorld;

/** A collection of actors in a world. The world's persistent level holds the world settings first. */
UCLASS()
class ENGINE_API ULevel : public UObject
{
	GENERATED_BODY()

public:
	/** The level's actors in spawn order; destroyed actors are removed. */
	UPROPERTY()
	TArray<TObjectPtr<AActor>> Actors;

	/** The world the level belongs to. */
	UPROPERTY()
	TObjectPtr<UWorld> OwningWorld;

	/** Locked levels are not changed by editor operations. */
	UPROPERTY()
	bool bLocked = false;

	UWorld* GetWorld() const { return OwningWorld; }
	bool IsPersistentLevel() const;
	AWorldSettings* GetWorldSettings() const;
};
