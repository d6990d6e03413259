/*
 * Defines test actors and a component that add each tick to one function-local static list, so a
 * test can read back the order, group, delta and tick type the world used. ATestActor builds a
 * root, a test primitive attached to it and a recorder. ATickingTestActor records its own actor
 * tick into the same list.
 */
#include "EngineTestActors.h"

#include "TestPrimitiveComponent.h"

UTickRecorderComponent::UTickRecorderComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

TArray<FTestTickRecord>& UTickRecorderComponent::GetTicks()
{
	// Shared by every recorder and ATickingTestActor. Nothing here clears it, so tests reset it
	// themselves.
	static TArray<FTestTickRecord> Ticks;
	return Ticks;
}

void UTickRecorderComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	// The group comes from the tick function that actually ran, so a group set through
	// SetTickGroup shows up here.
	GetTicks().Add(FTestTickRecord{GetFName(), ThisTickFunction->TickGroup, DeltaTime, TickType});
}

ATestActor::ATestActor()
{
	Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
	SetRootComponent(Root);
	Primitive = CreateDefaultSubobject<UTestPrimitiveComponent>(TEXT("Primitive"));
	Primitive->SetupAttachment(Root);
	Recorder = CreateDefaultSubobject<UTickRecorderComponent>(TEXT("Recorder"));
}

ATickingTestActor::ATickingTestActor()
{
	PrimaryActorTick.bCanEverTick = true;
}

void ATickingTestActor::Tick(float DeltaSeconds)
{
	UTickRecorderComponent::GetTicks().Add(FTestTickRecord{GetFName(), PrimaryActorTick.TickGroup, DeltaSeconds, LEVELTICK_All});
}
