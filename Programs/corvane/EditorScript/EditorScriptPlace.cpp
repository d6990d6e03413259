/*
 * Loads an asset and spawns it into the world's persistent level through the first editor actor
 * factory that accepts it. The actor is spawned at the identity transform and labelled with the
 * script's name. Factories are tried in the editor's order. A refusal is only remembered so the
 * final error can quote the first reason given.
 */
#include "EditorScriptPlace.h"

#include "ActorFactories/ActorFactory.h"
#include "AssetRegistry/AssetData.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "ScopedTransaction.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

bool PlaceEditorScriptAsset(UWorld& World, const TArray<FString>& Args, FString& OutError)
{
	// Exactly ASSET and LABEL; an extra or missing word is refused before anything loads.
	if (Args.Num() != 2)
	{
		OutError = TEXT("usage: place ASSET LABEL");
		return false;
	}
	UObject* Asset = LoadObject<UObject>(nullptr, *Args[0]);
	if (!Asset)
	{
		OutError = FString::Printf(TEXT("no asset '%s'"), *Args[0]);
		return false;
	}
	const FAssetData AssetData(Asset);
	FText FirstRefusal;
	for (UActorFactory* Factory : GEditor->ActorFactories)
	{
		FText Refusal;
		if (!Factory || !Factory->CanCreateActorFrom(AssetData, Refusal))
		{
			// Keeps the first non-empty reason. A null factory leaves Refusal empty, so it never
			// supplies one; e.g. refusals "", "not a mesh", "x" leave "not a mesh".
			FirstRefusal = FirstRefusal.IsEmpty() ? Refusal : FirstRefusal;
			continue;
		}
		// Scoped to this iteration, so the spawn and the label form one undo step that closes when
		// the function returns.
		const FScopedTransaction Transaction(NSLOCTEXT("UnrealEd", "CreateActor", "Create Actor"));
		AActor* Actor = Factory->CreateActor(Asset, World.PersistentLevel, FTransform::Identity);
		if (!Actor)
		{
			OutError = FString::Printf(TEXT("%s could not spawn an actor for '%s'"), *Factory->GetClass()->GetName(), *Args[0]);
			return false;
		}
		Actor->SetActorLabel(Args[1]);
		std::fprintf(stdout, "placed %s %s\n", TCHAR_TO_UTF8(*Args[1]), TCHAR_TO_UTF8(*Actor->GetClass()->GetName()));
		return true;
	}
	// The ": " separator is added only with a reason, e.g. "no actor factory takes '/Game/A.A'"
	// when every refusal was empty.
	OutError = FString::Printf(TEXT("no actor factory takes '%s'%s%s"), *Args[0], FirstRefusal.IsEmpty() ? TEXT("") : TEXT(": "), *FirstRefusal.ToString());
	return false;
}
