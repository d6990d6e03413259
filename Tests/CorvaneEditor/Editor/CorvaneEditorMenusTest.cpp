/*
 * Checks the editor module's menu entries after the module has loaded and the tool-menu startup
 * callbacks have run. The entries live in the "Corvane" sections of the two asset context menus,
 * the level editor's user toolbar and the actor context menu. Static entries are looked up once
 * and then read repeatedly, because their enabled state and tool tips are evaluated again against
 * the current editor selection on every read. The pure selection helpers (ResolveCookSelection and
 * the Gather functions) are checked directly, without going through a menu. The convert entry is
 * generated per selection, and the tests follow its one transaction through undo, a garbage
 * collection and redo.
 */
#include "CorvaneEditorModule.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/SubdivCookSelection.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Selection.h"
#include "SubdivActor.h"
#include "SubdivActorConversion.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// The user toolbar holds the two selection cook buttons and the Alembic cook button.
	const TCHAR* const ToolbarName = TEXT("LevelEditor.LevelEditorToolBar.User");

	// One expected entry: the menu that holds it, its entry name, the namespace and key of its
	// localised label, the label text, its icon's style name inside CorvaneStyle, and its block
	// kind.
	struct FExpectedEntry
	{
		const TCHAR* Menu;
		const TCHAR* Name;
		const TCHAR* Namespace;
		const TCHAR* LabelKey;
		const TCHAR* Label;
		const TCHAR* Icon;
		EMultiBlockType Type;
	};

	// Two asset context menu entries share the entry name CookSubdiv and differ only by menu and
	// icon, so a lookup needs both the menu and the name to tell them apart.
	const FExpectedEntry ExpectedEntries[] = {
		{TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"), TEXT("CookSubdiv"), TEXT("CorvaneEditor"), TEXT("CookSubdivLabel"), TEXT("Cook Subdiv"),
			TEXT("Corvane.CookSubdiv.Skeletal"), EMultiBlockType::MenuEntry},
		{TEXT("ContentBrowser.AssetContextMenu.StaticMesh"), TEXT("CookSubdiv"), TEXT("CorvaneEditor"), TEXT("CookSubdivLabel"), TEXT("Cook Subdiv"),
			TEXT("Corvane.CookSubdiv.Static"), EMultiBlockType::MenuEntry},
		{ToolbarName, TEXT("CookSubdivSkeletalFromSelection"), TEXT("CorvaneEditor"), TEXT("CookSelSkelLabel"), TEXT("Cook SKM"),
			TEXT("Corvane.CookSubdiv.Skeletal.Toolbar"), EMultiBlockType::ToolBarButton},
		{ToolbarName, TEXT("CookSubdivStaticFromSelection"), TEXT("CorvaneEditor"), TEXT("CookSelStaticLabel"), TEXT("Cook SM"),
			TEXT("Corvane.CookSubdiv.Static.Toolbar"), EMultiBlockType::ToolBarButton},
		{ToolbarName, TEXT("CookSubdivAlembic"), TEXT("CorvaneEditor"), TEXT("CookAlembicLabel"), TEXT("Cook ABC"),
			TEXT("Corvane.CookSubdiv.Alembic.Toolbar"), EMultiBlockType::ToolBarButton},
	};

	// Every test on this fixture starts with the module loaded and its menus registered.
	class FCorvaneEditorMenusTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			// A null module would leave nothing to register, so the fatal assertion ends SetUp
			// before the startup callbacks run.
			ASSERT_NE(LoadEditorModule(), nullptr);
			// The menus are added from tool-menu startup callbacks, not at module load, so the
			// Corvane sections only exist after this call.
			FToolMenusTestControl::RunStartupCallbacks();
		}

		/** A plain actor rooted at a sourceless USubdivComponent, as Alembic surfaces were once placed. */
		AActor* SpawnLegacyActor()
		{
			// The actor is a plain AActor rather than an ASubdivActor, which is the case
			// IsLegacyAlembicActor reports as legacy in the conversion tests.
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			// Placed in the editor, so its component takes part in undo as the actor does.
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor, NAME_None, RF_Transactional);
			Actor->SetRootComponent(Component);
			// The component is registered so that the undo and redo tests start from a registered
			// root, which they later check with IsRegistered.
			Component->RegisterComponent();
			return Actor;
		}

		/** The actor context menu's "Convert to Subdiv Actor" entry as generated for the current selection, or null. */
		static const FToolMenuEntry* GenerateConvertEntry()
		{
			// The entry is only present when the menu is generated against the current selection,
			// so this generates the menu rather than reading the registered menu that FindEntry
			// uses.
			UToolMenu* Menu = UToolMenus::Get()->GenerateMenu(TEXT("LevelEditor.ActorContextMenu"), FToolMenuContext());
			// Each step yields null when the menu, the section or the entry is absent, so callers
			// can compare the result with nullptr.
			const FToolMenuSection* Section = Menu ? Menu->FindSection(TEXT("Corvane")) : nullptr;
			return Section ? Section->FindEntry(TEXT("ConvertToSubdivActor")) : nullptr;
		}

		// Reads the registered menu. The returned entry's label, tool tip and can-execute
		// attributes are evaluated again each time they are read. Returns null if the menu, the
		// Corvane section or the named entry is missing.
		static const FToolMenuEntry* FindEntry(const TCHAR* Menu, const TCHAR* Name)
		{
			UToolMenu* Found = UToolMenus::Get()->FindMenu(Menu);
			const FToolMenuSection* Section = Found ? Found->FindSection(TEXT("Corvane")) : nullptr;
			return Section ? Section->FindEntry(Name) : nullptr;
		}
	};
} // namespace

