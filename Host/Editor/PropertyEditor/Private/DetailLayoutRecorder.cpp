/*
 * Records the layout that details customisations build for a headless panel instead of drawing it.
 * EditCategory, GetProperty, EditDefaultProperty and the category builders'
 * AddExternalObjectProperty append to Categories, Rows and Handles, and hand back builders that
 * write into the recorded rows. Rows and RowBuilders are parallel vectors of separately allocated
 * entries, pushed together so index i of one matches the other and row references held by builders
 * survive later additions. Handles are reused by name, so one handle object identifies a row
 * across calls.
 */
#include "DetailLayoutRecorder.h"

#include "AssetThumbnail.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Handle over one property of a set of objects; a null property makes it invalid.
	class FObjectPropertyHandle final : public IPropertyHandle
	{
	public:
		FObjectPropertyHandle(FProperty* InProperty, const TArray<TWeakObjectPtr<UObject>>& InObjects)
			: Property(InProperty), Objects(InObjects)
		{
		}

		virtual bool IsValidHandle() const override { return Property != nullptr; }
		virtual FProperty* GetProperty() const override { return Property; }
		virtual FName GetPropertyName() const override { return Property ? Property->GetFName() : NAME_None; }
		virtual void SetInstanceMetaData(const FName& Key, const FString& Value) override { InstanceMetaData.Add(Key, Value); }
		virtual const FString* GetInstanceMetaData(const FName& Key) const override { return InstanceMetaData.Find(Key); }
		// Metadata set on this handle wins over the property's own; the result is empty when
		// neither has the key or the property is null.
		virtual FString GetMetaData(const FName& Key) const override
		{
			if (const FString* Instance = InstanceMetaData.Find(Key))
			{
				return *Instance;
			}
			const FString KeyString = Key.ToString();
			return Property && Property->HasMetaData(*KeyString) ? Property->GetMetaData(*KeyString) : FString();
		}
		virtual void SetOnPropertyValueChanged(const FSimpleDelegate& InOnPropertyValueChanged) override { OnValueChanged = InOnPropertyValueChanged; }
		virtual void NotifyPostChange() override { OnValueChanged.ExecuteIfBound(); }
		virtual TSharedRef<SWidget> CreatePropertyNameWidget(const FText& NameOverride, const FText& ToolTipOverride) const override
		{
			// An empty override falls back to the property's name, which is None for an invalid
			// handle.
			const FText Name = NameOverride.IsEmpty() ? FText::FromName(GetPropertyName()) : NameOverride;
			return SNew(STextBlock).Text(Name).ToolTipText(ToolTipOverride);
		}

	private:
		FProperty* Property;
		TArray<TWeakObjectPtr<UObject>> Objects;
		TMap<FName, FString> InstanceMetaData;
		FSimpleDelegate OnValueChanged;
	};

	// Builder for one recorded row; it writes through a reference, and both the row and this
	// builder are owned by the recorder.
	class FRecordedRowBuilder final : public IDetailPropertyRow
	{
	public:
		explicit FRecordedRowBuilder(FRecordedDetailRow& InRow)
			: Row(InRow) {}
		virtual TSharedPtr<IPropertyHandle> GetPropertyHandle() const override { return Row.Handle; }
		// Marks the row as custom and returns its stored widget row for the caller to fill; the
		// bool argument is ignored.
		virtual FDetailWidgetRow& CustomWidget(bool) override
		{
			Row.bHasCustomWidget = true;
			return Row.CustomRow;
		}

	private:
		FRecordedDetailRow& Row;
	};

	// Forwards external-object rows to the recorder under this builder's own category name.
	class FRecordedCategoryBuilder final : public IDetailCategoryBuilder
	{
	public:
		FRecordedCategoryBuilder(FDetailLayoutRecorder& InLayout, FName InCategoryName)
			: Layout(InLayout), CategoryName(InCategoryName) {}
		virtual IDetailPropertyRow* AddExternalObjectProperty(const TArray<UObject*>& InObjects, FName PropertyName, EPropertyLocation Location) override
		{
			// Raw pointers become weak ones, so the recorded row does not keep its objects alive.
			TArray<TWeakObjectPtr<UObject>> Weak;
			for (UObject* Object : InObjects)
			{
				Weak.Add(Object);
			}
			return Layout.AddRow(CategoryName, Weak, PropertyName, Location);
		}

		FName GetName() const { return CategoryName; }

	private:
		FDetailLayoutRecorder& Layout;
		FName CategoryName;
	};

	// Only the first object still alive decides the property; the rest are not checked, and an
	// empty or all-stale list gives null.
	FProperty* FindPropertyOf(const TArray<TWeakObjectPtr<UObject>>& Objects, FName PropertyName)
	{
		for (const TWeakObjectPtr<UObject>& Object : Objects)
		{
			if (const UObject* Live = Object.Get())
			{
				return Live->GetClass()->FindPropertyByName(PropertyName);
			}
		}
		return nullptr;
	}
} // namespace

FDetailLayoutRecorder::FDetailLayoutRecorder(const TArray<TWeakObjectPtr<UObject>>& InObjects, const TSharedRef<IDetailsView>& InView)
	: Objects(InObjects), View(InView), ThumbnailPool(MakeShared<FAssetThumbnailPool>(16))
{
}

FDetailLayoutRecorder::~FDetailLayoutRecorder() = default;

