#include "DetailLayoutBuilder.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "SkeletalMeshComponentDetails.h"

namespace
{
	const TCHAR* const SkeletalMeshComponentLayout = TEXT("SkeletalMeshComponent");
}

TSharedRef<IDetailCustomization> FSkeletalMeshComponentDetails::MakeInstance()
{
	return MakeShared<FSkeletalMeshComponentDetails>();
}

void FSkeletalMeshComponentDetails::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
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
	IDetailCategoryBuilder& Mesh = DetailBuilder.EditCategory(TEXT("Mesh"), FText::GetEmpty(), ECategoryPriority::TypeSpecific);
	Mesh.AddExternalObjectProperty(Objects, TEXT("SkinnedAsset"));
}

/** Registers the editor's own class layouts with the property editor, and removes them again. */
class FDetailCustomizationsModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(TEXT("PropertyEditor"));
		PropertyEditor.RegisterCustomClassLayout(SkeletalMeshComponentLayout,
			FOnGetDetailCustomizationInstance::CreateStatic(&FSkeletalMeshComponentDetails::MakeInstance));
		PropertyEditor.NotifyCustomizationModuleChanged();
	}

	virtual void ShutdownModule() override
	{
		if (FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(TEXT("PropertyEditor")))
		{
			PropertyEditor->UnregisterCustomClassLayout(SkeletalMeshComponentLayout);
		}
	}
};

IMPLEMENT_MODULE(FDetailCustomizationsModule, DetailCustomizations)
