/*
 * Gives subsystems their defaults: always created, with nothing to do on initialise or
 * deinitialise; a world subsystem's world is its outer.
 */
#include "Subsystems/Subsystem.h"

#include "Engine/World.h"
#include "Subsystems/WorldSubsystem.h"
#include "Templates/Casts.h"

bool USubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	(void)Outer;
	return true;
}

void USubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	(void)Collection;
}

void USubsystem::Deinitialize()
{
}

UWorld* UWorldSubsystem::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}
