#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Modules/ModuleInterface.h"
#include "PropertyEditorModule.h"

#include "CorvaneEditorTesting.h"

struct FToolMenuContext;
struct FToolMenuEntry;
struct FToolMenuSection;
struct FSubdivCookSelection;
class SSubdivCookDialog;
class IDetailCustomization;

/**
 * The editor module "CorvaneEditor": wires the style set, the menus and toolbar buttons and the
 * details layouts into the running editor at start-up, and takes each out again at shut-down, in
 * reverse order, only while the engine module concerned is loaded. Game thread.
 */
class CORVANEEDITOR_TESTING_API FCorvaneEditorModule : public IModuleInterface
{
public:
	virtual ~FCorvaneEditorModule() override;

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

	/** Puts the subdivision section into the engine's SkeletalMeshComponent details layout, when there is one. */
	void WrapSkeletalMeshDetailsLayout();

	/** Registers every menu entry and toolbar button under this module as owner. */
	void RegisterMenus();
	/** The level editor toolbar's three cook buttons. */
	void RegisterToolbarCookEntries();
	/** One selection-cook button: Mode 0 cooks a skeletal mesh, 1 a static mesh; enabled only when the selection names one mesh of the kind. */
	FToolMenuEntry MakeSelectionCookEntry(int32 Mode, FName Name, const FText& Label, const FText& ToolTip, FName IconKey);
	/** Opens the cook dialog for the mesh of the kind the selection names; nothing when it names none. */
	void CookFromSelectedActor(bool bStatic);
	/** The content browser's skeletal mesh menu: opens the cook dialog for the first selected skeletal mesh. */
	void CookSkeletalMeshFromContentBrowser(const FToolMenuContext& MenuContext);
	/** The content browser's static mesh menu: opens the cook dialog for the first selected static mesh. */
	void CookStaticMeshFromContentBrowser(const FToolMenuContext& MenuContext);

	bool IsSkeletalMeshLayoutWrapped() const { return bSkeletalMeshLayoutWrapped; }

private:
	/** The layout installed for "SkeletalMeshComponent": the engine's own details, then the subdivision section. */
	TSharedRef<IDetailCustomization> MakeSkeletalMeshDetails();

	/** The SkeletalMeshComponent layout registered before this module wrapped it. */
	FOnGetDetailCustomizationInstance SavedSkeletalMeshLayout;
	bool bSkeletalMeshLayoutWrapped = false;
	FDelegateHandle PostEngineInitHandle;
};

/** The meshes of the selected actors' skeletal mesh components, in selection then component order, nulls included. */
CORVANEEDITOR_TESTING_API TArray<UObject*> GatherSelectedSkeletalMeshes();
/** The meshes of the selected actors' static mesh components, in selection then component order, nulls included. */
CORVANEEDITOR_TESTING_API TArray<UObject*> GatherSelectedStaticMeshes();
/** The single mesh of the kind the selection names, or the reason there is none. */
CORVANEEDITOR_TESTING_API FSubdivCookSelection ResolveSelectionCookSource(bool bStatic);
/** The actor context menu's dynamic entry: "Convert to Subdiv Actor" when a selected actor is a legacy subdivision actor. */
CORVANEEDITOR_TESTING_API void BuildConvertToSubdivActorEntry(FToolMenuSection& Section);
/** Shows the cook dialog in a window of its own, not modal: the call returns while the window stays open. */
CORVANEEDITOR_TESTING_API void OpenCookWindow(const TSharedRef<SSubdivCookDialog>& Dialog);
/** Converts every selected legacy subdivision actor in one undoable step and selects the new actors. */
CORVANEEDITOR_TESTING_API void ExecuteConvertToSubdivActor();
