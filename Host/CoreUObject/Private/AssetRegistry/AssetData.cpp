/*
 * Builds asset descriptions from a loaded object or from an object path and class, and answers
 * load and class queries about them.
 */
#include "AssetRegistry/AssetData.h"

#include "UObject/Class.h"
#include "UObject/Object.h"

FAssetData::FAssetData(const UObject* InAsset)
{
	// A null object leaves every member at its default.
	if (InAsset)
	{
		*this = FAssetData(FSoftObjectPath(InAsset), InAsset->GetClass());
	}
}

FAssetData::FAssetData(const FSoftObjectPath& InObjectPath, UClass* InClass)
	: ObjectPath(InObjectPath), AssetClass(InClass)
{
	if (!ObjectPath.IsNull())
	{
		PackageName = FName(*ObjectPath.GetLongPackageName());
		AssetName = FName(*ObjectPath.GetAssetName());
	}
}

UObject* FAssetData::GetAsset() const
{
	return IsValid() ? ObjectPath.TryLoad() : nullptr;
}

bool FAssetData::IsInstanceOf(const UClass* BaseClass) const
{
	return AssetClass && BaseClass && AssetClass->IsChildOf(BaseClass);
}
