/*
 * Tests tool menu registration through UToolMenus. The fixture resets the menu system before and
 * after each test so that menus, owners and startup callbacks do not leak between tests. Startup
 * callbacks wait until the menus run them. Entries added under an owner scope leave again when
 * that owner is unregistered. RemoveEntry takes one named entry out of one section. Generation
 * expands dynamic entries into a generated menu while the registered menu keeps them. Entries ask
 * CanExecute and their tooltip again on each call.
 */
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"

#include <gtest/gtest.h>

namespace
{
	class FToolMenusTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override { FToolMenusTestControl::Reset(); }
		virtual void TearDown() override { FToolMenusTestControl::Reset(); }
	};

	// Raw delegates bind to one instance, and unregistering by that instance's address removes its
	// callback.
	struct FCallbackOwner
	{
		void Run() { ++Runs; }
		int32 Runs = 0;
	};

	// Collects entry names in block order, which is how the tests compare a section's contents.
	TArray<FName> EntryNames(const FToolMenuSection& Section)
	{
		TArray<FName> Names;
		for (const FToolMenuEntry& Entry : Section.Blocks)
		{
			Names.Add(Entry.Name);
		}
		return Names;
	}
} // namespace

TEST_F(FToolMenusTest, StartupCallbacksWaitForTheMenusAndLaterOnesRunAtOnce)
{
	FCallbackOwner Early;
	FCallbackOwner Removed;
	FCallbackOwner Late;
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Early, &FCallbackOwner::Run));
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Removed, &FCallbackOwner::Run));
	// Unregistering by owner address drops Removed's callback before startup runs, so it never
	// runs.
	UToolMenus::UnRegisterStartupCallback(&Removed);
	EXPECT_EQ(Early.Runs, 0);

	FToolMenusTestControl::RunStartupCallbacks();
	EXPECT_EQ(Early.Runs, 1);
	EXPECT_EQ(Removed.Runs, 0);

	// Registered after startup has run, Late runs at once; the second RunStartupCallbacks does not
	// run Early again.
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Late, &FCallbackOwner::Run));
	EXPECT_EQ(Late.Runs, 1);
	FToolMenusTestControl::RunStartupCallbacks();
	EXPECT_EQ(Early.Runs, 1);
}

TEST_F(FToolMenusTest, UnregisteringAnOwnerRemovesOnlyItsEntriesAndEmptiedSections)
{
	// The ints only provide two distinct owner addresses.
	int32 OwnerA = 0;
	int32 OwnerB = 0;
	UToolMenus* Menus = UToolMenus::Get();
	{
		// Entries added while this scope lives are tagged with OwnerA.
		FToolMenuOwnerScoped Scope(&OwnerA);
		FToolMenuSection& Section = Menus->ExtendMenu(TEXT("Test.Toolbar"))->AddSection(TEXT("A"), INVTEXT("Section A"));
		Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("One"), FUIAction()));
		Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("Two"), FUIAction()));
	}
	{
		FToolMenuOwnerScoped Scope(&OwnerB);
		// FindOrAddSection reuses section A, so Three joins One and Two under OwnerB; AddSection
		// makes B holding Four.
		Menus->ExtendMenu(TEXT("Test.Toolbar"))->FindOrAddSection(TEXT("A")).AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("Three"), FUIAction()));
		Menus->ExtendMenu(TEXT("Test.Toolbar"))->AddSection(TEXT("B")).AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("Four"), FUIAction()));
	}
	UToolMenu* Menu = Menus->FindMenu(TEXT("Test.Toolbar"));
	ASSERT_NE(Menu, nullptr);
	// ExtendMenu creates the menu without registering it.
	EXPECT_FALSE(Menu->IsRegistered());
	EXPECT_EQ(EntryNames(*Menu->FindSection(TEXT("A"))), (TArray<FName>{TEXT("One"), TEXT("Two"), TEXT("Three")}));
	EXPECT_EQ(Menu->FindSection(TEXT("A"))->Label.Get().ToString(), FString(TEXT("Section A")));

	// Removing OwnerB leaves A with OwnerA's entries and drops B, which it left empty.
	Menus->UnregisterOwner(&OwnerB);
	EXPECT_EQ(EntryNames(*Menu->FindSection(TEXT("A"))), (TArray<FName>{TEXT("One"), TEXT("Two")}));
	EXPECT_EQ(Menu->FindSection(TEXT("B")), nullptr);

	Menus->UnregisterOwner(&OwnerA);
	// With OwnerA gone, A is empty as well and is removed, leaving no sections.
	EXPECT_TRUE(Menu->Sections.IsEmpty());
}

