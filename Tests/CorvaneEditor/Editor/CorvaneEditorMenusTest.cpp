#include "CorvaneEditorModule.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/SubdivCookSelection.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const ToolbarName = TEXT("LevelEditor.LevelEditorToolBar.User");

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

	class FCorvaneEditorMenusTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			ASSERT_NE(LoadEditorModule(), nullptr);
			FToolMenusTestControl::RunStartupCallbacks();
		}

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
		SCOPED_TRACE(TCHAR_TO_UTF8(Expected.Name));
		const FToolMenuEntry* Entry = FindEntry(Expected.Menu, Expected.Name);
		ASSERT_NE(Entry, nullptr);
		const FText Label = Entry->Label.Get();
		EXPECT_EQ(Label.ToString(), FString(Expected.Label));
		EXPECT_EQ(Label.GetNamespace(), FString(Expected.Namespace));
		EXPECT_EQ(Label.GetKey(), FString(Expected.LabelKey));
		EXPECT_EQ(Entry->Icon.Get().GetStyleSetName(), FName(TEXT("CorvaneStyle")));
		EXPECT_EQ(Entry->Icon.Get().GetStyleName(), FName(Expected.Icon));
		EXPECT_NE(Entry->Icon.Get().GetIcon(), nullptr);
		EXPECT_EQ(Entry->Type, Expected.Type);
	}
	const FToolMenuSection* Toolbar = UToolMenus::Get()->FindMenu(ToolbarName)->FindSection(TEXT("Corvane"));
	ASSERT_EQ(Toolbar->Blocks.Num(), 3);
	EXPECT_EQ(Toolbar->Blocks[0].Name, FName(TEXT("CookSubdivSkeletalFromSelection")));
	EXPECT_EQ(Toolbar->Blocks[2].Name, FName(TEXT("CookSubdivAlembic")));
	EXPECT_TRUE(Toolbar->Label.Get(FText::GetEmpty()).IsEmpty());

	for (const TCHAR* Menu : {TEXT("ContentBrowser.AssetContextMenu.SkeletalMesh"), TEXT("ContentBrowser.AssetContextMenu.StaticMesh")})
	{
		const FText SectionLabel = UToolMenus::Get()->FindMenu(Menu)->FindSection(TEXT("Corvane"))->Label.Get();
		EXPECT_EQ(SectionLabel.ToString(), FString(TEXT("Zephrel")));
		EXPECT_EQ(SectionLabel.GetNamespace(), FString(TEXT("CorvaneEditor")));
		EXPECT_EQ(SectionLabel.GetKey(), FString(TEXT("CorvaneSection")));
	}
	EXPECT_EQ(FindEntry(TEXT("ContentBrowser.AssetContextMenu.StaticMesh"), TEXT("CookSubdiv"))->ToolTip.Get().ToString(),
		FString(TEXT("Cook this static mesh into a Subdiv Info asset.")));
	const FText AlembicTip = FindEntry(ToolbarName, TEXT("CookSubdivAlembic"))->ToolTip.Get();
	EXPECT_EQ(AlembicTip.GetKey(), FString(TEXT("CookAlembicTooltip")));
	EXPECT_EQ(AlembicTip.ToString(),
		FString(TEXT("Cook a Subdiv Info asset from an Alembic cache. The asset is created in the folder selected in the Content Browser.")));
}

TEST_F(FCorvaneEditorMenusTest, SelectionCookButtonsFollowTheSelection)
{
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
	const FCase Cases[] = {
		{"nothing selected", {}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), false,
			TEXT("Select an actor in the level with a Static Mesh to cook.")},
		{"two different static meshes", {ShowsA, ShowsB}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), false,
			TEXT("2 different meshes are selected — select a single Static Mesh.")},
		{"two actors sharing a skeletal mesh", {SkeletalOne, SkeletalTwo}, true, SkeletalTip, false,
			TEXT("Select an actor in the level with a Static Mesh to cook.")},
		{"one static mesh twice", {ShowsA, ShowsA}, false, TEXT("Select an actor in the level with a Skeletal Mesh to cook."), true, StaticTip},
	};
	const FToolMenuContext Context;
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
	Select({SkeletalTwo, SkeletalOne});
	EXPECT_EQ(ResolveSelectionCookSource(false).Mesh, SharedSkeletal);
	EXPECT_TRUE(ResolveSelectionCookSource(false).Reason.IsEmpty());
}

TEST_F(FCorvaneEditorMenusTest, GatheringWalksSelectionThenComponentOrderKeepingEmptyComponents)
{
	USkeletalMesh* First = NewObject<USkeletalMesh>(GetTransientPackage());
	USkeletalMesh* Second = NewObject<USkeletalMesh>(GetTransientPackage());
	UStaticMesh* Static = NewObject<UStaticMesh>(GetTransientPackage());
	AActor* Mixed = SpawnActorShowing({Second, Static, First});
	AActor* Empty = SpawnActorShowing({static_cast<UObject*>(NewObject<UStaticMesh>(GetTransientPackage()))});
	AActor* Other = SpawnActorShowing({First});
	Select({Other, Mixed, Empty});
	EXPECT_EQ(GatherSelectedSkeletalMeshes(), (TArray<UObject*>{First, Second, First}));
	EXPECT_EQ(GatherSelectedStaticMeshes().Num(), 2);
	EXPECT_EQ(GatherSelectedStaticMeshes()[0], Static);
}

TEST(SubdivCookSelection, ResolvesToTheSingleDistinctMeshOrExplainsWhy)
{
	UStaticMesh* A = NewObject<UStaticMesh>(GetTransientPackage());
	UStaticMesh* B = NewObject<UStaticMesh>(GetTransientPackage());
	UStaticMesh* C = NewObject<UStaticMesh>(GetTransientPackage());
	const FText TypeName = INVTEXT("Static Mesh");

	const FSubdivCookSelection None = ResolveCookSelection({nullptr, nullptr}, TypeName);
	EXPECT_EQ(None.Mesh, nullptr);
	EXPECT_EQ(None.Reason.ToString(), FString(TEXT("Select an actor in the level with a Static Mesh to cook.")));

	const FSubdivCookSelection One = ResolveCookSelection({nullptr, A, A}, TypeName);
	EXPECT_EQ(One.Mesh, A);
	EXPECT_TRUE(One.Reason.IsEmpty());

	const FSubdivCookSelection Three = ResolveCookSelection({A, B, A, C}, TypeName);
	EXPECT_EQ(Three.Mesh, nullptr);
	EXPECT_EQ(Three.Reason.ToString(), FString(TEXT("3 different meshes are selected — select a single Static Mesh.")));
}
