/*
 * Adds the editor's subdiv menu and toolbar entries and resolves which mesh each cook entry works
 * on. RegisterMenus extends the level editor's actor context menu, the skeletal and static mesh
 * asset menus of the content browser, and the level editor toolbar. Content browser entries take
 * the first matching selected asset. Toolbar entries resolve a mesh from the selected actors'
 * components through ResolveCookSelection. Each of them opens the cook dialog in a window. The
 * actor menu entry is dynamic: it is built each time the menu opens, and only when legacy actors
 * are selected, and it converts them inside one transaction.
 */
#include "Components/SkeletalMeshComponent.h"
#include "ContentBrowserMenuContexts.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "CorvaneEditorModule.h"
#include "Editor/CorvaneStyle.h"
#include "Editor/EditorEngine.h"
#include "Editor/SubdivAlembicCookAction.h"
#include "Editor/SubdivCookDialog.h"
#include "Editor/SubdivCookSelection.h"
#include "Framework/Application/SlateApplication.h"
#include "GameFramework/Actor.h"
#include "Interfaces/IMainFrameModule.h"
#include "Modules/ModuleManager.h"
#include "ScopedTransaction.h"
#include "Selection.h"
#include "SubdivActor.h"
#include "SubdivActorConversion.h"
#include "ToolMenus.h"
#include "Widgets/SWindow.h"

namespace
{
	// One section name is used in the actor menu, the content browser menus and the toolbar.
	const TCHAR* const CorvaneSectionName = TEXT("Corvane");

	FText CookSectionLabel()
	{
		return NSLOCTEXT("CorvaneEditor", "CorvaneSection", "Zephrel");
	}

	TArray<AActor*> SelectedLiveActors()
	{
		// Returns an empty array when there is no editor or no selection set.
		TArray<AActor*> Actors;
		if (GEditor && GEditor->GetSelectedActors())
		{
			GEditor->GetSelectedActors()->GetSelectedObjects(Actors);
		}
		return Actors;
	}

	/** Every asset the selected actors' components of ComponentType show, in selection then component order. */
	template <typename ComponentType, typename GetMeshType>
	TArray<UObject*> GatherSelectedMeshes(GetMeshType GetMesh)
	{
		TArray<UObject*> Meshes;
		for (AActor* Actor : SelectedLiveActors())
		{
			TArray<ComponentType*> Components;
			Actor->GetComponents(Components);
			for (ComponentType* Component : Components)
			{
				// A component with no mesh still adds a null entry, and an asset shown by two
				// components is added twice.
				Meshes.Add(GetMesh(Component));
			}
		}
		return Meshes;
	}

	/** The selected actors the conversion replaces, in selection order. */
	TArray<AActor*> SelectedLegacyActors()
	{
		TArray<AActor*> Legacy;
		for (AActor* Actor : SelectedLiveActors())
		{
			if (SubdivActorConversion::IsLegacyAlembicActor(Actor))
			{
				Legacy.Add(Actor);
			}
		}
		return Legacy;
	}

	/** A content-browser asset menu's "Cook Subdiv" entry. */
	void AddContentBrowserCookEntry(const TCHAR* MenuName, const FText& ToolTip, const TCHAR* IconKey, const FToolUIAction& Action)
	{
		// Returns quietly when the menu cannot be extended, so registration goes on with the other
		// entries.
		UToolMenu* Menu = UToolMenus::Get()->ExtendMenu(MenuName);
		if (!Menu)
		{
			return;
		}
		FToolMenuSection& Section = Menu->AddSection(CorvaneSectionName, CookSectionLabel());
		Section.AddMenuEntry(TEXT("CookSubdiv"), NSLOCTEXT("CorvaneEditor", "CookSubdivLabel", "Cook Subdiv"), ToolTip,
			FSlateIcon(FCorvaneStyle::GetStyleSetName(), IconKey), Action);
	}

