#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Editor/TransactionBuffer.h"
#include "UObject/ObjectPtr.h"

#include <memory>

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

	/** Opens an undoable step (or joins the open one); returns its nesting depth. */
	int32 BeginTransaction(const FText& Description);
	void EndTransaction();
	/** Drops the open step without keeping it. */
	void CancelTransaction(int32 Index);
	bool UndoTransaction(bool bCanRedo = true);
	bool RedoTransaction();
	FTransactionBuffer& GetTransactionBuffer() { return *Trans; }
	/** The context of the world being edited (not a play-in-editor world). */
	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false);

	//~ Begin UEngine Interface
	virtual void Init() override;
	//~ End UEngine Interface

private:
	UPROPERTY()
	TObjectPtr<USelection> SelectedActors;
	UPROPERTY()
	TObjectPtr<USelection> SelectedObjects;
	FWorldContext EditorWorldContext;
	std::unique_ptr<FTransactionBuffer> Trans = std::make_unique<FTransactionBuffer>();
};

/** The running editor's engine; null outside the editor (and in tests that make none). */
extern UNREALED_API UEditorEngine* GEditor;
