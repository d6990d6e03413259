#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

class UObject;

/** The editor's index of assets; the host keeps only its notices of assets made in memory. */
class ASSETREGISTRY_API IAssetRegistry
{
public:
	DECLARE_EVENT_OneParam(IAssetRegistry, FInMemoryAssetCreatedEvent, UObject*);

	static IAssetRegistry* Get();

	/** Broadcast when code tells the registry that it made a new asset in memory. */
	FInMemoryAssetCreatedEvent& OnInMemoryAssetCreated() { return InMemoryAssetCreatedEvent; }

	/** Tells every listener about NewAsset; a null asset is ignored. Game thread. */
	void AssetCreated(UObject* NewAsset);

private:
	FInMemoryAssetCreatedEvent InMemoryAssetCreatedEvent;
};
