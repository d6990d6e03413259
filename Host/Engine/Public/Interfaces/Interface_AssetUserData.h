#pragma once

#include "CoreMinimal.h"
#include "UObject/Interface.h"
#include "UObject/ObjectPtr.h"
#include "Interface_AssetUserData.generated.h"

class UAssetUserData;
class UClass;

UINTERFACE(MinimalAPI)
class UInterface_AssetUserData : public UInterface
{
	GENERATED_BODY()
};

/** An asset that carries asset user data, at most one object of each class. */
class ENGINE_API IInterface_AssetUserData
{
	GENERATED_BODY()

public:
	virtual ~IInterface_AssetUserData() = default;

	/** Adds InUserData, first removing any user data of the same class. A null pointer is ignored. */
	virtual void AddAssetUserData(UAssetUserData* InUserData);

	/** The user data of exactly InUserDataClass, or null. */
	virtual UAssetUserData* GetAssetUserDataOfClass(UClass* InUserDataClass);

	virtual void RemoveUserDataOfClass(UClass* InUserDataClass);

	/** Every user data the asset carries, in the order added; null when it keeps none. */
	virtual const TArray<TObjectPtr<UAssetUserData>>* GetAssetUserDataArray() const = 0;

	template <typename T>
	T* GetAssetUserData()
	{
		return static_cast<T*>(GetAssetUserDataOfClass(T::StaticClass()));
	}

protected:
	/** The asset's own array, which the functions above edit. */
	virtual TArray<TObjectPtr<UAssetUserData>>& GetMutableAssetUserDataArray() = 0;
};
