// A world saved as a map package and loaded back: levels, actors, their components and attachment,
// labels, folders, tags, layers and editor flags survive, and the loaded world comes up with its
// components registered.

#include "EngineTestFixture.h"
#include "EngineUtils.h"
#include "Engine/Level.h"
#include "HAL/FileManager.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

#include <filesystem>

namespace
{
	// Returns a path inside a test subdirectory of the system temp directory, creating the
	// directory if needed; later calls reuse it.
	FString MakeMapFilename(const char* Name)
	{
		const std::filesystem::path Directory = std::filesystem::temp_directory_path() / "CorvaneMapPackageTest";
		std::filesystem::create_directories(Directory);
		return FString(UTF8_TO_TCHAR((Directory / Name).string().c_str()));
	}

	// A linear search over every actor in the world by object name; returns nullptr when none
	// matches.
	AActor* FindActor(UWorld* World, const TCHAR* Name)
	{
		for (AActor* Actor : TActorRange<AActor>(World))
		{
			if (Actor->GetFName() == FName(Name))
			{
				return Actor;
			}
		}
		return nullptr;
	}
}

// A named subclass of the world fixture, so these tests get its world teardown.
class MapPackage : public FEngineWorldTest
{
};

TEST_F(MapPackage, SavedWorldLoadsWithItsLevelsActorsComponentsAndEditorState)
{
	const FString Filename = MakeMapFilename("SavedWorld.umap");
	UPackage* Package = CreatePackage(TEXT("/Game/Maps/SavedWorld"));
	// The world is created inside the package, so saving the package saves the world with it.
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("SavedWorld")), Package);
	// Standalone keeps the world from being collected while nothing references it; Public lets the
	// package export it.
	World->SetFlags(RF_Public | RF_Standalone);
	// The sublevel is created inside the world and names it as owner before AddLevel; the assert
	// checks that AddLevel accepted it.
	ULevel* SubLevel = NewObject<ULevel>(World, FName(TEXT("SubLevel")), RF_Transactional);
	SubLevel->OwningWorld = World;
	ASSERT_TRUE(World->AddLevel(SubLevel));

	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("Parent"));
	// Spawned by name so FindActor can locate it after loading.
	AActor* Parent = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
	USceneComponent* Root = NewObject<USceneComponent>(Parent, TEXT("Root"));
	Parent->SetRootComponent(Root);
	UTestPrimitiveComponent* Primitive = NewObject<UTestPrimitiveComponent>(Parent, TEXT("Primitive"));
	// Both the socket name and the relative offset are checked after the load.
	Primitive->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform, FName(TEXT("Hand")));
	Primitive->SetRelativeLocation(FVector(1.0, 2.0, 3.0));
	Primitive->ComponentTags = {FName(TEXT("Shiny"))};
	// The components are registered before the actor transform changes, so the world transforms
	// read later include the actor's yaw, offset and scale.
	Parent->RegisterAllComponents();
	Parent->SetActorTransform(FTransform(FRotator(0.0, 90.0, 0.0), FVector(10.0, 20.0, 30.0), FVector(2.0)));
	Parent->SetActorLabel(TEXT("Parent label"));
	Parent->SetFolderPath(FName(TEXT("Props")));
	Parent->Tags = {FName(TEXT("TagA"))};
	Parent->Layers = {FName(TEXT("LayerA"))};
	Parent->SetLockLocation(true);
	Parent->bHiddenEd = true;

	Parameters.Name = FName(TEXT("Child"));
	// Reusing Parameters with a new name and OverrideLevel places Child in the sublevel.
	Parameters.OverrideLevel = SubLevel;
	AActor* Child = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
	USceneComponent* ChildRoot = NewObject<USceneComponent>(Child, TEXT("ChildRoot"));
	Child->SetRootComponent(ChildRoot);
	ChildRoot->RegisterComponent();
	// KeepWorldTransform leaves Child where it is while making it Parent's attached actor at
	// Socket.
	Child->AttachToActor(Parent, FAttachmentTransformRules::KeepWorldTransform, FName(TEXT("Socket")));
	// These world transforms, captured before saving, are the reference for the loaded copies.
	const FTransform ChildWorld = ChildRoot->GetComponentTransform();
	const FTransform PrimitiveWorld = Primitive->GetComponentTransform();

	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, World, *Filename, Args));
	// Destroying, collecting and asserting the package is gone forces LoadPackage to read the file
	// instead of finding the in-memory package.
	World->DestroyWorld(false);
	Package->MarkAsGarbage();
	CollectGarbage();
	ASSERT_EQ(FindPackage(nullptr, TEXT("/Game/Maps/SavedWorld")), nullptr);

	UPackage* Loaded = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	UWorld* LoadedWorld = UWorld::FindWorldInPackage(Loaded);
	ASSERT_NE(LoadedWorld, nullptr);
	// Registered with the fixture so TearDown destroys the loaded world.
	Worlds.Add(TWeakObjectPtr<UWorld>(LoadedWorld));
	// The loaded world is set to Editor and initialised by hand; UpdateWorldComponents then
	// registers its components.
	LoadedWorld->WorldType = EWorldType::Editor;
	LoadedWorld->InitWorld();
	LoadedWorld->UpdateWorldComponents(false, false);

	// The persistent level plus the sublevel.
	ASSERT_EQ(LoadedWorld->GetLevels().Num(), 2);
	EXPECT_EQ(LoadedWorld->GetCurrentLevel(), LoadedWorld->PersistentLevel);
	EXPECT_NE(LoadedWorld->GetWorldSettings(), nullptr);
	AActor* LoadedParent = FindActor(LoadedWorld, TEXT("Parent"));
	AActor* LoadedChild = FindActor(LoadedWorld, TEXT("Child"));
	ASSERT_NE(LoadedParent, nullptr);
	ASSERT_NE(LoadedChild, nullptr);
	EXPECT_EQ(LoadedParent->GetLevel(), LoadedWorld->PersistentLevel);
	// Child was saved in the sublevel, which is the second entry.
	EXPECT_EQ(LoadedChild->GetLevel(), LoadedWorld->GetLevels()[1]);
	EXPECT_EQ(LoadedParent->GetActorLabel(false), TEXT("Parent label"));
	EXPECT_EQ(LoadedParent->GetFolderPath(), FName(TEXT("Props")));
	EXPECT_EQ(LoadedParent->Tags, TArray<FName>{FName(TEXT("TagA"))});
	EXPECT_EQ(LoadedParent->Layers, TArray<FName>{FName(TEXT("LayerA"))});
	EXPECT_TRUE(LoadedParent->IsLockLocation());
	EXPECT_TRUE(LoadedParent->bHiddenEd);

	TArray<UActorComponent*> Components;
	LoadedParent->GetComponents(Components);
	// Only Root and Primitive.
	ASSERT_EQ(Components.Num(), 2);
	UTestPrimitiveComponent* LoadedPrimitive = Cast<UTestPrimitiveComponent>(LoadedParent->FindComponentByClass(UTestPrimitiveComponent::StaticClass()));
	ASSERT_NE(LoadedPrimitive, nullptr);
	EXPECT_TRUE(LoadedPrimitive->IsRegistered());
	EXPECT_EQ(LoadedPrimitive->GetAttachParent(), LoadedParent->GetRootComponent());
	EXPECT_EQ(LoadedPrimitive->GetAttachSocketName(), FName(TEXT("Hand")));
	EXPECT_EQ(LoadedPrimitive->ComponentTags, TArray<FName>{FName(TEXT("Shiny"))});
	// The loaded world transform must match the one captured before saving to within 1e-6.
	EXPECT_TRUE(LoadedPrimitive->GetComponentTransform().Equals(PrimitiveWorld, 1e-6)) << TCHAR_TO_UTF8(*LoadedPrimitive->GetComponentTransform().ToString());
	EXPECT_EQ(LoadedChild->GetAttachParentActor(), LoadedParent);
	EXPECT_EQ(LoadedChild->GetAttachParentSocketName(), FName(TEXT("Socket")));
	EXPECT_TRUE(LoadedChild->GetRootComponent()->GetComponentTransform().Equals(ChildWorld, 1e-6));
	TArray<AActor*> Attached;
	LoadedParent->GetAttachedActors(Attached);
	EXPECT_EQ(Attached, TArray<AActor*>{LoadedChild});

	// New actors go to the loaded persistent level.
	AActor* Spawned = LoadedWorld->SpawnActor(AActor::StaticClass());
	ASSERT_NE(Spawned, nullptr);
	EXPECT_EQ(Spawned->GetLevel(), LoadedWorld->PersistentLevel);
}