	/** The first asset of the content browser menu's selection that is a MeshType, loading them in order until one is. */
	template <typename MeshType>
	MeshType* FirstSelectedAssetOf(const FToolMenuContext& MenuContext)
	{
		const UContentBrowserAssetContextMenuContext* Context = MenuContext.FindContext<UContentBrowserAssetContextMenuContext>();
		if (!Context)
		{
			return nullptr;
		}
		for (const FAssetData& Asset : Context->SelectedAssets)
		{
			// GetAsset loads each asset as it is reached, so assets after the first match are
			// never loaded.
			if (MeshType* Mesh = Cast<MeshType>(Asset.GetAsset()))
			{
				return Mesh;
			}
		}
		return nullptr;
	}

	FToolUIAction MakeContentBrowserAction(FCorvaneEditorModule* Module, void (FCorvaneEditorModule::*Cook)(const FToolMenuContext&))
	{
		FToolUIAction Action;
		// The delegate holds a raw module pointer, so it is valid only while the module lives.
		Action.ExecuteAction = FToolMenuExecuteAction::CreateRaw(Module, Cook);
		return Action;
	}
} // namespace

TArray<UObject*> GatherSelectedSkeletalMeshes()
{
	return GatherSelectedMeshes<USkeletalMeshComponent>([](USkeletalMeshComponent* Component) -> UObject* { return Component->GetSkeletalMeshAsset(); });
}

TArray<UObject*> GatherSelectedStaticMeshes()
{
	return GatherSelectedMeshes<UStaticMeshComponent>([](UStaticMeshComponent* Component) -> UObject* { return Component->GetStaticMesh(); });
}

FSubdivCookSelection ResolveSelectionCookSource(bool bStatic)
{
	// bStatic chooses both the component type gathered and the type name passed to
	// ResolveCookSelection.
	const FText TypeName = bStatic ? NSLOCTEXT("CorvaneEditor", "SubdivStaticMeshLabel", "Static Mesh")
								   : NSLOCTEXT("CorvaneEditor", "SubdivSkeletalMeshLabel", "Skeletal Mesh");
	return ResolveCookSelection(bStatic ? GatherSelectedStaticMeshes() : GatherSelectedSkeletalMeshes(), TypeName);
}

void OpenCookWindow(const TSharedRef<SSubdivCookDialog>& Dialog)
{
	// Without Slate there is no window to open, so the dialog is dropped.
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	const TSharedRef<SWindow> Window = SNew(SWindow)
										   .Title(NSLOCTEXT("CorvaneEditor", "CookWindowTitle", "Cook Zephrel"))
										   .SizingRule(ESizingRule::Autosized)
										   .SupportsMaximize(false)[Dialog];
	const IMainFrameModule* MainFrame = FModuleManager::GetModulePtr<IMainFrameModule>(TEXT("MainFrame"));
	// When the main frame has a parent window, the cook window becomes its native child and stays
	// above it; otherwise it opens as a top-level window.
	const TSharedPtr<SWindow> ParentWindow = MainFrame ? MainFrame->GetParentWindow() : nullptr;
	if (ParentWindow)
	{
		FSlateApplication::Get().AddWindowAsNativeChild(Window, ParentWindow.ToSharedRef(), true);
	}
	else
	{
		FSlateApplication::Get().AddWindow(Window, true);
	}
}

void BuildConvertToSubdivActorEntry(FToolMenuSection& Section)
{
	// Called each time the actor menu is built, so the entry appears only while at least one
	// legacy actor is selected.
	if (!GEditor || SelectedLegacyActors().IsEmpty())
	{
		return;
	}
	Section.AddMenuEntry(TEXT("ConvertToSubdivActor"), NSLOCTEXT("Corvane", "ConvertToSubdivActor", "Convert to Subdiv Actor"),
		NSLOCTEXT("Corvane", "ConvertToSubdivActorTip",
			"Replace this pre-upgrade subdiv actor with a Subdiv Actor, keeping its name, transform, level, frame, materials and lighting channels. "
			"Undo restores the replaced actor but NOT its original object name (UObject::Rename is not undo-tracked) -- Sequencer bindings will need "
			"reconverting if you Ctrl+Z this."),
		FSlateIcon(), FUIAction(FExecuteAction::CreateStatic(&ExecuteConvertToSubdivActor)));
}

