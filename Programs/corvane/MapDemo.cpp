/*
 * Builds one map from an asset and saves it, then reopens it to exercise conversion and level
 * residency. SaveDemoMap makes an editor world in a new package and spawns a plain actor rooted at
 * a subdiv component. It saves the world, destroys it and collects garbage. RunMapDemo then opens
 * the saved map by the same package name, converts the older actors and lowers every converted
 * actor's level. It finishes by reporting what the residency sweep released.
 */
#include "MapDemo.h"

#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "MapCommands.h"
#include "Misc/PackageName.h"
#include "SubdivActor.h"
#include "SubdivActorConversion.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "SubdivLevelResidency.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

#include <cstdio>

namespace
{
	const TCHAR* const DemoMapName = TEXT("/Game/Demo/DemoMap");

	/** Saves a map holding one older-style actor that shows Asset at ShownLevel; false when it could not be saved. */
	bool SaveDemoMap(USubdivInfo& Asset, int32 ShownLevel)
	{
		UWorld::InitializationValues Values;
		// No render scene is made: this world is only built to be saved and then destroyed.
		Values.bCreateRenderScene = false;
		UPackage* Package = CreatePackage(DemoMapName);
		UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("DemoMap")), Package, true, ERHIFeatureLevel::Num, &Values);
		World->SetFlags(RF_Public | RF_Standalone);
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(TEXT("OlderTorus"));
		AActor* Older = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USubdivComponent* Component = NewObject<USubdivComponent>(Older, TEXT("SubdivComponent"));
		Component->SubdivInfo = &Asset;
		Component->SubdivLevel = ShownLevel;
		Older->SetRootComponent(Component);
		Component->RegisterComponent();
		Older->SetActorLabel(TEXT("Older torus"));
		Older->SetFolderPath(FName(TEXT("Demo")));

		const FString Filename = FPackageName::LongPackageNameToFilename(DemoMapName, FPackageName::GetMapPackageExtension());
		FSavePackageArgs Args;
		const bool bSaved = UPackage::SavePackage(Package, World, *Filename, Args);
		// The world is destroyed and its package is marked as garbage before the collection, so
		// the objects built here are gone before the map is opened again under the same name.
		World->DestroyWorld(false);
		Package->MarkAsGarbage();
		CollectGarbage();
		if (!bSaved)
		{
			std::fprintf(stderr, "Could not save the map %s\n", TCHAR_TO_UTF8(*Filename));
			return false;
		}
		std::printf("\nSaved map %s with an older-style actor showing level %d (%lld bytes)\n", TCHAR_TO_UTF8(*Filename), ShownLevel,
			static_cast<long long>(IFileManager::Get().FileSize(*Filename)));
		return true;
	}
}

int32 RunMapDemo(USubdivInfo& Asset, int32 ShownLevel, int32 LoweredLevel)
{
	if (!SaveDemoMap(Asset, ShownLevel))
	{
		return 1;
	}
	UWorld* World = OpenMap(DemoMapName);
	if (!World)
	{
		return 1;
	}
	RunListActors(World);
	std::printf("Converted %d older actor(s):\n", SubdivActorConversion::ConvertWorld(World));
	RunListActors(World);

	int32 NumLowered = 0;
	for (ASubdivActor* Actor : TActorRange<ASubdivActor>(World))
	{
		if (USubdivComponent* Component = Actor->GetSubdivComponent())
		{
			Component->SubdivLevel = LoweredLevel;
			// Unregistering and registering again rebuilds the component's state at the new level,
			// in place of the one it was registered with.
			Component->UnregisterComponent();
			Component->RegisterComponent();
			++NumLowered;
		}
	}
	// Sweep returns a byte count, which is printed both raw and divided by 1048576 as megabytes.
	const int64 Released = FSubdivLevelResidency::Sweep();
	std::printf("Lowered %d component(s) to level %d; the residency sweep released %lld bytes (%.2f MB)\n", NumLowered, LoweredLevel,
		static_cast<long long>(Released), double(Released) / 1048576.0);
	CloseMap(World);
	return 0;
}
