#pragma once

#include "CoreMinimal.h"
#include "PropertyHandle.h"
#include "UObject/WeakObjectPtr.h"

class FAssetThumbnailPool;
class FDetailWidgetRow;
class IDetailCategoryBuilder;
class IDetailPropertyRow;
class IDetailsView;
class UClass;
class UObject;

namespace ECategoryPriority
{
	enum Type
	{
		Variable = 0,
		Transform,
		Important,
		TypeSpecific,
		Default,
		Uncommon,
	};
} // namespace ECategoryPriority

enum class EPropertyLocation : uint8
{
	Default,
	Common,
	Advanced,
};

/** A property row of a details panel. */
class IDetailPropertyRow
{
public:
	virtual ~IDetailPropertyRow() = default;
	virtual TSharedPtr<IPropertyHandle> GetPropertyHandle() const = 0;
	/** Replaces the row's widgets with custom ones. */
	virtual FDetailWidgetRow& CustomWidget(bool bShowChildren = false) = 0;
};

/** A category of a details panel. */
class IDetailCategoryBuilder
{
public:
	virtual ~IDetailCategoryBuilder() = default;
	/** Adds a row for a property of other objects than the panel's (null when none of them has it). */
	virtual IDetailPropertyRow* AddExternalObjectProperty(const TArray<UObject*>& Objects, FName PropertyName,
		EPropertyLocation Location = EPropertyLocation::Default) = 0;
};

/** Builds the layout of a details panel: what customisations call. */
class IDetailLayoutBuilder
{
public:
	virtual ~IDetailLayoutBuilder() = default;

	/** The category, created when absent; a display name or priority given here replaces the earlier one. */
	virtual IDetailCategoryBuilder& EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName = FText::GetEmpty(),
		ECategoryPriority::Type CategoryType = ECategoryPriority::Default) = 0;
	/** The handle of a property of the customised objects; an invalid handle when their class has none. */
	virtual TSharedRef<IPropertyHandle> GetProperty(const FName PropertyPath, const UClass* ClassOutermost = nullptr) = 0;
	/** The property's default row, in the category its Category metadata names (made when absent); null when the handle is invalid. */
	virtual IDetailPropertyRow* EditDefaultProperty(TSharedPtr<IPropertyHandle> InPropertyHandle) = 0;
	virtual void GetObjectsBeingCustomized(TArray<TWeakObjectPtr<UObject>>& OutObjects) const = 0;
	virtual TSharedPtr<FAssetThumbnailPool> GetThumbnailPool() const = 0;
	/** Rebuilds the panel's layout. */
	virtual void ForceRefreshDetails() = 0;
	virtual TSharedPtr<IDetailsView> GetDetailsViewSharedPtr() const = 0;
};

/** A details panel. */
class IDetailsView : public TSharedFromThis<IDetailsView>
{
public:
	virtual ~IDetailsView() = default;
	virtual void SetObjects(const TArray<UObject*>& InObjects) = 0;
	virtual void ForceRefresh() = 0;
};
