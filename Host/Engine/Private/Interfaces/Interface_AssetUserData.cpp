/*
 * Manages an array of asset user data objects exposed by the implementing type through
 * GetMutableAssetUserDataArray. Adding first removes every entry of the same exact class. Lookups
 * and removals compare GetClass for equality, so a subclass never matches its parent class.
 */
#include "Interfaces/Interface_AssetUserData.h"

#include "Engine/AssetUserData.h"

void IInterface_AssetUserData::AddAssetUserData(UAssetUserData* InUserData)
{
	// A null argument is ignored, and existing entries are left untouched.
	if (InUserData == nullptr)
	{
		return;
	}
	RemoveUserDataOfClass(InUserData->GetClass());
	GetMutableAssetUserDataArray().Add(InUserData);
}

UAssetUserData* IInterface_AssetUserData::GetAssetUserDataOfClass(UClass* InUserDataClass)
{
	for (const TObjectPtr<UAssetUserData>& Entry : GetMutableAssetUserDataArray())
	{
		if (Entry != nullptr && Entry->GetClass() == InUserDataClass)
		{
			return Entry.Get();
		}
	}
	return nullptr;
}

void IInterface_AssetUserData::RemoveUserDataOfClass(UClass* InUserDataClass)
{
	TArray<TObjectPtr<UAssetUserData>>& UserData = GetMutableAssetUserDataArray();
	// Walking backwards keeps the indices still to visit valid after RemoveAt shifts later entries
	// down. Every match is removed, not only the first.
	for (int32 Index = UserData.Num() - 1; Index >= 0; --Index)
	{
		if (UserData[Index] != nullptr && UserData[Index]->GetClass() == InUserDataClass)
		{
			UserData.RemoveAt(Index);
		}
	}
}
