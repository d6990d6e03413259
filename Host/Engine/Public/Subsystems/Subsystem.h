#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "Subsystem.generated.h"

class USubsystem;

/** The set of subsystems one outer (a world) owns; passed to Initialize. */
class ENGINE_API FSubsystemCollectionBase
{
public:
	virtual ~FSubsystemCollectionBase() = default;
};

/**
 * An object whose lifetime the engine ties to an outer: made when the outer starts, when its class's
 * default object agrees in ShouldCreateSubsystem, and deinitialised before the outer ends.
 */
UCLASS(Abstract)
class ENGINE_API USubsystem : public UObject
{
	GENERATED_BODY()

public:
	/** Asked on the class default object before an instance is made for Outer. */
	virtual bool ShouldCreateSubsystem(UObject* Outer) const;
	virtual void Initialize(FSubsystemCollectionBase& Collection);
	virtual void Deinitialize();
};
