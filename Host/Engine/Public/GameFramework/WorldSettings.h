#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Info.h"

#include "WorldSettings.generated.h"

class AGameModeBase;

/** Per-world settings: the first actor of a world's persistent level. */
UCLASS()
class ENGINE_API AWorldSettings : public AInfo
{
	GENERATED_BODY()

public:
	/** The game mode a game world makes in UWorld::SetGameMode; null for the engine's AGameModeBase. */
	UClass* DefaultGameMode = nullptr;
};
