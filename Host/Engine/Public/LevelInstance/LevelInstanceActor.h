#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "LevelInstance/LevelInstanceInterface.h"

#include "LevelInstanceActor.generated.h"

/** A placed level instance. Its level is added to the instance's world by LoadLevelInstance. Game thread. */
UCLASS()
class ENGINE_API ALevelInstance : public AActor, public ILevelInstanceInterface
{
	GENERATED_BODY()

public:
	/** Makes the instance's level in this actor's world; a second call does nothing. */
	void LoadLevelInstance();
	/** Opens the level for editing in place; false when it is not loaded. */
	bool EnterEdit();
	/** Closes the editing session. */
	void ExitEdit();

	//~ Begin ILevelInstanceInterface Interface
	virtual ULevel* GetLoadedLevel() const override { return LoadedLevel; }
	virtual bool IsEditing() const override { return bEditing; }
	//~ End ILevelInstanceInterface Interface

private:
	UPROPERTY(Transient)
	TObjectPtr<ULevel> LoadedLevel;

	bool bEditing = false;
};
