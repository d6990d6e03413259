#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "Engine.generated.h"

class UMaterial;

/** The engine object: what every world shares. */
UCLASS(Transient)
class ENGINE_API UEngine : public UObject
{
	GENERATED_BODY()

public:
	/** The material debug views draw wireframes with. */
	UPROPERTY()
	TObjectPtr<UMaterial> WireframeMaterial;

	/** Loads the engine's materials. Game thread. */
	virtual void Init();
};

/**
 * The process's engine, made (and rooted) on the game thread before the first world, as the engine
 * loop does before it loads a map. Null until then.
 */
extern ENGINE_API UEngine* GEngine;

/** Makes GEngine when it does not exist yet. Game thread. */
ENGINE_API UEngine* EnsureEngineInitialized();