TEST_F(FCorvaneEditorMenusTest, EveryEntryHasItsLabelIconAndKindInOrder)
{
	for (const FExpectedEntry& Expected : ExpectedEntries)
	{
		// The trace tags every failure inside the loop with the entry's name, so a failing row can
		// be identified.
		SCOPED_TRACE(TCHAR_TO_UTF8(Expected.Name));
		const FToolMenuEntry* Entry = FindEntry(Expected.Menu, Expected.Name);
		// A missing entry ends the whole test here, before the later rows are checked.
		ASSERT_NE(Entry, nullptr);
		const FText Label = Entry->Label.Get();
		EXPECT_EQ(Label.ToString(), FString(Expected.Label));
		EXPECT_EQ(Label.GetNamespace(), FString(Expected.Namespace));
		EXPECT_EQ(Label.GetKey(), FString(Expected.LabelKey));
		EXPECT_EQ(Entry->Icon.Get().GetStyleSetName(), FName(TEXT("CorvaneStyle")));
		EXPECT_EQ(Entry->Icon.Get().GetStyleName(), FName(Expected.Icon));
		// A non-null brush shows that the style set really defines the icon's style name, not just
		// that the entry names it.
		EXPECT_NE(Entry->Icon.Get().GetIcon(), nullptr);
		EXPECT_EQ(Entry->Type, Expected.Type);
	}
	// The toolbar's Corvane section has exactly three blocks. Checking the first and the third
	// pins their order: skeletal, then static, then Alembic.
	const FToolMenuSection* Toolbar = UToolMenus::Get()->FindMenu(ToolbarName)->FindSection(TEXT("Corvane"));
	ASSERT_EQ(Toolbar->Blocks.Num(), 3);
	EXPECT_EQ(Toolbar->Blocks[0].Name, FName(TEXT("CookSubdivSkeletalFromSelection")));
	EXPECT_EQ(Toolbar->Blocks[2].Name, FName(TEXT("CookSubdivAlembic")));
	// The default passed to Get means an unset label also counts as empty, so this check accepts
	// either no label or an empty one.
	EXPECT_TRUE(Toolbar->Label.Get(FText::GetEmpty()).IsEmpty());

	// Both asset context menus give their Corvane section the same label text, namespace and key.
	for (const TCHAR* Menu : {TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"), TEXT("ContentBrowser.AssetContextMenu.StaticMesh")})
	{
		const FText SectionLabel = UToolMenus::Get()->FindMenu(Menu)->FindSection(TEXT("Corvane"))->Label.Get();
		EXPECT_EQ(SectionLabel.ToString(), FString(TEXT("Zephrel")));
		EXPECT_EQ(SectionLabel.GetNamespace(), FString(TEXT("CorvaneEditor")));
		EXPECT_EQ(SectionLabel.GetKey(), FString(TEXT("CorvaneSection")));
	}
	// This checks only the static mesh context menu entry's tool tip text.
	EXPECT_EQ(FindEntry(TEXT("ContentBrowser.AssetContextMenu.StaticMesh"), TEXT("CookSubdiv"))->ToolTip.Get().ToString(),
		FString(TEXT("Cook this static mesh into a Subdiv Info asset.")));
	// For the Alembic button, both the tool tip's localisation key and its full text are checked.
	const FText AlembicTip = FindEntry(ToolbarName, TEXT("CookSubdivAlembic"))->ToolTip.Get();
	EXPECT_EQ(AlembicTip.GetKey(), FString(TEXT("CookAlembicTooltip")));
	EXPECT_EQ(AlembicTip.ToString(),
		FString(TEXT("Cook a Subdiv Info asset from an Alembic cache. The asset is created in the folder selected in the Content Browser.")));
}

TEST_F(FCorvaneEditorMenusTest, SelectionCookButtonsFollowTheSelection)
{
	// Two actors share one skeletal mesh and two others have different static meshes. This lets
	// the cases tell apart "same mesh twice" from "two meshes".
	USkeletalMesh* SharedSkeletal = NewObject<USkeletalMesh>(GetTransientPackage());
	UStaticMesh* StaticA = NewObject<UStaticMesh>(GetTransientPackage());
	UStaticMesh* StaticB = NewObject<UStaticMesh>(GetTransientPackage());
	AActor* SkeletalOne = SpawnActorShowing({SharedSkeletal});
	AActor* SkeletalTwo = SpawnActorShowing({SharedSkeletal});
	AActor* ShowsA = SpawnActorShowing({StaticA});
	AActor* ShowsB = SpawnActorShowing({StaticB});

	const FString SkeletalTip = TEXT("Cook the selected actor's skeletal mesh into a Subdiv Info asset.");
	const FString StaticTip = TEXT("Cook the selected actor's static mesh into a subdiv mesh asset.");
	struct FCase
	{
		const char* Name;
		TArray<AActor*> Selected;
		bool bSkeletalEnabled;
		FString SkeletalToolTip;
		bool bStaticEnabled;
		FString StaticToolTip;
	};
	// A worked example: for {ShowsA, ShowsB} there are 2 distinct static meshes, so the static
	// button is disabled and its tool tip is the count reason. For {ShowsA, ShowsA} the duplicate
	// collapses to 1 distinct mesh, so the button is enabled with its fixed tool tip. The skeletal
	// button sees no skeletal mesh in either case and shows its "Select an actor" reason.
	const FCase Cases[] = {
		{"nothing selected", {}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), false,
			TEXT("Select an actor in the level with a Static Mesh to cook.")},
		{"two different static meshes", {ShowsA, ShowsB}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), false,
			TEXT("2 different meshes are selected — select a single Static Mesh.")},
		{"two actors sharing a skeletal mesh", {SkeletalOne, SkeletalTwo}, true, SkeletalTip, false,
			TEXT("Select an actor in the level with a Static Mesh to cook.")},
		{"one static mesh twice", {ShowsA, ShowsA}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), true, StaticTip},
	};
	// One empty context serves every case. The results change only with the editor selection, so
	// the buttons read their state from the selection and not from the context.
	const FToolMenuContext Context;
	// These pointers are taken once, and every CanExecute and ToolTip read below evaluates them
	// again against the selection set in that iteration.
	const FToolMenuEntry* Skeletal = FindEntry(ToolbarName, TEXT("CookSubdivSkeletalFromSelection"));
	const FToolMenuEntry* Static = FindEntry(ToolbarName, TEXT("CookSubdivStaticFromSelection"));
	ASSERT_NE(Skeletal, nullptr);
	ASSERT_NE(Static, nullptr);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Select(Case.Selected);
		EXPECT_EQ(Skeletal->CanExecute(Context), Case.bSkeletalEnabled);
		EXPECT_EQ(Skeletal->ToolTip.Get().ToString(), Case.SkeletalToolTip);
		EXPECT_EQ(Static->CanExecute(Context), Case.bStaticEnabled);
		EXPECT_EQ(Static->ToolTip.Get().ToString(), Case.StaticToolTip);
	}
	// Reversing the selection order still resolves the shared skeletal mesh. A resolved mesh
	// carries an empty reason.
	Select({SkeletalTwo, SkeletalOne});
	EXPECT_EQ(ResolveSelectionCookSource(false).Mesh, SharedSkeletal);
	EXPECT_TRUE(ResolveSelectionCookSource(false).Reason.IsEmpty());
}

