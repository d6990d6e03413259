#pragma once

#include "CoreMinimal.h"
#include "Subsystems/Subsystem.h"

#include "WorldSubsystem.generated.h"

class UWorld;

/** A subsystem per world: every non-abstract subclass is offered to each world as it is created. */
UCLASS(Abstract)
class ENGINE_API UWorldSubsystem : public USubsystem
{
	GENERATED_BODY()

public:
	/** The world this subsystem belongs to (its outer). */
	UWorld* GetWorld() const;
};
