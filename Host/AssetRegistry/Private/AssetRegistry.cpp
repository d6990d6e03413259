/*
 * One function-local registry, built on the first Get, serves both IAssetRegistry::Get and the
 * module's static AssetCreated, which only forwards to it; listeners hear only about non-null
 * assets.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "CoreGlobals.h"

IAssetRegistry* IAssetRegistry::Get()
{
	static IAssetRegistry Registry;
	return &Registry;
}

void IAssetRegistry::AssetCreated(UObject* NewAsset)
{
	check(IsInGameThread());
	if (NewAsset != nullptr)
	{
		InMemoryAssetCreatedEvent.Broadcast(NewAsset);
	}
}

void FAssetRegistryModule::AssetCreated(UObject* NewAsset)
{
	IAssetRegistry::Get()->AssetCreated(NewAsset);
}
