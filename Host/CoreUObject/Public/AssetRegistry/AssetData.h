#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"

class UClass;
class UObject;

/** What is known of an asset without loading it: its package, name and class. */
struct COREUOBJECT_API FAssetData
{
	FAssetData() = default;
	/** Describes a loaded asset; an empty description for null. */
	explicit FAssetData(const UObject* InAsset);
	/** Describes an asset by its object path ("/Game/Path/Package.Object") and class, loaded or not. */
	FAssetData(const FSoftObjectPath& InObjectPath, UClass* InClass);

	/** It names a package and an asset. */
	bool IsValid() const { return !PackageName.IsNone() && !AssetName.IsNone(); }
	/** The asset, loading its package when it is not in memory; null when it cannot be found. */
	UObject* GetAsset() const;
	FSoftObjectPath GetSoftObjectPath() const { return ObjectPath; }
	FString GetObjectPathString() const { return ObjectPath.ToString(); }
	UClass* GetClass() const { return AssetClass; }
	/** The asset's class is BaseClass or derives from it. */
	bool IsInstanceOf(const UClass* BaseClass) const;

	FName PackageName;
	FName AssetName;

private:
	FSoftObjectPath ObjectPath;
	UClass* AssetClass = nullptr;
};
