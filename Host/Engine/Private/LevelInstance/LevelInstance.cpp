/*
 * Gives a level instance actor its own empty level in its world and tracks whether the instance is
 * being edited. The level instance subsystem, which is created only for editor and editor-preview
 * worlds, finds the instance that owns a level by scanning the world's level instance actors.
 */
#include "LevelInstance/LevelInstanceActor.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "LevelInstance/LevelInstanceSubsystem.h"

void ALevelInstance::LoadLevelInstance()
{
	UWorld* World = GetWorld();
	if (LoadedLevel || !World)
	{
		return;
	}
	// MakeUniqueObjectName keeps two instances with the same actor name from colliding on the
	// actor name plus _Level.
	ULevel* Level = NewObject<ULevel>(World, MakeUniqueObjectName(World, ULevel::StaticClass(), FName(*(GetName() + TEXT("_Level")))), RF_Transactional);
	Level->OwningWorld = World;
	World->AddLevel(Level);
	LoadedLevel = Level;
}

bool ALevelInstance::EnterEdit()
{
	// Editing starts only after LoadLevelInstance has made the level; otherwise the flag stays
	// false.
	bEditing = LoadedLevel != nullptr;
	return bEditing;
}

void ALevelInstance::ExitEdit()
{
	bEditing = false;
}

ILevelInstanceInterface* ULevelInstanceSubsystem::GetOwningLevelInstance(const ULevel* Level) const
{
	if (!Level)
	{
		return nullptr;
	}
	// This is a linear scan over every level instance actor, and the first one whose loaded level
	// matches is returned.
	for (ALevelInstance* Instance : TActorRange<ALevelInstance>(GetWorld()))
	{
		if (Instance->GetLoadedLevel() == Level)
		{
			return Instance;
		}
	}
	return nullptr;
}

bool ULevelInstanceSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	const UWorld* World = Cast<UWorld>(Outer);
	return World && (World->WorldType == EWorldType::Editor || World->WorldType == EWorldType::EditorPreview);
}
