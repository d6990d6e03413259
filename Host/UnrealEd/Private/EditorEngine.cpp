/*
 * Gives the editor engine its two selections and hands each transaction call to Trans, on the game
 * thread only. A test control creates one rooted editor engine as GEditor on demand and tears it
 * down.
 */
#include "Editor/EditorEngine.h"

#include "Selection.h"
#include "Tests/EditorEngineTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UEditorEngine* GEditor = nullptr;

void UEditorEngine::Init()
{
	check(IsInGameThread());
	// The engine's debug materials belong to GEngine; the editor engine only adds its selections.
	SelectedActors = NewObject<USelection>(this, FName(TEXT("SelectedActors")));
	SelectedObjects = NewObject<USelection>(this, FName(TEXT("SelectedObjects")));
}

FWorldContext& UEditorEngine::GetEditorWorldContext(bool)
{
	return EditorWorldContext;
}

int32 UEditorEngine::BeginTransaction(const FText& Description)
{
	check(IsInGameThread());
	return Trans->Begin(Description);
}

void UEditorEngine::EndTransaction()
{
	check(IsInGameThread());
	Trans->End();
}

void UEditorEngine::CancelTransaction(int32)
{
	check(IsInGameThread());
	Trans->Cancel();
}

bool UEditorEngine::UndoTransaction(bool)
{
	check(IsInGameThread());
	return Trans->Undo();
}

bool UEditorEngine::RedoTransaction()
{
	check(IsInGameThread());
	return Trans->Redo();
}

UEditorEngine* FEditorEngineTestControl::Create()
{
	check(IsInGameThread());
	if (!GEditor)
	{
		UEditorEngine* Editor = NewObject<UEditorEngine>(GetTransientPackage());
		// Rooting keeps the engine from garbage collection while GEditor points at it. Destroy
		// undoes this.
		Editor->AddToRoot();
		GEditor = Editor;
		Editor->Init();
	}
	return GEditor;
}

void FEditorEngineTestControl::Destroy()
{
	check(IsInGameThread());
	if (GEditor)
	{
		// Reset cancels any open transaction, which detaches GUndo, and drops the recorded history
		// before the engine is unrooted.
		GEditor->GetTransactionBuffer().Reset();
		GEditor->RemoveFromRoot();
		GEditor = nullptr;
	}
}
