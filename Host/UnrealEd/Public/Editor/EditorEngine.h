#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "UObject/ObjectPtr.h"

#include "EditorEngine.generated.h"

class UActorFactory;
class USelection;

/** The editor's engine: its actor factories and its selections. */
UCLASS(Transient)
class UNREALED_API UEditorEngine : public UEngine
{
	GENERATED_BODY()

public:
	/** Factories the editor spawns dropped assets with, in the order they are tried. */
	UPROPERTY()
	TArray<TObjectPtr<UActorFactory>> ActorFactories;

	/** The actors selected in the level editor. */
	USelection* GetSelectedActors() const { return SelectedActors; }
	/** Every selected object (actors, components, assets), as the details panel sees them. */
	USelection* GetSelectedObjects() const { return SelectedObjects; }

	//~ Begin UEngine Interface
	virtual void Init() override;
	//~ End UEngine Interface

private:
	UPROPERTY()
	TObjectPtr<USelection> SelectedActors;
	UPROPERTY()
	TObjectPtr<USelection> SelectedObjects;
};

/** The running editor's engine; null outside the editor (and in tests that make none). */
extern UNREALED_API UEditorEngine* GEditor;
