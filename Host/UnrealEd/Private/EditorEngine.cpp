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

UEditorEngine* FEditorEngineTestControl::Create()
{
	check(IsInGameThread());
	if (!GEditor)
	{
		UEditorEngine* Editor = NewObject<UEditorEngine>(GetTransientPackage());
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
		GEditor->RemoveFromRoot();
		GEditor = nullptr;
	}
}
