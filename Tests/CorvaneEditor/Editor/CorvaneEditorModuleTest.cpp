/*
 * Checks the editor module's start-up and shut-down against each registry it touches: the Slate
 * style registry, the property editor's class layouts and change count, the tool menus, the
 * editor's actor factories and the asset tools' package-migration hook. Registration happens at
 * three moments: module load, the tool-menu startup callbacks, and the post-engine-init delegate,
 * which wraps the skeletal mesh component layout. The tests fire these in different orders and
 * under different conditions: an engine already running, a commandlet, no tool-menu interface, no
 * editor engine. Unloading must reverse what was done without reloading modules that are gone and
 * without removing layouts that others registered over the module's own.
 */
#include "CorvaneEditorModule.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/EditorEngine.h"
#include "Editor/SubdivComponentDetails.h"
#include "Factories/ActorFactorySubdivInfo.h"
#include "IAssetTools.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "Styling/SlateStyleRegistry.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Tests/ToolMenusTestControl.h"
#include "ToolMenus.h"

namespace
{
	const FName StyleName(TEXT("CorvaneStyle"));
	const TCHAR* const ToolbarName = TEXT("LevelEditor.LevelEditorToolBar.User");
	// This exact line must be logged once when the skeletal mesh component has no bound layout to
	// wrap.
	const TCHAR* const WrapMissingLog =
		TEXT("Corvane: no SkeletalMeshComponent details layout to wrap; the Zephrel section is only on the subdiv component.");

	// GetModulePtr returns null for a module that is not loaded and does not load it, so the tests
	// that unload the property editor can tell whether it came back.
	FPropertyEditorModule* PropertyEditor()
	{
		return FModuleManager::GetModulePtr<FPropertyEditorModule>(TEXT("PropertyEditor"));
	}

	// Sums the blocks of the Corvane section in every registered menu, so a count of 0 means no
	// Corvane block is left anywhere.
	int32 CountCorvaneEntries()
	{
		int32 Count = 0;
		for (const FName& MenuName : UToolMenus::Get()->GetMenuNames())
		{
			if (const FToolMenuSection* Section = UToolMenus::Get()->FindMenu(MenuName)->FindSection(TEXT("Corvane")))
			{
				Count += Section->Blocks.Num();
			}
		}
		return Count;
	}

	// Counts the actor factories of the subdiv info factory class. Null slots add nothing.
	int32 CountSubdivActorFactories()
	{
		int32 Count = 0;
		for (const TObjectPtr<UActorFactory>& Factory : GEditor->ActorFactories)
		{
			Count += Factory && Factory->IsA<UActorFactorySubdivInfo>() ? 1 : 0;
		}
		return Count;
	}

	using FCorvaneEditorModuleTest = FCorvaneEditorTest;
} // namespace

TEST_F(FCorvaneEditorModuleTest, StartupRegistersEverythingAndShutdownRemovesIt)
{
	// The change count is a baseline: load adds 1 for the SubdivComponent layout, and wrapping at
	// engine init adds 1 more.
	const int32 ChangesBefore = PropertyEditor()->GetCustomizationModuleChangedCount();
	FCorvaneEditorModule* Module = LoadEditorModule();
	ASSERT_NE(Module, nullptr);
	EXPECT_NE(FSlateStyleRegistry::FindSlateStyle(StyleName), nullptr);
	ASSERT_NE(PropertyEditor()->FindCustomClassLayout(TEXT("SubdivComponent")), nullptr);
	EXPECT_TRUE(PropertyEditor()->FindCustomClassLayout(TEXT("SubdivComponent"))->DetailLayoutDelegate.IsBound());
	EXPECT_EQ(PropertyEditor()->GetCustomizationModuleChangedCount(), ChangesBefore + 1);
	// Menus wait for the menu system; the skeletal mesh layout waits for the engine.
	EXPECT_EQ(CountCorvaneEntries(), 0);
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());

	// Unlike the menus and the wrapping, the actor factory is already registered when loading
	// returns.
	EXPECT_EQ(CountSubdivActorFactories(), 1);

	FToolMenusTestControl::RunStartupCallbacks();
	// Six blocks in all Corvane sections; the two asset context menu entries and the three toolbar
	// buttons account for five of them.
	EXPECT_EQ(CountCorvaneEntries(), 6);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_TRUE(Module->IsSkeletalMeshLayoutWrapped());
	// Once wrapped, the skeletal mesh layout is owned by the module object itself.
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), static_cast<const void*>(Module));
	EXPECT_EQ(PropertyEditor()->GetCustomizationModuleChangedCount(), ChangesBefore + 2);

	// Unloading removes the style, the SubdivComponent layout, every Corvane block and the
	// factory, and hands the skeletal mesh layout back to the engine's owner.
	UnloadEditorModule();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(StyleName), nullptr);
	EXPECT_EQ(PropertyEditor()->FindCustomClassLayout(TEXT("SubdivComponent")), nullptr);
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());
	EXPECT_EQ(CountCorvaneEntries(), 0);
	EXPECT_EQ(CountSubdivActorFactories(), 0);
	EXPECT_EQ(UToolMenus::Get()->FindMenu(ToolbarName)->FindSection(TEXT("Corvane")), nullptr);
	// The binding went with the module: a later notification reaches nothing of it.
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());
}

