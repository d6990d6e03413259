#include "MapDemo.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "MapCommands.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "RHI.h"
#include "SceneViewFraming.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"
#include "SubdivLevelResidency.h"
#include "SubdivStage.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

#include <cstdio>

namespace
{
	const TCHAR* const DemoMapName = TEXT("/Game/Demo/DemoMap");
	const TCHAR* const DemoMeshName = TEXT("/Game/Demo/TorusMesh");
	const FIntPoint MapImageSize(640, 480);
	/** Gap between the two surfaces of the map, in widths of the cage, so both show large in one frame. */
	constexpr double PlacedMeshSpacing = 1.5;

	/** Beside the older actor, one and a half cage widths along Y. */
	FVector PlacedMeshLocation(const USubdivInfo& Asset)
	{
		FBox3f CageBox(ForceInit);
		for (const FVector3f& Point : Asset.CageVertices)
		{
			CageBox += Point;
		}
		return FVector(0.0, PlacedMeshSpacing * double(CageBox.GetSize().Y), 0.0);
	}

	bool SavePackageAs(UPackage* Package, UObject* Asset, const FString& Extension)
	{
		const FString Filename = FPackageName::LongPackageNameToFilename(Package->GetName(), Extension);
		FSavePackageArgs Args;
		if (!UPackage::SavePackage(Package, Asset, *Filename, Args))
		{
			std::fprintf(stderr, "Could not save %s\n", TCHAR_TO_UTF8(*Filename));
			return false;
		}
		return true;
	}

	/** Saves a skeletal mesh asset whose subdivision user data names Asset at ShownLevel; null when it could not be saved. */
	USkeletalMesh* SaveUserDataMesh(USubdivInfo& Asset, int32 ShownLevel)
	{
		UPackage* Package = CreatePackage(DemoMeshName);
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Package, FName(*FPackageName::GetShortName(DemoMeshName)), RF_Public | RF_Standalone);
		USubdivAssetUserData* UserData = USubdivAssetUserData::AttachOrUpdate(Mesh, &Asset);
		UserData->SubdivLevel = ShownLevel;
		return SavePackageAs(Package, Mesh, FPackageName::GetAssetPackageExtension()) ? Mesh : nullptr;
	}

	/**
	 * Saves a map holding one older-style actor that shows Asset at ShownLevel and a placed skeletal mesh whose asset carries
	 * user data for Asset; false when it could not be saved.
	 */
	bool SaveDemoMap(USubdivInfo& Asset, int32 ShownLevel)
	{
		USkeletalMesh* Mesh = SaveUserDataMesh(Asset, ShownLevel);
		if (!Mesh)
		{
			return false;
		}
		UWorld::InitializationValues Values;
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

		// Saved before the world's start-up scan, as a mesh dropped into a level and saved at once.
		Parameters.Name = FName(TEXT("PlacedTorusMesh"));
		const FVector Location = PlacedMeshLocation(Asset);
		AActor* Placed = World->SpawnActor(AActor::StaticClass(), &Location, nullptr, Parameters);
		USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(Placed, TEXT("TorusMesh"));
		Source->SetSkeletalMeshAsset(Mesh);
		Placed->SetRootComponent(Source);
		Source->RegisterComponent();
		Placed->SetActorLocation(Location);
		Placed->SetActorLabel(TEXT("Placed torus mesh"));

		const FString Filename = FPackageName::LongPackageNameToFilename(DemoMapName, FPackageName::GetMapPackageExtension());
		const bool bSaved = SavePackageAs(Package, World, FPackageName::GetMapPackageExtension());
		World->DestroyWorld(false);
		Package->MarkAsGarbage();
		Mesh->ClearFlags(RF_Standalone);
		Mesh->GetOutermost()->MarkAsGarbage();
		Mesh->MarkAsGarbage();
		CollectGarbage();
		if (!bSaved)
		{
			return false;
		}
		std::printf("\nSaved map %s with an older-style actor showing level %d and a placed skeletal mesh whose asset %s carries "
					"subdivision user data (%lld bytes)\n",
			TCHAR_TO_UTF8(*Filename), ShownLevel, TCHAR_TO_UTF8(DemoMeshName), static_cast<long long>(IFileManager::Get().FileSize(*Filename)));
		return true;
	}

	/**
	 * Draws one frame of the opened map into Saved/Renders/DemoMap.png after one tick of Asset's frame time (so its components
	 * play), framed on everything it draws; false when it could not.
	 */
	bool RenderMap(UWorld& World, const USubdivInfo& Asset)
	{
		if (!IsRHIInitialized())
		{
			std::printf("Map render skipped: no Vulkan device could be used (%s).\n", TCHAR_TO_UTF8(*GetRHIInitError()));
			return true;
		}
		const FString Path = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("Renders") / TEXT("DemoMap.png"));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		FSubdivStage Stage(World, MapImageSize);
		FStageFrameTimes Times;
		Stage.Tick(GetFrameSeconds(Asset), Times);
		TArray<FColor> Pixels;
		FString Error;
		if (!Stage.Draw(Stage.FrameBounds(Stage.GetDrawnBounds()), Pixels, Times, Error) || !SavePng(Path, MapImageSize, Pixels, Error))
		{
			std::fprintf(stderr, "Could not render the map: %s\n", TCHAR_TO_UTF8(*Error));
			return false;
		}
		std::printf("Rendered one frame of the map: %s\n", TCHAR_TO_UTF8(*Path));
		return true;
	}
}

int32 RunMapDemo(USubdivInfo& Asset, int32 ShownLevel, int32 LoweredLevel)
{
	if (!SaveDemoMap(Asset, ShownLevel))
	{
		return 1;
	}
	// Opening runs the editor's first frames: the older actor is converted and the placed mesh gets its component.
	UWorld* World = OpenMap(DemoMapName);
	if (!World)
	{
		return 1;
	}
	RunListActors(World);
	if (!RenderMap(*World, Asset))
	{
		CloseMap(World);
		return 1;
	}

	// Every surface of the map is lowered, the auto-attached one too, so no component shows the levels above any more.
	int32 NumLowered = 0;
	for (AActor* Actor : TActorRange<AActor>(World))
	{
		TArray<USubdivComponent*> Components;
		Actor->GetComponents(Components);
		for (USubdivComponent* Component : Components)
		{
			Component->SubdivLevel = LoweredLevel;
			Component->UnregisterComponent();
			Component->RegisterComponent();
			++NumLowered;
		}
	}
	const int64 Released = FSubdivLevelResidency::Sweep();
	std::printf("Lowered %d component(s) to level %d; the residency sweep released %lld bytes (%.2f MB)\n", NumLowered, LoweredLevel,
		static_cast<long long>(Released), double(Released) / 1048576.0);
	CloseMap(World);
	return 0;
}