TEST_F(FCorvaneEditorMenusTest, GatheringWalksSelectionThenComponentOrderKeepingEmptyComponents)
{
	USkeletalMesh* First = NewObject<USkeletalMesh>(GetTransientPackage());
	USkeletalMesh* Second = NewObject<USkeletalMesh>(GetTransientPackage());
	UStaticMesh* Static = NewObject<UStaticMesh>(GetTransientPackage());
	// The component order on Mixed is Second, then Static, then First. This order is what the
	// gathered arrays must follow.
	AActor* Mixed = SpawnActorShowing({Second, Static, First});
	AActor* Empty = SpawnActorShowing({static_cast<UObject*>(NewObject<UStaticMesh>(GetTransientPackage()))});
	AActor* Other = SpawnActorShowing({First});
	// A trace of the order: Other gives First, then Mixed gives Second and First, and Empty gives
	// no skeletal mesh. So the skeletal result is {First, Second, First}, with the duplicate kept.
	// The static result is Static from Mixed, followed by Empty's mesh, which is 2 in all.
	Select({Other, Mixed, Empty});
	EXPECT_EQ(GatherSelectedSkeletalMeshes(), (TArray<UObject*>{First, Second, First}));
	EXPECT_EQ(GatherSelectedStaticMeshes().Num(), 2);
	EXPECT_EQ(GatherSelectedStaticMeshes()[0], Static);
}

