#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "ActorFactory.generated.h"

/** Makes actors from assets dropped into a level. The editor engine keeps a list of them. */
UCLASS(Abstract, Transient)
class UNREALED_API UActorFactory : public UObject
{
	GENERATED_BODY()

public:
	/** Shown where the editor offers the factory. */
	FText DisplayName;
	/** The class of actor the factory spawns; classes live for the whole process. */
	UClass* NewActorClass = nullptr;
};
