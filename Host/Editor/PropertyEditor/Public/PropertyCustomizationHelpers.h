#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "DetailLayoutBuilder.h"
#include "Misc/Optional.h"
#include "PropertyHandle.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class UFactory;

/** Whether the picker hides an asset: true hides it. */
DECLARE_DELEGATE_RetVal_OneParam(bool, FOnShouldFilterAsset, const FAssetData&);
/** The asset a person chose in a picker (an empty asset data for none). */
DECLARE_DELEGATE_OneParam(FOnSetObject, const FAssetData&);

/**
 * An object picker bound to a property: it offers the assets of the allowed class that its filter
 * does not hide. Game thread.
 */
class PROPERTYEDITOR_API SObjectPropertyEntryBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SObjectPropertyEntryBox)
		: _AllowedClass(nullptr) {}
	SLATE_ARGUMENT(TSharedPtr<IPropertyHandle>, PropertyHandle);
	SLATE_ARGUMENT(const UClass*, AllowedClass);
	SLATE_ARGUMENT(TSharedPtr<FAssetThumbnailPool>, ThumbnailPool);
	SLATE_EVENT(FOnShouldFilterAsset, OnShouldFilterAsset);
	/** The path of the object shown, for a picker not bound to a property. */
	SLATE_ATTRIBUTE(FString, ObjectPath);
	/** Told of each choice, for a picker not bound to a property. */
	SLATE_EVENT(FOnSetObject, OnObjectChanged);
	/** Factories the picker's menu offers for creating a new asset. */
	SLATE_ARGUMENT(TOptional<TArray<UFactory*>>, NewAssetFactories);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The candidates the picker would list: of the allowed class and not hidden by the filter, in order. */
	TArray<FAssetData> GetOfferedAssets(const TArray<FAssetData>& Candidates) const;
	TSharedPtr<IPropertyHandle> GetPropertyHandle() const { return PropertyHandle; }
	const UClass* GetAllowedClass() const { return AllowedClass; }
	TSharedPtr<FAssetThumbnailPool> GetThumbnailPool() const { return ThumbnailPool; }
	/** The path of the object shown: the bound ObjectPath; empty when none is bound. */
	FString GetObjectPath() const { return ObjectPath.Get(FString()); }
	/** The factories the menu offers for a new asset; empty when it offers none. */
	TArray<UFactory*> GetNewAssetFactories() const { return NewAssetFactories.Get(TArray<UFactory*>()); }
	/**
	 * Chooses Asset as a person would in the picker's list: only while enabled, and only an asset the
	 * list offers (of the allowed class, not hidden by the filter) or the empty asset data for none.
	 * Returns whether the choice was made.
	 */
	bool ChooseAsset(const FAssetData& Asset);

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override;
	virtual FString GetReadableValue() const override;
	//~ End SWidget Interface

private:
	TSharedPtr<IPropertyHandle> PropertyHandle;
	const UClass* AllowedClass = nullptr;
	TSharedPtr<FAssetThumbnailPool> ThumbnailPool;
	FOnShouldFilterAsset OnShouldFilterAsset;
	TAttribute<FString> ObjectPath;
	FOnSetObject OnObjectChanged;
	TOptional<TArray<UFactory*>> NewAssetFactories;
};