TEST_F(MapPackage, AClosedMapLeavesNoDirtyPackageAndItsFileAsSaved)
{
	const FString Filename = MakeMapFilename("ClosedWorld.umap");
	UPackage* Package = CreatePackage(TEXT("/Game/Maps/ClosedWorld"));
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("ClosedWorld")), Package);
	World->SetFlags(RF_Public | RF_Standalone);
	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("Kept"));
	World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, World, *Filename, Args));
	const int64 SavedSize = IFileManager::Get().FileSize(*Filename);

	// Edited after the save, then closed: the edits go with the world, as the editor drops an unsaved level it closes.
	World->PersistentLevel->Modify();
	// Modify on the level marks its package dirty.
	ASSERT_TRUE(Package->IsDirty());
	World->DestroyWorld(false);
	// Destroying the world clears the package's dirty flag.
	EXPECT_FALSE(Package->IsDirty());
	// Whoever saves it anyway is refused, and the map on disk stays whole.
	EXPECT_FALSE(UPackage::SavePackage(Package, nullptr, *Filename, Args));
	// The size matches the one taken right after the first save, so the refused save left the file
	// untouched.
	EXPECT_EQ(IFileManager::Get().FileSize(*Filename), SavedSize);
	Package->MarkAsGarbage();
	CollectGarbage();

	// Loaded from disk after the in-memory package was collected; the actor saved before the edits
	// is still there.
	UPackage* Loaded = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	UWorld* LoadedWorld = UWorld::FindWorldInPackage(Loaded);
	ASSERT_NE(LoadedWorld, nullptr);
	Worlds.Add(TWeakObjectPtr<UWorld>(LoadedWorld));
	LoadedWorld->WorldType = EWorldType::Editor;
	LoadedWorld->InitWorld();
	EXPECT_NE(FindActor(LoadedWorld, TEXT("Kept")), nullptr);
}