TEST_F(FToolMenusTest, RemovingAnEntryTakesOnlyThatNameFromThatSection)
{
	UToolMenus* Menus = UToolMenus::Get();
	UToolMenu* Menu = Menus->ExtendMenu(TEXT("Test.Menu"));
	// The name Go is used in both A and B so that RemoveEntry can be seen to touch only the
	// section it names.
	Menu->AddSection(TEXT("A")).AddMenuEntry(TEXT("Keep"), INVTEXT("Keep"), INVTEXT(""), FSlateIcon(), FUIAction());
	Menu->FindOrAddSection(TEXT("A")).AddMenuEntry(TEXT("Go"), INVTEXT("Go"), INVTEXT(""), FSlateIcon(), FUIAction(),
		EUserInterfaceActionType::ToggleButton);
	Menu->AddSection(TEXT("B")).AddMenuEntry(TEXT("Go"), INVTEXT("Go"), INVTEXT(""), FSlateIcon(), FUIAction());
	// Without an explicit action type, AddMenuEntry makes a Button.
	EXPECT_EQ(Menu->FindSection(TEXT("A"))->FindEntry(TEXT("Keep"))->UserInterfaceActionType, EUserInterfaceActionType::Button);
	EXPECT_EQ(Menu->FindSection(TEXT("A"))->FindEntry(TEXT("Go"))->UserInterfaceActionType, EUserInterfaceActionType::ToggleButton);

	Menus->RemoveEntry(TEXT("Test.Menu"), TEXT("A"), TEXT("Go"));
	EXPECT_EQ(EntryNames(*Menu->FindSection(TEXT("A"))), TArray<FName>{TEXT("Keep")});
	EXPECT_EQ(EntryNames(*Menu->FindSection(TEXT("B"))), TArray<FName>{TEXT("Go")});
	// Unknown menus, sections and entries are passed over.
	Menus->RemoveEntry(TEXT("Test.Nowhere"), TEXT("A"), TEXT("Keep"));
	Menus->RemoveEntry(TEXT("Test.Menu"), TEXT("C"), TEXT("Keep"));
	Menus->RemoveEntry(TEXT("Test.Menu"), TEXT("A"), TEXT("Gone"));
	EXPECT_EQ(EntryNames(*Menu->FindSection(TEXT("A"))), TArray<FName>{TEXT("Keep")});
}

TEST_F(FToolMenusTest, GenerationRunsDynamicEntriesInPlaceAgainstTheContext)
{
	UToolMenus* Menus = UToolMenus::Get();
	UToolMenu* Menu = Menus->RegisterMenu(TEXT("Test.Context"));
	FToolMenuSection& Section = Menu->AddSection(TEXT("S"));
	Section.AddMenuEntry(TEXT("Before"), INVTEXT("Before"), INVTEXT("tip"), FSlateIcon(), FUIAction());
	int32 Offered = 0;
	// The lambda reads Offered by reference when the menu is generated, not when it is registered,
	// so one menu yields different entries per generation.
	Section.AddDynamicEntry(TEXT("Dynamic"), FNewToolMenuSectionDelegate::CreateLambda([&Offered](FToolMenuSection& InSection) {
		for (int32 Index = 0; Index < Offered; ++Index)
		{
			InSection.AddMenuEntry(FName(*FString::Printf(TEXT("Made%d"), Index)), INVTEXT("Made"), FText::GetEmpty(), FSlateIcon(), FUIAction());
		}
	}));
	Section.AddMenuEntry(TEXT("After"), INVTEXT("After"), FText::GetEmpty(), FSlateIcon(), FUIAction());

	// With nothing offered, the dynamic entry expands to nothing and does not appear itself.
	UToolMenu* None = Menus->GenerateMenu(TEXT("Test.Context"), FToolMenuContext());
	ASSERT_NE(None, nullptr);
	EXPECT_EQ(EntryNames(None->Sections[0]), (TArray<FName>{TEXT("Before"), TEXT("After")}));

	Offered = 2;
	UToolMenu* Two = Menus->GenerateMenu(TEXT("Test.Context"), FToolMenuContext());
	EXPECT_EQ(EntryNames(Two->Sections[0]), (TArray<FName>{TEXT("Before"), TEXT("Made0"), TEXT("Made1"), TEXT("After")}));
	// The registered menu keeps its dynamic entry for the next generation.
	EXPECT_EQ(EntryNames(Menu->Sections[0]), (TArray<FName>{TEXT("Before"), TEXT("Dynamic"), TEXT("After")}));
	// Generating a name that was never registered returns null.
	EXPECT_EQ(Menus->GenerateMenu(TEXT("Test.Unknown"), FToolMenuContext()), nullptr);
}

TEST_F(FToolMenusTest, EntriesAskCanExecuteAndToolTipEachTime)
{
	bool bAllowed = false;
	int32 Runs = 0;
	// Both lambdas read bAllowed by reference, so each CanExecute and Execute call sees its
	// current value.
	FUIAction Action(FExecuteAction::CreateLambda([&Runs]() { ++Runs; }), FCanExecuteAction::CreateLambda([&bAllowed]() { return bAllowed; }));
	const FToolMenuEntry Entry = FToolMenuEntry::InitToolBarButton(TEXT("Button"), Action, INVTEXT("Label"),
		TAttribute<FText>::CreateLambda([&bAllowed]() { return bAllowed ? INVTEXT("go") : INVTEXT("why not"); }), FSlateIcon(TEXT("Style"), TEXT("Key")));
	const FToolMenuContext Context;
	EXPECT_EQ(Entry.Type, EMultiBlockType::ToolBarButton);
	EXPECT_FALSE(Entry.CanExecute(Context));
	EXPECT_EQ(Entry.ToolTip.Get().ToString(), FString(TEXT("why not")));
	// Execute refuses while CanExecute is false and leaves the action unrun.
	EXPECT_FALSE(Entry.Execute(Context));
	EXPECT_EQ(Runs, 0);

	bAllowed = true;
	EXPECT_TRUE(Entry.CanExecute(Context));
	EXPECT_EQ(Entry.ToolTip.Get().ToString(), FString(TEXT("go")));
	EXPECT_TRUE(Entry.Execute(Context));
	EXPECT_EQ(Runs, 1);
	// FSlateIcon takes the style set name first and the style name second, so GetStyleName gives
	// Key.
	EXPECT_EQ(Entry.Icon.Get().GetStyleName(), FName(TEXT("Key")));

	const FToolMenuEntry Unbound = FToolMenuEntry::InitToolBarButton(TEXT("Unbound"), FUIAction());
	// An empty FUIAction counts as executable, yet Execute reports false because it has nothing to
	// run.
	EXPECT_TRUE(Unbound.CanExecute(Context));
	EXPECT_FALSE(Unbound.Execute(Context));
}
