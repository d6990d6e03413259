#include "Editor/SubdivComponentDetails.h"

#include "DetailLayoutBuilder.h"
#include "Editor/SubdivCookFlow.h"
#include "SubdivComponent.h"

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
} // namespace

TSharedRef<IDetailCustomization> FSubdivComponentDetails::MakeInstance()
{
	return MakeShared<FSubdivComponentDetails>();
}

void FSubdivComponentDetails::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	TArray<TWeakObjectPtr<UObject>> Objects;
	DetailBuilder.GetObjectsBeingCustomized(Objects);
	const USubdivComponent* Component = Objects.Num() == 1 ? Cast<USubdivComponent>(Objects[0].Get()) : nullptr;

	DetailBuilder.EditCategory(BrandCategory, BrandCategoryDisplayName(), ECategoryPriority::Default);
	if (Component)
	{
		TSharedRef<IPropertyHandle> FrameHandle = DetailBuilder.GetProperty(TEXT("Frame"));
		ApplyFrameRangeMetadata(Component, *FrameHandle);
	}
}

FSubdivSkeletalMeshDetails::FSubdivSkeletalMeshDetails(TSharedPtr<IDetailCustomization> InInner)
	: Inner(MoveTemp(InInner))
{
}

FSubdivSkeletalMeshDetails::~FSubdivSkeletalMeshDetails() = default;

void FSubdivSkeletalMeshDetails::PendingDelete()
{
	if (Inner)
	{
		Inner->PendingDelete();
	}
}

void FSubdivSkeletalMeshDetails::CustomizeDetails(const TSharedPtr<IDetailLayoutBuilder>& DetailBuilder)
{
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
	IDetailPropertyRow* OnlyRenderRow = nullptr;
	for (const TCHAR* PropertyName : ChildPropertyNames)
	{
		IDetailPropertyRow* Row = Category.AddExternalObjectProperty(ChildObjects, PropertyName, EPropertyLocation::Advanced);
		if (FName(PropertyName) == FName(TEXT("bSubdivOnlyRender")))
		{
			OnlyRenderRow = Row;
		}
	}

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
