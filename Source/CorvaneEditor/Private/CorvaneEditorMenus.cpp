#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "CorvaneEditorModule.h"
#include "Editor/CorvaneStyle.h"
#include "Editor/EditorEngine.h"
#include "Editor/SubdivCookSelection.h"
#include "GameFramework/Actor.h"
#include "Selection.h"
#include "ToolMenus.h"

namespace
{
	const TCHAR* const CorvaneSectionName = TEXT("Corvane");

	FText CookSectionLabel()
	{
		return NSLOCTEXT("CorvaneEditor", "CorvaneSection", "Zephrel");
	}

	TArray<AActor*> SelectedLiveActors()
	{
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
				Meshes.Add(GetMesh(Component));
			}
		}
		return Meshes;
	}

	/** A content-browser asset menu's "Cook Subdiv" entry. */
	void AddContentBrowserCookEntry(const TCHAR* MenuName, const FText& ToolTip, const TCHAR* IconKey)
	{
		UToolMenu* Menu = UToolMenus::Get()->ExtendMenu(MenuName);
		if (!Menu)
		{
			return;
		}
		FToolMenuSection& Section = Menu->AddSection(CorvaneSectionName, CookSectionLabel());
		Section.AddMenuEntry(TEXT("CookSubdiv"), NSLOCTEXT("CorvaneEditor", "CookSubdivLabel", "Cook Subdiv"), ToolTip,
			FSlateIcon(FCorvaneStyle::GetStyleSetName(), IconKey), FToolUIAction());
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
	const FText TypeName = bStatic ? NSLOCTEXT("CorvaneEditor", "SubdivStaticMeshLabel", "Static Mesh")
								   : NSLOCTEXT("CorvaneEditor", "SubdivSkeletalMeshLabel", "Skeletal Mesh");
	return ResolveCookSelection(bStatic ? GatherSelectedStaticMeshes() : GatherSelectedSkeletalMeshes(), TypeName);
}

void FCorvaneEditorModule::RegisterMenus()
{
	FToolMenuOwnerScoped OwnerScoped(this);
	AddContentBrowserCookEntry(TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"),
		NSLOCTEXT("CorvaneEditor", "CookSubdivTooltip", "Cook this skeletal mesh into a Subdiv Info asset."), TEXT("Corvane.CookSubdiv.Skeletal"));
	AddContentBrowserCookEntry(TEXT("ContentBrowser.AssetContextMenu.StaticMesh"),
		NSLOCTEXT("CorvaneEditor", "CookSubdivStaticTooltip", "Cook this static mesh into a Subdiv Info asset."), TEXT("Corvane.CookSubdiv.Static"));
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
	Section.AddEntry(MakeSelectionCookEntry(0, TEXT("CookSubdivSkeletalFromSelection"), NSLOCTEXT("CorvaneEditor", "CookSelSkelLabel", "Cook SKM"),
		NSLOCTEXT("CorvaneEditor", "CookSelSkelTooltip", "Cook the selected actor's skeletal mesh into a Subdiv Info asset."),
		TEXT("Corvane.CookSubdiv.Skeletal.Toolbar")));
	Section.AddEntry(MakeSelectionCookEntry(1, TEXT("CookSubdivStaticFromSelection"), NSLOCTEXT("CorvaneEditor", "CookSelStaticLabel", "Cook SM"),
		NSLOCTEXT("CorvaneEditor", "CookSelStaticTooltip", "Cook the selected actor's static mesh into a subdiv mesh asset."),
		TEXT("Corvane.CookSubdiv.Static.Toolbar")));
	Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("CookSubdivAlembic"), FUIAction(),
		NSLOCTEXT("CorvaneEditor", "CookAlembicLabel", "Cook ABC"),
		NSLOCTEXT("CorvaneEditor", "CookAlembicTooltip",
			"Cook a Subdiv Info asset from an Alembic cache. The asset is created in the folder selected in the Content Browser."),
		FSlateIcon(FCorvaneStyle::GetStyleSetName(), TEXT("Corvane.CookSubdiv.Alembic.Toolbar"))));
}

FToolMenuEntry FCorvaneEditorModule::MakeSelectionCookEntry(int32 Mode, FName Name, const FText& Label, const FText& ToolTip, FName IconKey)
{
	const bool bStatic = Mode == 1;
	FUIAction Action;
	Action.CanExecuteAction = FCanExecuteAction::CreateLambda([bStatic]() { return ResolveSelectionCookSource(bStatic).Mesh != nullptr; });
	// The tool tip is asked again whenever it is shown, so it always explains the current selection.
	const TAttribute<FText> DynamicToolTip = TAttribute<FText>::CreateLambda([bStatic, ToolTip]() {
		const FSubdivCookSelection Selection = ResolveSelectionCookSource(bStatic);
		return Selection.Mesh ? ToolTip : Selection.Reason;
	});
	return FToolMenuEntry::InitToolBarButton(Name, Action, Label, DynamicToolTip, FSlateIcon(FCorvaneStyle::GetStyleSetName(), IconKey));
}
