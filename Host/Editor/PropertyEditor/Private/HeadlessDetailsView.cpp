/*
 * Drives a headless details panel: SetObjects and ForceRefresh both rebuild, dropping the previous
 * customisations, making a new layout recorder and running the registered class layouts of the
 * first object's class hierarchy against it. The query methods read only the newest recorder, so
 * anything recorded before a rebuild is gone after it.
 */
#include "HeadlessDetailsView.h"

#include "DetailLayoutRecorder.h"
#include "IDetailCustomization.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

FHeadlessDetailsView::FHeadlessDetailsView() = default;

FHeadlessDetailsView::~FHeadlessDetailsView()
{
	// Customisations still held when the panel dies are told before release, as a rebuild does.
	for (const TSharedRef<IDetailCustomization>& Customization : Customizations)
	{
		Customization->PendingDelete();
	}
}

void FHeadlessDetailsView::SetObjects(const TArray<UObject*>& InObjects)
{
	Objects.Reset();
	for (UObject* Object : InObjects)
	{
		Objects.Add(Object);
	}
	Rebuild();
}

void FHeadlessDetailsView::ForceRefresh()
{
	Rebuild();
}

void FHeadlessDetailsView::Rebuild()
{
	// Counted on every rebuild, including those that end early without objects or module.
	++NumRefreshes;
	for (const TSharedRef<IDetailCustomization>& Customization : Customizations)
	{
		Customization->PendingDelete();
	}
	Customizations.Reset();
	// AsShared needs the view to be owned by a shared pointer when a rebuild runs.
	TSharedPtr<FDetailLayoutRecorder> NewLayout = MakeShared<FDetailLayoutRecorder>(Objects, AsShared());
	// The old layout stays alive until the new one is built: a refresh may be asked from inside its callbacks.
	TSharedPtr<FDetailLayoutRecorder> OldLayout = Layout;
	// Layout is replaced before the early return, so with no live first object the panel reports
	// no categories or rows.
	Layout = NewLayout;

	const UObject* First = Objects.IsEmpty() ? nullptr : Objects[0].Get();
	FPropertyEditorModule* Module = FModuleManager::GetModulePtr<FPropertyEditorModule>(TEXT("PropertyEditor"));
	if (!First || !Module)
	{
		return;
	}
	TArray<FOnGetDetailCustomizationInstance> Delegates;
	// Only the first object's class is searched. Walking up and inserting each delegate at the
	// front runs the base's first: for a class C with parent P both registered, the list becomes
	// [P, C], so C's edits to a shared category come last.
	for (const UClass* Class = First->GetClass(); Class; Class = Class->GetSuperClass())
	{
		if (const FDetailLayoutCallback* Callback = Module->FindCustomClassLayout(Class->GetFName()))
		{
			if (Callback->DetailLayoutDelegate.IsBound())
			{
				Delegates.Insert(Callback->DetailLayoutDelegate, 0);
			}
		}
	}
	for (const FOnGetDetailCustomizationInstance& Delegate : Delegates)
	{
		TSharedRef<IDetailCustomization> Customization = Delegate.Execute();
		Customizations.Add(Customization);
		Customization->CustomizeDetails(StaticCastSharedPtr<IDetailLayoutBuilder>(NewLayout));
	}
}

const TArray<FRecordedDetailCategory>& FHeadlessDetailsView::GetCategories() const
{
	// Before any rebuild there is no layout, and this empty array is returned.
	static const TArray<FRecordedDetailCategory> None;
	return Layout ? Layout->Categories : None;
}

const FRecordedDetailCategory* FHeadlessDetailsView::FindCategory(FName CategoryName) const
{
	return GetCategories().FindByPredicate([CategoryName](const FRecordedDetailCategory& Each) { return Each.Name == CategoryName; });
}

const FRecordedDetailRow* FHeadlessDetailsView::FindRow(FName PropertyName) const
{
	if (!Layout)
	{
		return nullptr;
	}
	// Searched from the end so the last row added for the name wins.
	for (auto It = Layout->Rows.rbegin(); It != Layout->Rows.rend(); ++It)
	{
		if ((*It)->PropertyName == PropertyName)
		{
			return It->get();
		}
	}
	return nullptr;
}

TArray<FRecordedDetailRow> FHeadlessDetailsView::GetRows() const
{
	TArray<FRecordedDetailRow> Rows;
	if (Layout)
	{
		for (const std::unique_ptr<FRecordedDetailRow>& Row : Layout->Rows)
		{
			// Copies the rows; the widget row's copy constructor rebinds its columns to the copy.
			Rows.Add(*Row);
		}
	}
	return Rows;
}

TSharedPtr<IPropertyHandle> FHeadlessDetailsView::FindHandle(FName PropertyName) const
{
	if (Layout)
	{
		for (const TSharedRef<IPropertyHandle>& Handle : Layout->Handles)
		{
			if (Handle->IsValidHandle() && Handle->GetPropertyName() == PropertyName)
			{
				return Handle;
			}
		}
	}
	return nullptr;
}
