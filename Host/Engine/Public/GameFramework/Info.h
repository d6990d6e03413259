#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

#include "Info.generated.h"

/** An actor that is not placed to be seen: it carries information or rules. */
UCLASS(Abstract)
class ENGINE_API AInfo : public AActor
{
	GENERATED_BODY()
};