// No fixture is used, because ResolveCookSelection takes the mesh list and the type name directly
// and needs neither the module nor a selection.
TEST(SubdivCookSelection, ResolvesToTheSingleDistinctMeshOrExplainsWhy)
{
	UStaticMesh* A = NewObject<UStaticMesh>(GetTransientPackage());
	UStaticMesh* B = NewObject<UStaticMesh>(GetTransientPackage());
	UStaticMesh* C = NewObject<UStaticMesh>(GetTransientPackage());
	const FText TypeName = INVTEXT("Static Mesh");

	// A list holding only nulls resolves to no mesh. The type name is put into the reason.
	const FSubdivCookSelection None = ResolveCookSelection({nullptr, nullptr}, TypeName);
	EXPECT_EQ(None.Mesh, nullptr);
	EXPECT_EQ(None.Reason.ToString(), FString(TEXT("Select an actor in the level with a Static Mesh to cook.")));

	// Nulls are skipped and A twice counts as one distinct mesh, so A is the result and no reason
	// is given.
	const FSubdivCookSelection One = ResolveCookSelection({nullptr, A, A}, TypeName);
	EXPECT_EQ(One.Mesh, A);
	EXPECT_TRUE(One.Reason.IsEmpty());

	// {A, B, A, C} holds 3 distinct meshes, so nothing is resolved and the count 3 appears in the
	// reason.
	const FSubdivCookSelection Three = ResolveCookSelection({A, B, A, C}, TypeName);
	EXPECT_EQ(Three.Mesh, nullptr);
	EXPECT_EQ(Three.Reason.ToString(), FString(TEXT("3 different meshes are selected — select a single Static Mesh.")));
}