void ExecuteConvertToSubdivActor()
{
	if (!GEditor)
	{
		return;
	}
	// The legacy actors are gathered before any conversion, so the set converted is the selection
	// as it was when the command ran.
	const TArray<AActor*> Legacy = SelectedLegacyActors();
	// All conversions share one transaction, so a single undo reverts every one of them.
	const FScopedTransaction Transaction(NSLOCTEXT("Corvane", "ConvertToSubdivActorTransaction", "Convert to Subdiv Actor"));
	TArray<ASubdivActor*> Converted;
	for (AActor* Actor : Legacy)
	{
		// A conversion that returns null is skipped, and the remaining actors are still converted.
		if (ASubdivActor* NewActor = SubdivActorConversion::ConvertActor(Actor))
		{
			Converted.Add(NewActor);
		}
	}
	USelection* Selection = GEditor->GetSelectedActors();
	if (!Converted.IsEmpty() && Selection)
	{
		// Batching the selection changes sends one notification at EndBatchSelectOperation instead
		// of one per actor.
		Selection->BeginBatchSelectOperation();
		for (ASubdivActor* NewActor : Converted)
		{
			Selection->Select(NewActor);
		}
		Selection->EndBatchSelectOperation(true);
	}
}

void FCorvaneEditorModule::RegisterMenus()
{
	// Every entry registered in this scope is owned by the module, so the entries can be removed
	// by owner together.
	FToolMenuOwnerScoped OwnerScoped(this);
	if (UToolMenu* ActorMenu = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.ActorContextMenu")))
	{
		FToolMenuSection& Section = ActorMenu->AddSection(CorvaneSectionName, NSLOCTEXT("Corvane", "SubdivSection", "Zephrel"));
		Section.AddDynamicEntry(TEXT("ConvertToSubdivActor"), FNewToolMenuSectionDelegate::CreateStatic(&BuildConvertToSubdivActorEntry));
	}
	RegisterAlembicCookMenuEntry();
	AddContentBrowserCookEntry(TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"),
		NSLOCTEXT("CorvaneEditor", "CookSubdivTooltip", "Cook this skeletal mesh into a Subdiv Info asset."), TEXT("Corvane.CookSubdiv.Skeletal"),
		MakeContentBrowserAction(this, &FCorvaneEditorModule::CookSkeletalMeshFromContentBrowser));
	AddContentBrowserCookEntry(TEXT("ContentBrowser.AssetContextMenu.StaticMesh"),
		NSLOCTEXT("CorvaneEditor", "CookSubdivStaticTooltip", "Cook this static mesh into a Subdiv Info asset."), TEXT("Corvane.CookSubdiv.Static"),
		MakeContentBrowserAction(this, &FCorvaneEditorModule::CookStaticMeshFromContentBrowser));
	RegisterToolbarCookEntries();
}

void FCorvaneEditorModule::RegisterToolbarCookEntries()
{
	UToolMenu* Toolbar = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.LevelEditorToolBar.User"));
	if (!Toolbar)
	{
		return;
	}
	FToolMenuSection& Section = Toolbar->FindOrAddSection(CorvaneSectionName);
	// Mode 0 makes the skeletal mesh entry and mode 1 makes the static mesh entry; see
	// MakeSelectionCookEntry.
	Section.AddEntry(MakeSelectionCookEntry(0, TEXT("CookSubdivSkeletalFromSelection"), NSLOCTEXT("CorvaneEditor", "CookSelSkelLabel", "Cook SKM"),
		NSLOCTEXT("CorvaneEditor", "CookSelSkelTooltip", "Cook the selected actor's skeletal mesh into a Subdiv Info asset."),
		TEXT("Corvane.CookSubdiv.Skeletal.Toolbar")));
	Section.AddEntry(MakeSelectionCookEntry(1, TEXT("CookSubdivStaticFromSelection"), NSLOCTEXT("CorvaneEditor", "CookSelStaticLabel", "Cook SM"),
		NSLOCTEXT("CorvaneEditor", "CookSelStaticTooltip", "Cook the selected actor's static mesh into a subdiv mesh asset."),
		TEXT("Corvane.CookSubdiv.Static.Toolbar")));
	Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("CookSubdivAlembic"), FUIAction(FExecuteAction::CreateStatic(&OnSubdivFromAlembic)),
		NSLOCTEXT("CorvaneEditor", "CookAlembicLabel", "Cook ABC"),
		NSLOCTEXT("CorvaneEditor", "CookAlembicTooltip",
			"Cook a Subdiv Info asset from an Alembic cache. The asset is created in the folder selected in the Content Browser."),
		FSlateIcon(FCorvaneStyle::GetStyleSetName(), TEXT("Corvane.CookSubdiv.Alembic.Toolbar"))));
}

