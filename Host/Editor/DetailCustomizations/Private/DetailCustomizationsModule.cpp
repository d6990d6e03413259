/*
 * Registers a details customisation for skeletal mesh components with the property editor module
 * when this module starts, and withdraws it on shutdown. The registered static factory makes a
 * fresh FSkeletalMeshComponentDetails on each call, which edits the "Mesh" category and asks for
 * the default row of the SkinnedAsset property.
 */
#include "DetailLayoutBuilder.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "SkeletalMeshComponentDetails.h"

namespace
{
	// Registration key; the headless details view matches it against the FName of the shown
	// object's class and of each of its parent classes.
	const TCHAR* const SkeletalMeshComponentLayout = TEXT("SkeletalMeshComponent");
}

TSharedRef<IDetailCustomization> FSkeletalMeshComponentDetails::MakeInstance()
{
	return MakeShared<FSkeletalMeshComponentDetails>();
}

void FSkeletalMeshComponentDetails::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	// An empty display name keeps the category's current one, while the priority given here
	// replaces any earlier one.
	DetailBuilder.EditCategory(TEXT("Mesh"), FText::GetEmpty(), ECategoryPriority::TypeSpecific);
	// GetProperty gives an invalid handle when the class has no SkinnedAsset property, and
	// EditDefaultProperty then adds no row and returns null.
	DetailBuilder.EditDefaultProperty(DetailBuilder.GetProperty(TEXT("SkinnedAsset")));
}

/** Registers the editor's own class layouts with the property editor, and removes them again. */
class FDetailCustomizationsModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(TEXT("PropertyEditor"));
		// Registering again under the same name replaces the earlier delegate in place.
		PropertyEditor.RegisterCustomClassLayout(SkeletalMeshComponentLayout,
			FOnGetDetailCustomizationInstance::CreateStatic(&FSkeletalMeshComponentDetails::MakeInstance));
		PropertyEditor.NotifyCustomizationModuleChanged();
	}

	virtual void ShutdownModule() override
	{
		// GetModulePtr rather than a load, so shutdown does not load the property editor again
		// once it is gone.
		if (FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(TEXT("PropertyEditor")))
		{
			PropertyEditor->UnregisterCustomClassLayout(SkeletalMeshComponentLayout);
		}
	}
};

IMPLEMENT_MODULE(FDetailCustomizationsModule, DetailCustomizations)
