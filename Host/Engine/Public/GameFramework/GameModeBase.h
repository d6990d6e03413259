#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Info.h"

#include "GameModeBase.generated.h"

/** The rules of a game world; the world's authority has exactly one. */
UCLASS(BlueprintType)
class ENGINE_API AGameModeBase : public AInfo
{
	GENERATED_BODY()
};
