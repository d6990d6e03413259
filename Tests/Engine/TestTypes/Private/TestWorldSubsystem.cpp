/*
 * Implements a world subsystem made only for game worlds. It logs its initialize and deinitialize
 * steps, with the world's name, under component id 0 in FTestLifecycleLog.
 */
#include "TestWorldSubsystem.h"

#include "Engine/World.h"
#include "TestLifecycleLog.h"
#include "Templates/Casts.h"

bool UTestWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	const UWorld* World = Cast<UWorld>(Outer);
	// A null outer, or one that is not a world, yields false.
	return World && World->WorldType == EWorldType::Game;
}

void UTestWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	FTestLifecycleLog::Record(*(TEXT("Initialize ") + GetWorld()->GetName()), 0);
}

void UTestWorldSubsystem::Deinitialize()
{
	FTestLifecycleLog::Record(*(TEXT("Deinitialize ") + GetWorld()->GetName()), 0);
	Super::Deinitialize();
}
