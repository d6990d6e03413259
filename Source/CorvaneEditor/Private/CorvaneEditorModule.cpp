/*
 * Hooks the Corvane editor features into the running editor and takes them out again on shutdown.
 * StartupModule registers the style set, the Alembic migration hook, a single subdivision actor
 * factory, a menu callback and the subdivision component details layout. It then wraps the
 * engine's SkeletalMeshComponent layout, either at once or after engine init. The wrapper is a raw
 * delegate bound to this module that builds the saved engine layout first and hands it to
 * FSubdivSkeletalMeshDetails. ShutdownModule undoes each registration, and it restores the engine
 * layout only while the registered layout is still this module's wrapper.
 */
#include "CorvaneEditorModule.h"

#include "Editor/CorvaneStyle.h"
#include "Editor/EditorEngine.h"
#include "Editor/SubdivAlembicCookAction.h"
#include "Factories/ActorFactorySubdivInfo.h"
#include "Editor/SubdivAlembicMigration.h"
#include "Editor/SubdivComponentDetails.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const PropertyEditorModuleName = TEXT("PropertyEditor");
	const TCHAR* const ToolMenusModuleName = TEXT("ToolMenus");
	const TCHAR* const SubdivComponentLayout = TEXT("SubdivComponent");
	const TCHAR* const SkeletalMeshComponentLayout = TEXT("SkeletalMeshComponent");
} // namespace

FCorvaneEditorModule::~FCorvaneEditorModule() = default;

void FCorvaneEditorModule::StartupModule()
{
	check(IsInGameThread());
	FCorvaneStyle::InitializeStyle();
	RegisterAlembicMigrationHook();

	// The predicate check keeps a second startup, or a factory already in the list, from adding a
	// duplicate factory.
	if (GEditor && !GEditor->ActorFactories.ContainsByPredicate([](const TObjectPtr<UActorFactory>& Factory) { return Factory && Factory->IsA<UActorFactorySubdivInfo>(); }))
	{
		// The editor's factory list is what keeps the factory alive.
		GEditor->ActorFactories.Add(NewObject<UActorFactorySubdivInfo>(GetTransientPackage()));
	}

	if (UToolMenus::IsToolMenuUIEnabled())
	{
		// The delegate is bound raw to this module, so ShutdownModule must unregister it with the
		// same owner before the module goes away.
		UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FCorvaneEditorModule::RegisterMenus));
	}

	FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(PropertyEditorModuleName);
	PropertyEditor.RegisterCustomClassLayout(SubdivComponentLayout, FOnGetDetailCustomizationInstance::CreateStatic(&FSubdivComponentDetails::MakeInstance));
	// Open details panels are rebuilt so that they pick up the new layout.
	PropertyEditor.NotifyCustomizationModuleChanged();

	// Commandlets and non-editor runs show no details panels, so there is nothing to wrap and no
	// post-init handle to register.
	if (GIsEditor && !IsRunningCommandlet())
	{
		// A module loaded after the engine initialised has missed the notification, so it wraps now.
		if (GIsRunning)
		{
			WrapSkeletalMeshDetailsLayout();
		}
		else
		{
			// The handle is kept so that ShutdownModule can remove this binding if the engine
			// never finished initialising.
			PostEngineInitHandle = FCoreDelegates::GetOnPostEngineInit().AddRaw(this, &FCorvaneEditorModule::WrapSkeletalMeshDetailsLayout);
		}
	}
}

void FCorvaneEditorModule::ShutdownModule()
{
	check(IsInGameThread());
	UToolMenus::UnRegisterStartupCallback(this);
	// UToolMenus::Get is only reached while the ToolMenus module is still loaded, since shutdown
	// order may have unloaded it first.
	if (FModuleManager::Get().IsModuleLoaded(ToolMenusModuleName))
	{
		UToolMenus::Get()->UnregisterOwner(this);
	}
	UnregisterAlembicCookMenuEntry();
	UnregisterAlembicMigrationHook();

	if (GEditor)
	{
		GEditor->ActorFactories.RemoveAll([](const TObjectPtr<UActorFactory>& Factory) { return Factory && Factory->IsA<UActorFactorySubdivInfo>(); });
	}

	if (FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(PropertyEditorModuleName))
	{
		PropertyEditor->UnregisterCustomClassLayout(SubdivComponentLayout);
		if (bSkeletalMeshLayoutWrapped)
		{
			// The engine's layout comes back only while the wrapper in place is still ours: a layout
			// someone registered over it since is theirs to keep.
			const FDetailLayoutCallback* Current = PropertyEditor->FindCustomClassLayout(SkeletalMeshComponentLayout);
			// IsBoundToObject(this) identifies the CreateRaw wrapper registered by
			// WrapSkeletalMeshDetailsLayout.
			if (Current && Current->DetailLayoutDelegate.IsBoundToObject(this))
			{
				PropertyEditor->RegisterCustomClassLayout(SkeletalMeshComponentLayout, SavedSkeletalMeshLayout);
				PropertyEditor->NotifyCustomizationModuleChanged();
			}
			bSkeletalMeshLayoutWrapped = false;
		}
	}
	// The saved engine delegate is dropped in every case, so a later MakeSkeletalMeshDetails
	// builds no inner layout.
	SavedSkeletalMeshLayout.Unbind();

	FCoreDelegates::GetOnPostEngineInit().Remove(PostEngineInitHandle);
	PostEngineInitHandle.Reset();

	FCorvaneStyle::ShutdownStyle();
}

void FCorvaneEditorModule::WrapSkeletalMeshDetailsLayout()
{
	check(IsInGameThread());
	FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(PropertyEditorModuleName);
	// Wrapping twice would save this module's own wrapper as the inner layout, and
	// MakeSkeletalMeshDetails would then call itself without end.
	if (!PropertyEditor || bSkeletalMeshLayoutWrapped)
	{
		return;
	}
	const FDetailLayoutCallback* Existing = PropertyEditor->FindCustomClassLayout(SkeletalMeshComponentLayout);
	// With no engine layout, the skeletal mesh details stay unchanged.
	if (!Existing || !Existing->DetailLayoutDelegate.IsBound())
	{
		UE_LOG(LogTemp, Log, TEXT("Corvane: no SkeletalMeshComponent details layout to wrap; the Zephrel section is only on the subdiv component."));
		return;
	}
	SavedSkeletalMeshLayout = Existing->DetailLayoutDelegate;
	PropertyEditor->RegisterCustomClassLayout(SkeletalMeshComponentLayout,
		FOnGetDetailCustomizationInstance::CreateRaw(this, &FCorvaneEditorModule::MakeSkeletalMeshDetails));
	bSkeletalMeshLayoutWrapped = true;
	PropertyEditor->NotifyCustomizationModuleChanged();
}

TSharedRef<IDetailCustomization> FCorvaneEditorModule::MakeSkeletalMeshDetails()
{
	TSharedPtr<IDetailCustomization> Inner;
	// Inner stays null once the saved layout has been unbound, and the details class receives it
	// as null.
	if (SavedSkeletalMeshLayout.IsBound())
	{
		Inner = SavedSkeletalMeshLayout.Execute();
	}
	return MakeShared<FSubdivSkeletalMeshDetails>(Inner);
}

IMPLEMENT_MODULE(FCorvaneEditorModule, CorvaneEditor)
