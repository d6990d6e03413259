#pragma once

#include "CoreMinimal.h"
#include "Subsystems/WorldSubsystem.h"

#include "TestWorldSubsystem.generated.h"

/** Made for game worlds only; records "Initialize" and "Deinitialize" with its world's name in the lifecycle log (id 0). */
UCLASS()
class ENGINETESTTYPES_API UTestWorldSubsystem : public UWorldSubsystem
{
	GENERATED_BODY()

public:
	//~ Begin USubsystem Interface
	virtual bool ShouldCreateSubsystem(UObject* Outer) const override;
	virtual void Initialize(FSubsystemCollectionBase& Collection) override;
	virtual void Deinitialize() override;
	//~ End USubsystem Interface
};
