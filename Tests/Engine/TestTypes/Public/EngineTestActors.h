#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameModeBase.h"

#include "EngineTestActors.generated.h"

class UTestPrimitiveComponent;

/** One component or actor tick, in the order the world ran them. */
struct FTestTickRecord
{
	FName Name;
	ETickingGroup Group = TG_PrePhysics;
	float DeltaTime = 0.0f;
	ELevelTick TickType = LEVELTICK_All;
};

/** Ticks, recording each tick in a shared list. */
UCLASS()
class ENGINETESTTYPES_API UTickRecorderComponent : public UActorComponent
{
	GENERATED_BODY()

public:
	UTickRecorderComponent();

	static TArray<FTestTickRecord>& GetTicks();

	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
};

/**
 * An actor whose constructor makes a root scene component, a test primitive attached to it and a tick
 * recorder, in that order.
 */
UCLASS()
class ENGINETESTTYPES_API ATestActor : public AActor
{
	GENERATED_BODY()

public:
	ATestActor();

	UPROPERTY()
	TObjectPtr<USceneComponent> Root;

	UPROPERTY()
	TObjectPtr<UTestPrimitiveComponent> Primitive;

	UPROPERTY()
	TObjectPtr<UTickRecorderComponent> Recorder;
};

/** An actor that ticks itself, recording into UTickRecorderComponent's list. */
UCLASS()
class ENGINETESTTYPES_API ATickingTestActor : public AActor
{
	GENERATED_BODY()

public:
	ATickingTestActor();

	virtual void Tick(float DeltaSeconds) override;
};

UCLASS()
class ENGINETESTTYPES_API ATestGameMode : public AGameModeBase
{
	GENERATED_BODY()
};

UCLASS()
class ENGINETESTTYPES_API ADerivedTestGameMode : public ATestGameMode
{
	GENERATED_BODY()
};
