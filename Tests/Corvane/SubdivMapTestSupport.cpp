/*
 * Saves a map world's package to a file, destroys that world and collects garbage, then loads the
 * file back as a fresh editor world with its components registered. It returns null when saving or
 * loading fails.
 */
#include "SubdivMapTestSupport.h"

#include "Engine/World.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

UWorld* SaveAndReopenEditorMap(UWorld* MapWorld, const FString& Filename)
{
	UPackage* Package = MapWorld->GetOutermost();
	FSavePackageArgs Args;
	const bool bSaved = UPackage::SavePackage(Package, MapWorld, *Filename, Args);
	MapWorld->DestroyWorld(false);
	Package->MarkAsGarbage();
	CollectGarbage();
	// MapWorld is already destroyed and marked as garbage at this point, so it is unusable after
	// the call whether or not the save succeeded.
	if (!bSaved)
	{
		return nullptr;
	}

	UPackage* Loaded = LoadPackage(nullptr, *Filename, LOAD_None);
	UWorld* World = Loaded ? UWorld::FindWorldInPackage(Loaded) : nullptr;
	if (World)
	{
		World->WorldType = EWorldType::Editor;
		World->InitWorld();
		World->UpdateWorldComponents(false, false);
	}
	return World;
}