TEST_F(FCorvaneEditorModuleTest, UnloadedBeforeTheMenusCameUpLeavesNoStartupCallback)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	// Unloading before the startup callbacks run must remove the module's pending callback,
	// otherwise running them would still add entries.
	UnloadEditorModule();
	FToolMenusTestControl::RunStartupCallbacks();
	EXPECT_EQ(CountCorvaneEntries(), 0);
}

TEST_F(FCorvaneEditorModuleTest, LoadedAfterEngineInitialisationWrapsAtOnce)
{
	// With the engine already marked as running, the wrap happens during load, without waiting for
	// the post-engine-init broadcast.
	GIsRunning = true;
	FCorvaneEditorModule* Module = LoadEditorModule();
	ASSERT_NE(Module, nullptr);
	EXPECT_TRUE(Module->IsSkeletalMeshLayoutWrapped());
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), static_cast<const void*>(Module));
	UnloadEditorModule();
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());
}

TEST_F(FCorvaneEditorModuleTest, CommandletNeverWrapsTheSkeletalMeshLayout)
{
	// In a commandlet the broadcast wraps nothing. Unloading then leaves the change count as it
	// was, because there is nothing to unwrap.
	PRIVATE_GIsRunningCommandlet = true;
	FCorvaneEditorModule* Module = LoadEditorModule();
	ASSERT_NE(Module, nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_FALSE(Module->IsSkeletalMeshLayoutWrapped());
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());
	const int32 Changes = PropertyEditor()->GetCustomizationModuleChangedCount();
	UnloadEditorModule();
	EXPECT_EQ(GetSkeletalMeshLayoutOwner(), GetEngineSkeletalMeshLayoutOwner());
	EXPECT_EQ(PropertyEditor()->GetCustomizationModuleChangedCount(), Changes);
}

TEST_F(FCorvaneEditorModuleTest, ShutdownLeavesALayoutRegisteredOverTheWrapper)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	// Someone else's layout, bound to no object, replaces the wrapper.
	PropertyEditor()->RegisterCustomClassLayout(TEXT("SkeletalMeshComponent"), FOnGetDetailCustomizationInstance::CreateStatic(&FSubdivComponentDetails::MakeInstance));
	UnloadEditorModule();
	const FDetailLayoutCallback* After = PropertyEditor()->FindCustomClassLayout(TEXT("SkeletalMeshComponent"));
	ASSERT_NE(After, nullptr);
	// After unloading, that replacement is still registered: shut-down restores the engine layout
	// only while its own wrapper is the one in place.
	EXPECT_TRUE(After->DetailLayoutDelegate.IsBound());
	EXPECT_EQ(After->DetailLayoutDelegate.GetUObject(), nullptr);
}

TEST_F(FCorvaneEditorModuleTest, ShutdownWithThePropertyEditorUnloadedNeitherLoadsItNorFails)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	// The property editor is gone before shut-down. Unloading must still remove the style without
	// loading the property editor again.
	FModuleManager::Get().UnloadModule(TEXT("PropertyEditor"));
	UnloadEditorModule();
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("PropertyEditor")));
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(StyleName), nullptr);
}

TEST_F(FCorvaneEditorModuleTest, TheMigrationHookIsBoundFromStartupToShutdown)
{
	// The hook is unbound before load, bound while loaded, and unbound again after unload.
	ASSERT_FALSE(IAssetTools::Get().GetOnPackageMigration().IsBound());
	ASSERT_NE(LoadEditorModule(), nullptr);
	EXPECT_TRUE(IAssetTools::Get().GetOnPackageMigration().IsBound());
	UnloadEditorModule();
	EXPECT_FALSE(IAssetTools::Get().GetOnPackageMigration().IsBound());
}

