#pragma once

#include "CoreMinimal.h"
#include "DetailLayoutBuilder.h"
#include "DetailWidgetRow.h"

#include <memory>
#include <vector>

class FDetailLayoutRecorder;
class IDetailCustomization;

/** A row as the panel built it: the property, where it sits and any custom widgets. */
struct FRecordedDetailRow
{
	FName PropertyName;
	EPropertyLocation Location = EPropertyLocation::Default;
	/** Whose property the row shows: the panel's objects, or external ones. */
	TArray<TWeakObjectPtr<UObject>> Objects;
	TSharedPtr<IPropertyHandle> Handle;
	bool bHasCustomWidget = false;
	FDetailWidgetRow CustomRow;
};

/** A category as the panel built it. */
struct FRecordedDetailCategory
{
	FName Name;
	FText DisplayName;
	ECategoryPriority::Type Priority = ECategoryPriority::Default;
	TArray<FName> RowNames;
};

/**
 * A details panel without a screen: shows objects by running the class layouts registered with the
 * property editor module for their class and its parents (the base's first), and records the
 * categories and rows the customisations build. Game thread.
 */
class PROPERTYEDITOR_API FHeadlessDetailsView : public IDetailsView
{
public:
	FHeadlessDetailsView();
	virtual ~FHeadlessDetailsView() override;

	//~ Begin IDetailsView Interface
	virtual void SetObjects(const TArray<UObject*>& InObjects) override;
	virtual void ForceRefresh() override;
	//~ End IDetailsView Interface

	const TArray<FRecordedDetailCategory>& GetCategories() const;
	const FRecordedDetailCategory* FindCategory(FName CategoryName) const;
	/** The row of PropertyName (the last one added), or null. */
	const FRecordedDetailRow* FindRow(FName PropertyName) const;
	TArray<FRecordedDetailRow> GetRows() const;
	/** The handle the layout gave out for PropertyName, or null. */
	TSharedPtr<IPropertyHandle> FindHandle(FName PropertyName) const;
	/** How often the layout was built. */
	int32 GetNumRefreshes() const { return NumRefreshes; }

private:
	void Rebuild();

	TArray<TWeakObjectPtr<UObject>> Objects;
	TSharedPtr<FDetailLayoutRecorder> Layout;
	TArray<TSharedRef<IDetailCustomization>> Customizations;
	int32 NumRefreshes = 0;
};
