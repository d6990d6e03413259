/*
 * Answers whether a level is its world's persistent one, and finds the level's world settings: the
 * first such actor in Actors, or null.
 */
#include "Engine/Level.h"

#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"

bool ULevel::IsPersistentLevel() const
{
	return OwningWorld && OwningWorld->PersistentLevel == this;
}

AWorldSettings* ULevel::GetWorldSettings() const
{
	for (AActor* Actor : Actors)
	{
		if (AWorldSettings* Settings = Cast<AWorldSettings>(Actor))
		{
			return Settings;
		}
	}
	return nullptr;
}
