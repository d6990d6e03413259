#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/WeakObjectPtr.h"

#include "Engine.generated.h"

class UMaterial;
class UWorld;

/** One world the engine runs and what kind of world it is; the editor's context holds the level being edited. */
struct FWorldContext
{
	/** The world of the context; null before one is set and after it is destroyed. */
	UWorld* World() const { return ThisCurrentWorld.Get(); }
	void SetCurrentWorld(UWorld* InWorld) { ThisCurrentWorld = InWorld; }

private:
	TWeakObjectPtr<UWorld> ThisCurrentWorld;
};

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