TEST_F(FCorvaneEditorModuleTest, ShutdownWithTheAssetToolsUnloadedNeitherLoadsThemNorFails)
{
	ASSERT_NE(LoadEditorModule(), nullptr);
	FModuleManager::Get().UnloadModule(TEXT("AssetTools"));
	UnloadEditorModule();
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")));
	// Loaded again, the asset tools start without the hook of the module that has gone.
	EXPECT_FALSE(IAssetTools::Get().GetOnPackageMigration().IsBound());
}

TEST_F(FCorvaneEditorModuleTest, WithoutABoundSkeletalMeshLayoutNothingIsWrappedAndOneLineIsLogged)
{
	// Both cases are covered: no layout at all, and a layout registered with an unbound delegate.
	// Each gives exactly one log line and no wrap.
	for (const bool bRegisterUnbound : {false, true})
	{
		SCOPED_TRACE(bRegisterUnbound ? "unbound layout" : "no layout");
		PropertyEditor()->UnregisterCustomClassLayout(TEXT("SkeletalMeshComponent"));
		if (bRegisterUnbound)
		{
			PropertyEditor()->RegisterCustomClassLayout(TEXT("SkeletalMeshComponent"), FOnGetDetailCustomizationInstance());
		}
		FLogCapture Log;
		FCorvaneEditorModule* Module = LoadEditorModule();
		ASSERT_NE(Module, nullptr);
		FCoreDelegates::GetOnPostEngineInit().Broadcast();
		EXPECT_FALSE(Module->IsSkeletalMeshLayoutWrapped());
		EXPECT_EQ(Log.Count(ELogVerbosity::Log, WrapMissingLog), 1);
		UnloadEditorModule();
		const FDetailLayoutCallback* After = PropertyEditor()->FindCustomClassLayout(TEXT("SkeletalMeshComponent"));
		// Unloading leaves things as they were set up: the unbound registration stays, and no
		// layout is added where none existed.
		EXPECT_EQ(After != nullptr, bRegisterUnbound);
	}
}

TEST_F(FCorvaneEditorModuleTest, WithoutToolMenuInterfaceNoMenuIsTouched)
{
	// With the tool-menu interface disabled, running the callbacks adds no blocks, but the style
	// is still registered.
	FToolMenusTestControl::SetToolMenuUIEnabled(false);
	ASSERT_NE(LoadEditorModule(), nullptr);
	FToolMenusTestControl::RunStartupCallbacks();
	EXPECT_EQ(CountCorvaneEntries(), 0);
	EXPECT_NE(FSlateStyleRegistry::FindSlateStyle(StyleName), nullptr);
}

TEST_F(FCorvaneEditorModuleTest, StartupAddsNoSecondActorFactoryAndShutdownRemovesEveryOne)
{
	UActorFactorySubdivInfo* Existing = NewObject<UActorFactorySubdivInfo>(GetTransientPackage());
	GEditor->ActorFactories.Add(Existing);
	ASSERT_NE(LoadEditorModule(), nullptr);
	// A subdiv info factory that is already present is kept as the only one, and no second factory
	// is added.
	ASSERT_EQ(GEditor->ActorFactories.Num(), 1);
	EXPECT_EQ(GEditor->ActorFactories[0].Get(), Existing);

	// A further factory is added after load, and unloading still leaves a count of 0, so shut-down
	// removes every factory of that class, not just one.
	GEditor->ActorFactories.Add(NewObject<UActorFactorySubdivInfo>(GetTransientPackage()));
	UnloadEditorModule();
	EXPECT_EQ(CountSubdivActorFactories(), 0);
}

TEST_F(FCorvaneEditorModuleTest, WithoutAnEditorEngineStartupAndShutdownSkipTheFactory)
{
	// With no editor engine during load and unload, both skip the factory. After the engine is
	// recreated, no factory is present.
	FEditorEngineTestControl::Destroy();
	ASSERT_NE(LoadEditorModule(), nullptr);
	UnloadEditorModule();
	FEditorEngineTestControl::Create();
	EXPECT_EQ(CountSubdivActorFactories(), 0);
}
