/*
 * Gives each editor fixture test a start-up editor and takes it down again afterwards. SetUp saves
 * the global editor, running and commandlet flags. It lists the plug-in from the test source
 * folder, resets tool menus and creates an editor engine. It then registers a
 * "SkeletalMeshComponent" layout bound to the fixture's own owner object and creates an editor
 * world. TearDown undoes these steps in roughly reverse order and then restores the saved flags.
 * The remaining helpers spawn mesh-showing actors, replace the editor selection and turn a
 * captured log into failed-cook text.
 */
#include "CorvaneEditorTestSupport.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "CorvaneEditorModule.h"
#include "DetailLayoutBuilder.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "IDetailCustomization.h"
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "Selection.h"
#include "TestResources.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/ToolMenusTestControl.h"
#include "UObject/GarbageCollection.h"

namespace
{
	const TCHAR* const EditorModuleName = TEXT("CorvaneEditor");

	/** The engine's own skeletal mesh component details, as far as these tests need them. */
	class FEngineSkeletalMeshDetails : public IDetailCustomization
	{
	public:
		virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override { DetailBuilder.EditCategory(TEXT("EngineSkeletalMesh")); }
	};
} // namespace

TSharedRef<IDetailCustomization> FCorvaneEditorTest::FEngineLayoutOwner::MakeDetails()
{
	return MakeShared<FEngineSkeletalMeshDetails>();
}

void FCorvaneEditorTest::SetUp()
{
	// Saved so TearDown can put the process-wide flags back for whatever test runs next.
	bSavedIsEditor = GIsEditor;
	bSavedIsRunning = GIsRunning;
	bSavedIsCommandlet = PRIVATE_GIsRunningCommandlet;
	GIsEditor = true;
	GIsRunning = false;
	PRIVATE_GIsRunningCommandlet = false;
	// The plug-in is added only when it is not already found, so later tests in the same process
	// reuse the first listing.
	if (!IPluginManager::Get().FindPlugin(TEXT("Corvane")))
	{
		FText FailReason;
		const FString Descriptor = UTF8_TO_TCHAR((GetTestSourceDirectory() / "Corvane.uplugin").string().c_str());
		ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(Descriptor, &FailReason)) << TCHAR_TO_UTF8(*FailReason.ToString());
	}
	FToolMenusTestControl::Reset();
	ASSERT_NE(FModuleManager::Get().LoadModule(TEXT("ToolMenus")), nullptr);
	FEditorEngineTestControl::Create();
	FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(TEXT("PropertyEditor"));
	// CreateRaw binds to the fixture's own member, so that member's address is the engine layout's
	// identity. The fixture must outlive the registration, which is why TearDown unloads
	// PropertyEditor.
	PropertyEditor.RegisterCustomClassLayout(TEXT("SkeletalMeshComponent"),
		FOnGetDetailCustomizationInstance::CreateRaw(&EngineLayoutOwner, &FEngineLayoutOwner::MakeDetails));
	World = UWorld::CreateWorld(EWorldType::Editor, false);
}

void FCorvaneEditorTest::TearDown()
{
	// The editor module is unloaded first, while the editor engine, world and property editor it
	// ran against are still up.
	UnloadEditorModule();
	if (GEditor)
	{
		GEditor->GetSelectedActors()->DeselectAll();
	}
	if (World)
	{
		World->DestroyWorld(false);
		World = nullptr;
	}
	FModuleManager::Get().UnloadModule(TEXT("PropertyEditor"));
	FEditorEngineTestControl::Destroy();
	FToolMenusTestControl::Reset();
	// Collects the actors and components spawned during the test after the world that held them is
	// destroyed, so they do not leak into the next test.
	CollectGarbage();
	GIsEditor = bSavedIsEditor;
	GIsRunning = bSavedIsRunning;
	PRIVATE_GIsRunningCommandlet = bSavedIsCommandlet;
}

FCorvaneEditorModule* FCorvaneEditorTest::LoadEditorModule()
{
	IModuleInterface* Module = FModuleManager::Get().LoadModule(EditorModuleName);
	EXPECT_NE(Module, nullptr);
	return static_cast<FCorvaneEditorModule*>(Module);
}

void FCorvaneEditorTest::UnloadEditorModule()
{
	FModuleManager::Get().UnloadModule(EditorModuleName);
}

const void* FCorvaneEditorTest::GetSkeletalMeshLayoutOwner() const
{
	const FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(TEXT("PropertyEditor"));
	const FDetailLayoutCallback* Layout = PropertyEditor ? PropertyEditor->FindCustomClassLayout(TEXT("SkeletalMeshComponent")) : nullptr;
	// Null when PropertyEditor is not loaded or no layout is registered for the class.
	return Layout ? Layout->DetailLayoutDelegate.GetUObject() : nullptr;
}

AActor* FCorvaneEditorTest::SpawnActorShowing(const TArray<UObject*>& Meshes)
{
	AActor* Actor = World->SpawnActor(AActor::StaticClass());
	for (UObject* Mesh : Meshes)
	{
		USceneComponent* Component = nullptr;
		// Any object that is not a skeletal mesh takes the static branch; a non-mesh object yields
		// a static component with no mesh.
		if (USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh))
		{
			USkeletalMeshComponent* SkeletalComponent = NewObject<USkeletalMeshComponent>(Actor);
			SkeletalComponent->SetSkeletalMeshAsset(Skeletal);
			Component = SkeletalComponent;
		}
		else
		{
			UStaticMeshComponent* StaticComponent = NewObject<UStaticMeshComponent>(Actor);
			StaticComponent->SetStaticMesh(Cast<UStaticMesh>(Mesh));
			Component = StaticComponent;
		}
		// The first component becomes the root and later ones attach under it. For example,
		// {skeletal, static} gives a skeletal root with a static child.
		if (!Actor->GetRootComponent())
		{
			Actor->SetRootComponent(Component);
		}
		else
		{
			Component->SetupAttachment(Actor->GetRootComponent());
		}
		Component->RegisterComponent();
	}
	return Actor;
}

void FCorvaneEditorTest::Select(const TArray<AActor*>& Actors)
{
	USelection* Selection = GEditor->GetSelectedActors();
	// Replaces the selection rather than adding to it; an empty array just clears it.
	Selection->DeselectAll();
	for (AActor* Actor : Actors)
	{
		Selection->Select(Actor);
	}
}

std::string FailedCookStatus(const FLogCapture& Log)
{
	for (const FLogCapture::FEntry& Entry : Log.GetEntries())
	{
		// Only the first Error entry counts, and warnings are ignored.
		if (Entry.Verbosity == ELogVerbosity::Error)
		{
			return "Cook failed: " + std::string(TCHAR_TO_UTF8(*Entry.Message));
		}
	}
	return "no error was logged";
}
