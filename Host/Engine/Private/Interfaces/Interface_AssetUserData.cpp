#include "Interfaces/Interface_AssetUserData.h"

#include "Engine/AssetUserData.h"

void IInterface_AssetUserData::AddUserDataTo(TArray<TObjectPtr<UAssetUserData>>& UserData, UAssetUserData* InUserData)
{
	if (InUserData == nullptr)
	{
		return;
	}
	RemoveUserDataOfClassFrom(UserData, InUserData->GetClass());
	UserData.Add(InUserData);
}

UAssetUserData* IInterface_AssetUserData::FindUserDataOfClass(const TArray<TObjectPtr<UAssetUserData>>& UserData, UClass* InUserDataClass)
{
	for (const TObjectPtr<UAssetUserData>& Entry : UserData)
	{
		if (Entry != nullptr && Entry->GetClass() == InUserDataClass)
		{
			return Entry.Get();
		}
	}
	return nullptr;
}

void IInterface_AssetUserData::RemoveUserDataOfClassFrom(TArray<TObjectPtr<UAssetUserData>>& UserData, UClass* InUserDataClass)
{
	for (int32 Index = UserData.Num() - 1; Index >= 0; --Index)
	{
		if (UserData[Index] != nullptr && UserData[Index]->GetClass() == InUserDataClass)
		{
			UserData.RemoveAt(Index);
		}
	}
}
