#pragma once

#include "AssetRegistry/IAssetRegistry.h"
#include "CoreMinimal.h"

/** The asset registry's module. */
class ASSETREGISTRY_API FAssetRegistryModule
{
public:
	/** Tells the registry that NewAsset was just made in memory (a new package's asset). Game thread. */
	static void AssetCreated(UObject* NewAsset);

	IAssetRegistry& Get() const { return *IAssetRegistry::Get(); }
};
