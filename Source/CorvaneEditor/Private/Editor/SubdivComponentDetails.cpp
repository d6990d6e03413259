/*
 * Customises the details panels that edit subdivision settings. FSubdivComponentDetails lays out a
 * selected USubdivComponent: it adds the brand category, passes the Frame property to
 * ApplyFrameRangeMetadata and turns the SubdivInfo row into a filtered picker.
 * FSubdivSkeletalMeshDetails first runs the engine customisation it wraps, then
 * AddSubdivChildSection. That function shows the settings of the subdivision components attached
 * to the selection as external rows of the same category. Both paths end in
 * BuildSubdivInfoPickerRow, whose filter hides assets cooked from a different skeletal mesh.
 */
#include "Editor/SubdivComponentDetails.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "DetailLayoutBuilder.h"
#include "DetailWidgetRow.h"
#include "Editor/SubdivCookFlow.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "PropertyCustomizationHelpers.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"

namespace
{
	const TCHAR* const BrandCategory = TEXT("Zephrel");

	FText BrandCategoryDisplayName()
	{
		return FText::AsCultureInvariant(BrandCategory);
	}

	/** The child settings the skeletal mesh details show, in order. */
	const TCHAR* const ChildPropertyNames[] = {
		TEXT("SubdivInfo"),
		TEXT("SubdivLevel"),
		TEXT("bSubdivOnlyRender"),
		TEXT("RenderSubdivLevel"),
	};

	/** The mesh asset the component's source mesh component shows, or null. */
	UObject* GetSourceMesh(const USubdivComponent& Component)
	{
		// Only skeletal and static mesh components yield an asset; any other source component, or
		// none, gives null, and with null the picker hides nothing.
		UMeshComponent* Source = Component.GetSourceMeshComponent();
		if (const USkeletalMeshComponent* Skeletal = Cast<USkeletalMeshComponent>(Source))
		{
			return Skeletal->GetSkeletalMeshAsset();
		}
		if (const UStaticMeshComponent* Static = Cast<UStaticMeshComponent>(Source))
		{
			return Static->GetStaticMesh();
		}
		return nullptr;
	}

	/** Gives the picker to the default row of the customised objects' SubdivInfo property, when there is one. */
	void CustomizeSubdivInfoRow(IDetailPropertyRow* Row, IDetailLayoutBuilder& DetailBuilder, UObject* SourceMesh)
	{
		// A null row or a handle that does not resolve leaves the default row untouched.
		const TSharedPtr<IPropertyHandle> Handle = Row ? Row->GetPropertyHandle() : nullptr;
		if (Handle && Handle->IsValidHandle())
		{
			BuildSubdivInfoPickerRow(*Row, Handle, DetailBuilder.GetThumbnailPool(), SourceMesh);
		}
	}
} // namespace

TSharedRef<IDetailCustomization> FSubdivComponentDetails::MakeInstance()
{
	return MakeShared<FSubdivComponentDetails>();
}

void FSubdivComponentDetails::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	TArray<TWeakObjectPtr<UObject>> Objects;
	DetailBuilder.GetObjectsBeingCustomized(Objects);
	// Only a single selection gets a source mesh and Frame handling; with several objects selected
	// the picker filters nothing.
	const USubdivComponent* Component = Objects.Num() == 1 ? Cast<USubdivComponent>(Objects[0].Get()) : nullptr;

	// Edited even when unused so the brand category is present on every selected component's
	// panel.
	DetailBuilder.EditCategory(BrandCategory, BrandCategoryDisplayName(), ECategoryPriority::Default);
	UObject* SourceMesh = nullptr;
	if (Component)
	{
		SourceMesh = GetSourceMesh(*Component);
		TSharedRef<IPropertyHandle> FrameHandle = DetailBuilder.GetProperty(TEXT("Frame"));
		ApplyFrameRangeMetadata(Component, *FrameHandle);
	}
	// EditDefaultProperty yields the row the property would get anyway, so the picker takes that
	// row's place.
	CustomizeSubdivInfoRow(DetailBuilder.EditDefaultProperty(DetailBuilder.GetProperty(TEXT("SubdivInfo"))), DetailBuilder, SourceMesh);
}

FSubdivSkeletalMeshDetails::FSubdivSkeletalMeshDetails(TSharedPtr<IDetailCustomization> InInner)
	: Inner(MoveTemp(InInner))
{
}

FSubdivSkeletalMeshDetails::~FSubdivSkeletalMeshDetails() = default;

// Forwarded so the wrapped engine customisation is told of its deletion as if it were registered
// directly.
void FSubdivSkeletalMeshDetails::PendingDelete()
{
	if (Inner)
	{
		Inner->PendingDelete();
	}
}

void FSubdivSkeletalMeshDetails::CustomizeDetails(const TSharedPtr<IDetailLayoutBuilder>& DetailBuilder)
{
	// The shared-pointer overload does nothing for a null builder; otherwise the engine layout is
	// built first and the subdivision section is appended after it.
	if (!DetailBuilder)
	{
		return;
	}
	if (Inner)
	{
		Inner->CustomizeDetails(DetailBuilder);
	}
	AddSubdivChildSection(*DetailBuilder);
}