TEST_F(MapPackage, AComponentListEntryThatDoesNotLoadIsDroppedAndTheWorldClosesCleanly)
{
	const FString Filename = MakeMapFilename("LostComponent.umap");
	UPackage* Package = CreatePackage(TEXT("/Game/Maps/LostComponent"));
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("LostComponent")), Package);
	World->SetFlags(RF_Public | RF_Standalone);
	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("Holder"));
	AActor* Holder = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
	USceneComponent* Root = NewObject<USceneComponent>(Holder, TEXT("Root"));
	Holder->SetRootComponent(Root);
	UTestPrimitiveComponent* Kept = NewObject<UTestPrimitiveComponent>(Holder, TEXT("Kept"));
	Kept->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
	// A transient component is not saved: the list's entry for it is stored as an empty reference.
	UTestPrimitiveComponent* Lost = NewObject<UTestPrimitiveComponent>(Holder, TEXT("Lost"), RF_Transient);
	// Lost is added first, so the saved list holds an empty entry followed by Kept.
	Holder->AddInstanceComponent(Lost);
	Holder->AddInstanceComponent(Kept);
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, World, *Filename, Args));
	World->DestroyWorld(false);
	Package->MarkAsGarbage();
	CollectGarbage();

	UPackage* Loaded = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	UWorld* LoadedWorld = UWorld::FindWorldInPackage(Loaded);
	ASSERT_NE(LoadedWorld, nullptr);
	Worlds.Add(TWeakObjectPtr<UWorld>(LoadedWorld));
	AActor* LoadedHolder = FindActor(LoadedWorld, TEXT("Holder"));
	ASSERT_NE(LoadedHolder, nullptr);
	// The empty entry is dropped on load, leaving only Kept, which is checked by name before
	// InitWorld.
	ASSERT_EQ(LoadedHolder->GetInstanceComponents().Num(), 1);
	EXPECT_EQ(LoadedHolder->GetInstanceComponents()[0]->GetFName(), FName(TEXT("Kept")));

	LoadedWorld->WorldType = EWorldType::Editor;
	LoadedWorld->InitWorld();
	LoadedWorld->UpdateWorldComponents(false, false);
	// One viewports-only tick of 1/30 s after registration; Kept must still be registered after
	// it.
	LoadedWorld->Tick(LEVELTICK_ViewportsOnly, 1.0f / 30.0f);
	EXPECT_TRUE(LoadedHolder->GetInstanceComponents()[0]->IsRegistered());
	// Destroying the loaded world unregisters its components.
	LoadedWorld->DestroyWorld(false);
	EXPECT_FALSE(LoadedHolder->GetInstanceComponents()[0]->IsRegistered());
}
