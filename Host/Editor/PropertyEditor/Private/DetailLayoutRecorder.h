#pragma once

#include "CoreMinimal.h"
#include "HeadlessDetailsView.h"

/** The layout builder of a headless panel: keeps every category, row and handle it gives out. */
class FDetailLayoutRecorder : public IDetailLayoutBuilder
{
public:
	FDetailLayoutRecorder(const TArray<TWeakObjectPtr<UObject>>& InObjects, const TSharedRef<IDetailsView>& InView);
	virtual ~FDetailLayoutRecorder() override;

	//~ Begin IDetailLayoutBuilder Interface
	virtual IDetailCategoryBuilder& EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName = FText::GetEmpty(),
		ECategoryPriority::Type CategoryType = ECategoryPriority::Default) override;
	virtual TSharedRef<IPropertyHandle> GetProperty(const FName PropertyPath, const UClass* ClassOutermost = nullptr) override;
	virtual IDetailPropertyRow* EditDefaultProperty(TSharedPtr<IPropertyHandle> InPropertyHandle) override;
	virtual void GetObjectsBeingCustomized(TArray<TWeakObjectPtr<UObject>>& OutObjects) const override;
	virtual TSharedPtr<FAssetThumbnailPool> GetThumbnailPool() const override { return ThumbnailPool; }
	virtual void ForceRefreshDetails() override;
	virtual TSharedPtr<IDetailsView> GetDetailsViewSharedPtr() const override { return View.Pin(); }
	//~ End IDetailLayoutBuilder Interface

	TArray<FRecordedDetailCategory> Categories;
	std::vector<std::unique_ptr<FRecordedDetailRow>> Rows;
	TArray<TSharedRef<IPropertyHandle>> Handles;

	/** Adds a row for the property of Objects; null when their first live object's class has no such property. */
	IDetailPropertyRow* AddRow(FName CategoryName, const TArray<TWeakObjectPtr<UObject>>& RowObjects, FName PropertyName, EPropertyLocation Location);
	TSharedRef<IPropertyHandle> MakeHandle(const TArray<TWeakObjectPtr<UObject>>& HandleObjects, FName PropertyName);

private:
	TArray<TWeakObjectPtr<UObject>> Objects;
	TWeakPtr<IDetailsView> View;
	TSharedPtr<FAssetThumbnailPool> ThumbnailPool;
	std::vector<std::unique_ptr<IDetailCategoryBuilder>> CategoryBuilders;
	std::vector<std::unique_ptr<IDetailPropertyRow>> RowBuilders;
};