void FSubdivSkeletalMeshDetails::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	if (Inner)
	{
		Inner->CustomizeDetails(DetailBuilder);
	}
	AddSubdivChildSection(DetailBuilder);
}

void AddSubdivChildSection(IDetailLayoutBuilder& DetailBuilder)
{
	// Stale weak entries are dropped so FindAttachedSubdivComponents only receives live objects.
	TArray<TWeakObjectPtr<UObject>> WeakObjects;
	DetailBuilder.GetObjectsBeingCustomized(WeakObjects);
	TArray<UObject*> Objects;
	for (const TWeakObjectPtr<UObject>& Weak : WeakObjects)
	{
		if (UObject* Object = Weak.Get())
		{
			Objects.Add(Object);
		}
	}
	const TArray<USubdivComponent*> Children = FindAttachedSubdivComponents(Objects);
	// With no attached subdivision component, the skeletal mesh panel gets no brand category at
	// all.
	if (Children.IsEmpty())
	{
		return;
	}

	IDetailCategoryBuilder& Category = DetailBuilder.EditCategory(BrandCategory, BrandCategoryDisplayName(), ECategoryPriority::Important);
	TArray<UObject*> ChildObjects;
	for (USubdivComponent* Child : Children)
	{
		ChildObjects.Add(Child);
	}
	// More than one selected object, or a selection that is not a skeletal mesh component, gives
	// the picker no source mesh.
	const USkeletalMeshComponent* Selected = Objects.Num() == 1 ? Cast<USkeletalMeshComponent>(Objects[0]) : nullptr;
	UObject* SourceMesh = Selected ? Selected->GetSkeletalMeshAsset() : nullptr;
	IDetailPropertyRow* SubdivInfoRow = nullptr;
	IDetailPropertyRow* OnlyRenderRow = nullptr;
	for (const TCHAR* PropertyName : ChildPropertyNames)
	{
		// Each row edits all child components at once and sits in the category's advanced section.
		// The SubdivInfo and bSubdivOnlyRender rows are kept for the steps below.
		IDetailPropertyRow* Row = Category.AddExternalObjectProperty(ChildObjects, PropertyName, EPropertyLocation::Advanced);
		const FName Name(PropertyName);
		SubdivInfoRow = Name == FName(TEXT("SubdivInfo")) ? Row : SubdivInfoRow;
		OnlyRenderRow = Name == FName(TEXT("bSubdivOnlyRender")) ? Row : OnlyRenderRow;
	}
	CustomizeSubdivInfoRow(SubdivInfoRow, DetailBuilder, SourceMesh);

	const TSharedPtr<IPropertyHandle> OnlyRenderHandle = OnlyRenderRow ? OnlyRenderRow->GetPropertyHandle() : nullptr;
	if (OnlyRenderHandle && OnlyRenderHandle->IsValidHandle())
	{
		// The render level row depends on this switch, so the panel is rebuilt when it changes;
		// the binding is weak so a closed panel is never called.
		const TWeakPtr<IDetailsView> WeakView = DetailBuilder.GetDetailsViewSharedPtr();
		OnlyRenderHandle->SetOnPropertyValueChanged(FSimpleDelegate::CreateLambda([WeakView]() {
			if (const TSharedPtr<IDetailsView> View = WeakView.Pin())
			{
				View->ForceRefresh();
			}
		}));
	}
}

void BuildSubdivInfoPickerRow(
	IDetailPropertyRow& Row, const TSharedPtr<IPropertyHandle>& Handle, const TSharedPtr<FAssetThumbnailPool>& ThumbnailPool, UObject* SourceMesh)
{
	const TWeakObjectPtr<UObject> WeakSourceMesh(SourceMesh);
	Row.CustomWidget()
		.NameContent()[Handle->CreatePropertyNameWidget()]
		.ValueContent()
		.MinDesiredWidth(250.0f)[SNew(SObjectPropertyEntryBox)
									 .PropertyHandle(Handle)
									 .AllowedClass(USubdivInfo::StaticClass())
									 .ThumbnailPool(ThumbnailPool)
									 .OnShouldFilterAsset_Lambda([WeakSourceMesh](const FAssetData& AssetData) {
										 // Returning true hides the asset. A source mesh that is
										 // gone hides nothing, and GetAsset loads each candidate
										 // to read its source link.
										 const UObject* Source = WeakSourceMesh.Get();
										 if (!Source)
										 {
											 return false;
										 }
										 const USubdivInfo* Candidate = Cast<USubdivInfo>(AssetData.GetAsset());
										 // A candidate that does not load as USubdivInfo is
										 // hidden. So is every candidate when the source is not a
										 // skeletal mesh, for example a static mesh.
										 if (!Candidate || !Source->IsA<USkeletalMesh>())
										 {
											 return true;
										 }
										 // Kept only when the asset's SourceSkeletalMesh names
										 // this exact mesh by path.
										 return !(Candidate->SourceSkeletalMesh.ToSoftObjectPath() == FSoftObjectPath(Source));
									 })];
}