FToolMenuEntry FCorvaneEditorModule::MakeSelectionCookEntry(int32 Mode, FName Name, const FText& Label, const FText& ToolTip, FName IconKey)
{
	// Only mode 1 means static; 0 or any other value produces a skeletal mesh entry.
	const bool bStatic = Mode == 1;
	FUIAction Action;
	Action.ExecuteAction = FExecuteAction::CreateRaw(this, &FCorvaneEditorModule::CookFromSelectedActor, bStatic);
	// The button is disabled while the current selection resolves to no mesh; the selection is
	// resolved again on each query.
	Action.CanExecuteAction = FCanExecuteAction::CreateLambda([bStatic]() { return ResolveSelectionCookSource(bStatic).Mesh != nullptr; });
	// The tool tip is asked again whenever it is shown, so it always explains the current selection.
	const TAttribute<FText> DynamicToolTip = TAttribute<FText>::CreateLambda([bStatic, ToolTip]() {
		const FSubdivCookSelection Selection = ResolveSelectionCookSource(bStatic);
		// Shows the normal tip when a mesh resolves, and otherwise the resolver's reason, such as
		// why the selection cannot be cooked.
		return Selection.Mesh ? ToolTip : Selection.Reason;
	});
	return FToolMenuEntry::InitToolBarButton(Name, Action, Label, DynamicToolTip, FSlateIcon(FCorvaneStyle::GetStyleSetName(), IconKey));
}

void FCorvaneEditorModule::CookFromSelectedActor(bool bStatic)
{
	// The selection is resolved again at click time, so the dialog opens on the mesh selected at
	// that moment.
	const FSubdivCookSelection Selection = ResolveSelectionCookSource(bStatic);
	if (bStatic)
	{
		// The cast guards against a resolved mesh of the other type; in that case no window opens.
		if (UStaticMesh* Mesh = Cast<UStaticMesh>(Selection.Mesh))
		{
			OpenCookWindow(SNew(SSubdivCookDialog).StaticMesh(Mesh));
		}
	}
	else if (USkeletalMesh* Mesh = Cast<USkeletalMesh>(Selection.Mesh))
	{
		OpenCookWindow(SNew(SSubdivCookDialog).SkeletalMesh(Mesh));
	}
}

void FCorvaneEditorModule::CookSkeletalMeshFromContentBrowser(const FToolMenuContext& MenuContext)
{
	// Does nothing when no selected asset is a skeletal mesh.
	if (USkeletalMesh* Mesh = FirstSelectedAssetOf<USkeletalMesh>(MenuContext))
	{
		OpenCookWindow(SNew(SSubdivCookDialog).SkeletalMesh(Mesh));
	}
}

void FCorvaneEditorModule::CookStaticMeshFromContentBrowser(const FToolMenuContext& MenuContext)
{
	// Does nothing when no selected asset is a static mesh.
	if (UStaticMesh* Mesh = FirstSelectedAssetOf<UStaticMesh>(MenuContext))
	{
		OpenCookWindow(SNew(SSubdivCookDialog).StaticMesh(Mesh));
	}
}
