#pragma once

#include "CoreMinimal.h"
#include "Subsystems/WorldSubsystem.h"

#include "LevelInstanceSubsystem.generated.h"

class ILevelInstanceInterface;
class ULevel;

/** Finds the level instances of a world; made for editor worlds only. */
UCLASS()
class ENGINE_API ULevelInstanceSubsystem : public UWorldSubsystem
{
	GENERATED_BODY()

public:
	/** The level instance whose level Level is, or null for a level of no instance. */
	ILevelInstanceInterface* GetOwningLevelInstance(const ULevel* Level) const;

	//~ Begin USubsystem Interface
	virtual bool ShouldCreateSubsystem(UObject* Outer) const override;
	//~ End USubsystem Interface
};
