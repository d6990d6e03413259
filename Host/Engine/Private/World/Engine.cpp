/*
 * Creates the global engine object on first demand and sets up the default materials and a white
 * wireframe material.
 */
#include "Engine/Engine.h"

#include "Materials/Material.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UEngine* GEngine = nullptr;

void UEngine::Init()
{
	check(IsInGameThread());
	UMaterialInterface::InitDefaultMaterials();
	UPackage* Package = CreatePackage(TEXT("/Engine/EngineDebugMaterials"));
	WireframeMaterial = NewObject<UMaterial>(Package, FName(TEXT("WireframeMaterial")), RF_Public);
	WireframeMaterial->SetBaseColor(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
}

UEngine* EnsureEngineInitialized()
{
	check(IsInGameThread());
	if (!GEngine)
	{
		UEngine* Engine = NewObject<UEngine>(GetTransientPackage(), FName(TEXT("Engine")));
		Engine->AddToRoot();
		// GEngine is set before Init, so any call to EnsureEngineInitialized reached from Init
		// gets this engine instead of making another.
		GEngine = Engine;
		Engine->Init();
	}
	return GEngine;
}