TEST_F(FCorvaneEditorMenusTest, ConvertEntryAppearsOnlyForLegacyActors)
{
	// This section is read from the registered menu, and its label uses a different namespace and
	// key from the asset context menus' Corvane sections.
	const FText SectionLabel = UToolMenus::Get()->FindMenu(TEXT("LevelEditor.ActorContextMenu"))->FindSection(TEXT("Corvane"))->Label.Get();
	EXPECT_EQ(SectionLabel.ToString(), FString(TEXT("Zephrel")));
	EXPECT_EQ(SectionLabel.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(SectionLabel.GetKey(), FString(TEXT("SubdivSection")));

	AActor* Plain = SpawnActorShowing({NewObject<UStaticMesh>(GetTransientPackage())});
	AActor* Legacy = SpawnLegacyActor();
	// With an empty selection, and with only a plain actor selected, no convert entry is
	// generated.
	Select({});
	EXPECT_EQ(GenerateConvertEntry(), nullptr);
	Select({Plain});
	EXPECT_EQ(GenerateConvertEntry(), nullptr);

	// One legacy actor among the selected ones is enough for the entry to appear.
	Select({Plain, Legacy});
	const FToolMenuEntry* Entry = GenerateConvertEntry();
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Entry->Type, EMultiBlockType::MenuEntry);
	const FText Label = Entry->Label.Get();
	EXPECT_EQ(Label.ToString(), FString(TEXT("Convert to Subdiv Actor")));
	EXPECT_EQ(Label.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(Label.GetKey(), FString(TEXT("ConvertToSubdivActor")));
	const FText ToolTip = Entry->ToolTip.Get();
	EXPECT_EQ(ToolTip.GetKey(), FString(TEXT("ConvertToSubdivActorTip")));
	EXPECT_TRUE(ToolTip.ToString().StartsWith(TEXT("Replace this pre-upgrade subdiv actor with a Subdiv Actor,")));
	EXPECT_TRUE(ToolTip.ToString().EndsWith(TEXT("Sequencer bindings will need reconverting if you Ctrl+Z this.")));
	EXPECT_FALSE(Entry->Icon.Get().IsSet());
	// The generated entry is enabled even though a non-legacy actor is also selected.
	EXPECT_TRUE(Entry->CanExecute(FToolMenuContext()));
}

TEST_F(FCorvaneEditorMenusTest, ConvertingAMixedSelectionReplacesOnlyLegacyActorsInOneUndoableStep)
{
	AActor* Plain = SpawnActorShowing({NewObject<UStaticMesh>(GetTransientPackage())});
	AActor* First = SpawnLegacyActor();
	AActor* Second = SpawnLegacyActor();
	Select({First, Plain, Second});
	// The queue length is recorded before execution. A growth of exactly one shows that both
	// legacy actors are converted in a single transaction.
	const int32 StepsBefore = GEditor->GetTransactionBuffer().GetQueueLength();
	const FToolMenuEntry* Entry = GenerateConvertEntry();
	ASSERT_NE(Entry, nullptr);
	ASSERT_TRUE(Entry->Execute(FToolMenuContext()));
	EXPECT_EQ(GEditor->GetTransactionBuffer().GetQueueLength(), StepsBefore + 1);

	// After conversion the selection holds the two new ASubdivActors in place of the legacy
	// actors, and Plain stays selected and unchanged.
	TArray<AActor*> Selected;
	GEditor->GetSelectedActors()->GetSelectedObjects(Selected);
	TArray<ASubdivActor*> Converted;
	for (AActor* Actor : Selected)
	{
		if (ASubdivActor* SubdivActor = Cast<ASubdivActor>(Actor))
		{
			Converted.Add(SubdivActor);
		}
	}
	ASSERT_EQ(Converted.Num(), 2);
	EXPECT_TRUE(Selected.Contains(Plain));
	EXPECT_TRUE(IsValid(Plain));
	// The old pointer to First no longer counts as a legacy actor.
	EXPECT_FALSE(SubdivActorConversion::IsLegacyAlembicActor(First));
	// Nothing legacy is left selected, so the entry is gone.
	EXPECT_EQ(GenerateConvertEntry(), nullptr);

	// The undo step's text and localisation key are those of the conversion.
	EXPECT_EQ(GEditor->GetTransactionBuffer().GetUndoDescription().ToString(), FString(TEXT("Convert to Subdiv Actor")));
	EXPECT_EQ(GEditor->GetTransactionBuffer().GetUndoDescription().GetKey(), FString(TEXT("ConvertToSubdivActorTransaction")));
}

TEST_F(FCorvaneEditorMenusTest, UndoingTheConversionBringsBackTheLegacyActorUnderAnotherNameAndRedoReplacesItAgain)
{
	AActor* Legacy = SpawnLegacyActor();
	// A label, a subdiv level, the original name and an attached child are set up so that each can
	// be checked to survive the conversion and to return on undo.
	Legacy->SetActorLabel(TEXT("Surface"));
	USubdivComponent* LegacyRoot = CastChecked<USubdivComponent>(Legacy->GetRootComponent());
	LegacyRoot->SubdivLevel = 1;
	const FName OriginalName = Legacy->GetFName();
	AActor* Child = SpawnLegacyActor();
	ASSERT_TRUE(Child->AttachToActor(Legacy, FAttachmentTransformRules::KeepWorldTransform));
	Select({Legacy});
	const FToolMenuEntry* Entry = GenerateConvertEntry();
	ASSERT_NE(Entry, nullptr);
	ASSERT_TRUE(Entry->Execute(FToolMenuContext()));
	TArray<AActor*> Selected;
	GEditor->GetSelectedActors()->GetSelectedObjects(Selected);
	ASSERT_EQ(Selected.Num(), 1);
	ASubdivActor* Converted = Cast<ASubdivActor>(Selected[0]);
	ASSERT_NE(Converted, nullptr);
	// The converted actor takes over the legacy actor's name, and the child is moved under it.
	EXPECT_EQ(Converted->GetFName(), OriginalName);
	EXPECT_EQ(Child->GetAttachParentActor(), Converted);
	// Membership in the level's actor list is checked separately from IsValid, because undo and
	// redo must both change it.
	const auto IsInLevel = [this](AActor* Actor) { return World->PersistentLevel->Actors.Contains(TObjectPtr<AActor>(Actor)); };

	// Undo removes the converted actor from the level and unregisters its component. It restores
	// the same legacy root object, registered, with its subdiv level and its child.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FALSE(IsValid(Converted));
	EXPECT_FALSE(IsInLevel(Converted));
	EXPECT_FALSE(Converted->GetSubdivComponent()->IsRegistered());
	ASSERT_TRUE(IsValid(Legacy));
	EXPECT_TRUE(IsInLevel(Legacy));
	EXPECT_TRUE(SubdivActorConversion::IsLegacyAlembicActor(Legacy));
	EXPECT_EQ(Legacy->GetActorLabel(), FString(TEXT("Surface")));
	EXPECT_EQ(Legacy->GetRootComponent(), LegacyRoot);
	EXPECT_TRUE(LegacyRoot->IsRegistered());
	EXPECT_EQ(LegacyRoot->SubdivLevel, 1);
	EXPECT_EQ(Child->GetAttachParentActor(), Legacy);
	EXPECT_TRUE(LegacyRoot->GetAttachChildren().Contains(Child->GetRootComponent()));
	// Renaming is not part of undo, as the entry's tool tip warns.
	EXPECT_NE(Legacy->GetFName(), OriginalName);
	// The redo below must still find Converted after a garbage collection, so the undone actor is
	// not freed while its redo step remains.
	CollectGarbage();

	// Redo swaps the two actors again. The label and subdiv level carry over, and the child moves
	// back to the converted actor.
	ASSERT_TRUE(GEditor->RedoTransaction());
	ASSERT_TRUE(IsValid(Converted));
	EXPECT_TRUE(IsInLevel(Converted));
	EXPECT_EQ(Converted->GetActorLabel(), FString(TEXT("Surface")));
	EXPECT_TRUE(Converted->GetSubdivComponent()->IsRegistered());
	EXPECT_EQ(Converted->GetSubdivComponent()->SubdivLevel, 1);
	EXPECT_FALSE(IsValid(Legacy));
	EXPECT_FALSE(IsInLevel(Legacy));
	EXPECT_FALSE(LegacyRoot->IsRegistered());
	EXPECT_EQ(Child->GetAttachParentActor(), Converted);
}

TEST_F(FCorvaneEditorMenusTest, ABakedStaticMeshIsCookedAsItsSource)
{
	// The source and the bake are public objects in named /Game packages, so each has a path that
	// a soft reference can name.
	UStaticMesh* Source = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/SelectionTest/SM_Source")), TEXT("SM_Source"), RF_Public);
	UStaticMesh* Baked = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/SelectionTest/SM_Source_Subdiv")), TEXT("SM_Source_Subdiv"), RF_Public);
	USubdivAssetUserData::LinkGeneratedMesh(Source, Baked, 2);
	AActor* ShowsSource = SpawnActorShowing({Source});
	AActor* ShowsBake = SpawnActorShowing({Baked});

	Select({ShowsBake});
	// With true the static mesh is resolved. Selecting only the bake yields its source.
	EXPECT_EQ(ResolveSelectionCookSource(true).Mesh, Source);
	// The source and its bake are one cook target, not two different meshes.
	Select({ShowsSource, ShowsBake});
	const FSubdivCookSelection Both = ResolveSelectionCookSource(true);
	EXPECT_EQ(Both.Mesh, Source);
	EXPECT_TRUE(Both.Reason.IsEmpty());
	const FToolMenuEntry* Static = FindEntry(ToolbarName, TEXT("CookSubdivStaticFromSelection"));
	ASSERT_NE(Static, nullptr);
	EXPECT_TRUE(Static->CanExecute(FToolMenuContext()));

	// A bake whose source names no static mesh stays the target itself.
	UStaticMesh* Orphan = NewObject<UStaticMesh>(GetTransientPackage());
	// The link's outer is Orphan, and it is added to Orphan as asset user data, so resolution
	// finds it on the mesh but cannot load the path it names.
	USubdivAssetUserData* Link = NewObject<USubdivAssetUserData>(Orphan);
	Link->SourceMeshForSubdiv = TSoftObjectPtr<UStaticMesh>(FSoftObjectPath(TEXT("/Game/SelectionTest/Missing.Missing")));
	Orphan->AddAssetUserData(Link);
	EXPECT_EQ(ResolveCookSelection({Orphan}, INVTEXT("Static Mesh")).Mesh, Orphan);
}
