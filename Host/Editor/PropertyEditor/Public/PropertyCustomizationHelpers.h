#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "DetailLayoutBuilder.h"
#include "PropertyHandle.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Whether the picker hides an asset: true hides it. */
DECLARE_DELEGATE_RetVal_OneParam(bool, FOnShouldFilterAsset, const FAssetData&);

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
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The candidates the picker would list: of the allowed class and not hidden by the filter, in order. */
	TArray<FAssetData> GetOfferedAssets(const TArray<FAssetData>& Candidates) const;
	TSharedPtr<IPropertyHandle> GetPropertyHandle() const { return PropertyHandle; }
	const UClass* GetAllowedClass() const { return AllowedClass; }
	TSharedPtr<FAssetThumbnailPool> GetThumbnailPool() const { return ThumbnailPool; }

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override;
	//~ End SWidget Interface

private:
	TSharedPtr<IPropertyHandle> PropertyHandle;
	const UClass* AllowedClass = nullptr;
	TSharedPtr<FAssetThumbnailPool> ThumbnailPool;
	FOnShouldFilterAsset OnShouldFilterAsset;
};
