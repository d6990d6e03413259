#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

class UAssetUserData;
class UClass;

/** An asset that carries asset user data, at most one object of each class. */
class ENGINE_API IInterface_AssetUserData
{
public:
	virtual ~IInterface_AssetUserData() = default;

	/** Adds InUserData, first removing any user data of the same class. A null pointer is ignored. */
	virtual void AddAssetUserData(UAssetUserData* InUserData) = 0;

	/** The user data of exactly InUserDataClass, or null. */
	virtual UAssetUserData* GetAssetUserDataOfClass(UClass* InUserDataClass) = 0;

	virtual void RemoveUserDataOfClass(UClass* InUserDataClass) = 0;

	/** Every user data the asset carries, in the order added; null when it keeps none. */
	virtual const TArray<TObjectPtr<UAssetUserData>>* GetAssetUserDataArray() const = 0;

	template <typename T>
	T* GetAssetUserData()
	{
		return static_cast<T*>(GetAssetUserDataOfClass(T::StaticClass()));
	}

protected:
	/** The shared rules over an asset's own array, for the classes that implement the interface. */
	static void AddUserDataTo(TArray<TObjectPtr<UAssetUserData>>& UserData, UAssetUserData* InUserData);
	static UAssetUserData* FindUserDataOfClass(const TArray<TObjectPtr<UAssetUserData>>& UserData, UClass* InUserDataClass);
	static void RemoveUserDataOfClassFrom(TArray<TObjectPtr<UAssetUserData>>& UserData, UClass* InUserDataClass);
};