IDetailCategoryBuilder& FDetailLayoutRecorder::EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName, ECategoryPriority::Type CategoryType)
{
	// The pointer into Categories is used before anything else is added that could move it.
	FRecordedDetailCategory* Category = Categories.FindByPredicate([CategoryName](const FRecordedDetailCategory& Each) { return Each.Name == CategoryName; });
	if (!Category)
	{
		// A new category starts with its name as display name and gets one builder, created
		// alongside it.
		Category = &Categories.AddDefaulted_GetRef();
		Category->Name = CategoryName;
		Category->DisplayName = FText::FromName(CategoryName);
		CategoryBuilders.push_back(std::make_unique<FRecordedCategoryBuilder>(*this, CategoryName));
	}
	if (!NewLocalizedDisplayName.IsEmpty())
	{
		Category->DisplayName = NewLocalizedDisplayName;
	}
	// Priority is always overwritten, defaults included: EditCategory("Mesh", empty, TypeSpecific)
	// followed by EditCategory("Mesh") leaves "Mesh" at Default.
	Category->Priority = CategoryType;
	// The builder is found by name; each category got one when it was created, so the loop
	// returns.
	for (const std::unique_ptr<IDetailCategoryBuilder>& Builder : CategoryBuilders)
	{
		if (static_cast<FRecordedCategoryBuilder*>(Builder.get())->GetName() == CategoryName)
		{
			return *Builder;
		}
	}
	checkNoEntry();
	return *CategoryBuilders.front();
}

TSharedRef<IPropertyHandle> FDetailLayoutRecorder::MakeHandle(const TArray<TWeakObjectPtr<UObject>>& HandleObjects, FName PropertyName)
{
	// Every handle is kept, invalid ones too, so handles given out live as long as the layout.
	TSharedRef<IPropertyHandle> Handle = MakeShared<FObjectPropertyHandle>(FindPropertyOf(HandleObjects, PropertyName), HandleObjects);
	Handles.Add(Handle);
	return Handle;
}

// The class argument is ignored and PropertyPath is compared as a single property name. Only valid
// handles are reused, so asking twice for a missing name adds two invalid handles.
TSharedRef<IPropertyHandle> FDetailLayoutRecorder::GetProperty(const FName PropertyPath, const UClass*)
{
	for (const TSharedRef<IPropertyHandle>& Existing : Handles)
	{
		if (Existing->IsValidHandle() && Existing->GetPropertyName() == PropertyPath)
		{
			return Existing;
		}
	}
	return MakeHandle(Objects, PropertyPath);
}

IDetailPropertyRow* FDetailLayoutRecorder::AddRow(FName CategoryName, const TArray<TWeakObjectPtr<UObject>>& RowObjects, FName PropertyName, EPropertyLocation Location)
{
	// The handle is recorded even when invalid, but then no row or builder is added, which keeps
	// Rows and RowBuilders the same length.
	TSharedRef<IPropertyHandle> Handle = MakeHandle(RowObjects, PropertyName);
	if (!Handle->IsValidHandle())
	{
		return nullptr;
	}
	Rows.push_back(std::make_unique<FRecordedDetailRow>());
	FRecordedDetailRow& Row = *Rows.back();
	Row.PropertyName = PropertyName;
	Row.Location = Location;
	Row.Objects = RowObjects;
	Row.Handle = Handle;
	// A row whose category is unknown is recorded but listed in no category; through a category
	// builder the category already exists.
	if (FRecordedDetailCategory* Category = Categories.FindByPredicate([CategoryName](const FRecordedDetailCategory& Each) { return Each.Name == CategoryName; }))
	{
		Category->RowNames.Add(PropertyName);
	}
	RowBuilders.push_back(std::make_unique<FRecordedRowBuilder>(Row));
	return RowBuilders.back().get();
}

IDetailPropertyRow* FDetailLayoutRecorder::EditDefaultProperty(TSharedPtr<IPropertyHandle> InPropertyHandle)
{
	if (!InPropertyHandle || !InPropertyHandle->IsValidHandle())
	{
		return nullptr;
	}
	const FName PropertyName = InPropertyHandle->GetPropertyName();
	// Rows and RowBuilders share indices, so a row already holding this exact handle object
	// returns its builder instead of a duplicate; GetProperty handing out one handle per name
	// makes this match.
	for (size_t Index = 0; Index < Rows.size(); ++Index)
	{
		if (Rows[Index]->Handle == InPropertyHandle)
		{
			return RowBuilders[Index].get();
		}
	}
	// A default row sits in the category its property names, made when absent.
	const FString CategoryName = InPropertyHandle->GetMetaData(TEXT("Category"));
	const FName RowCategory = CategoryName.IsEmpty() ? FName(TEXT("Default")) : FName(*CategoryName);
	// EditCategory is called only when the category is absent, since calling it would reset an
	// existing category's priority to Default.
	if (!Categories.ContainsByPredicate([RowCategory](const FRecordedDetailCategory& Each) { return Each.Name == RowCategory; }))
	{
		EditCategory(RowCategory);
	}
	Rows.push_back(std::make_unique<FRecordedDetailRow>());
	FRecordedDetailRow& Row = *Rows.back();
	Row.PropertyName = PropertyName;
	// A default row shows the panel's own objects and keeps the Default location.
	Row.Objects = Objects;
	Row.Handle = InPropertyHandle;
	Categories.FindByPredicate([RowCategory](const FRecordedDetailCategory& Each) { return Each.Name == RowCategory; })->RowNames.Add(PropertyName);
	RowBuilders.push_back(std::make_unique<FRecordedRowBuilder>(Row));
	return RowBuilders.back().get();
}

void FDetailLayoutRecorder::GetObjectsBeingCustomized(TArray<TWeakObjectPtr<UObject>>& OutObjects) const
{
	OutObjects = Objects;
}

void FDetailLayoutRecorder::ForceRefreshDetails()
{
	// The view is held weakly; once the panel is gone this does nothing.
	if (TSharedPtr<IDetailsView> Pinned = View.Pin())
	{
		Pinned->ForceRefresh();
	}
}
