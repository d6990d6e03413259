// The subdivision actor and the conversion of older plain actors: what counts as legacy, what a
// conversion carries over, every refusal leaving the old actor as it was, and the edit routing.

#include "SubdivActorConversion.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "LevelInstance/LevelInstanceActor.h"
#include "Materials/Material.h"
#include "SubdivActor.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "SubdivMapTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/WorldTestControl.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	// Rotation, offset and non-uniform scale are all non-identity, so any part of the transform
	// lost in conversion shows; the map test compares against it again after reload.
	const FTransform PlacedTransform(FRotator(10.0, 20.0, 30.0), FVector(100.0, -50.0, 25.0), FVector(1.0, 2.0, 0.5));

	std::string ToUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	// Checks membership in the level's actor list itself, which the conversion test expects the
	// old actor to leave, rather than the actor's outer or GetLevel.
	bool IsInLevel(const AActor* Actor, const ULevel* Level)
	{
		return Level->Actors.Contains(const_cast<AActor*>(Actor));
	}

	/** The saved start frame the component's Frame was authored against, read through its reflected property. */
	int32* NumberingBaseOf(const USubdivComponent& Component)
	{
		// The value is reached through the reflected property by name, so check halts the test if
		// the property is renamed; the const_cast lets callers write through it, as
		// SpawnLegacyActor does.
		const FProperty* Property = USubdivComponent::StaticClass()->FindPropertyByName(FName(TEXT("FrameNumberingBase")));
		check(Property);
		return const_cast<int32*>(Property->ContainerPtrToValuePtr<int32>(&Component));
	}

	bool* HasNumberingBaseOf(const USubdivComponent& Component)
	{
		const FProperty* Property = USubdivComponent::StaticClass()->FindPropertyByName(FName(TEXT("bHasFrameNumberingBase")));
		check(Property);
		return const_cast<bool*>(Property->ContainerPtrToValuePtr<bool>(&Component));
	}

	bool AreAllComponentsRegistered(const AActor* Actor)
	{
		TArray<UActorComponent*> Components;
		Actor->GetComponents(Components);
		for (const UActorComponent* Component : Components)
		{
			if (!Component->IsRegistered())
			{
				return false;
			}
		}
		// An actor with no components reads false, so one stripped of everything does not pass
		// vacuously.
		return !Components.IsEmpty();
	}
}

class SubdivActorConversionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		UWorld::InitializationValues Values;
		// The editor world is created without a render scene; the asset gets the current stencil
		// format version before any component refers to it.
		Values.bCreateRenderScene = false;
		World = UWorld::CreateWorld(EWorldType::Editor, false, NAME_None, nullptr, true, ERHIFeatureLevel::Num, &Values);
		Asset = NewObject<USubdivInfo>(GetTransientPackage());
		Asset->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	}

	void TearDown() override
	{
		// Disarms any spawn failures a test left pending so they cannot leak into the next test,
		// then destroys the world before collecting the asset marked garbage.
		FWorldTestControl::FailNextSpawns(0);
		World->DestroyWorld(false);
		Asset->MarkAsGarbage();
		CollectGarbage();
	}

	/** A plain actor rooted at a configured USubdivComponent, placed and labelled as an artist would. */
	AActor* SpawnLegacyActor(const TCHAR* Name, ULevel* Level = nullptr)
	{
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(Name);
		// A null level leaves the spawn in the world's persistent level; the Level Instance test
		// passes the instance's loaded level here.
		Parameters.OverrideLevel = Level;
		AActor* Actor = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		// Named SubdivComponent0, distinct from the SubdivComponent name a bare ASubdivActor gives
		// its own component.
		USubdivComponent* Component = NewObject<USubdivComponent>(Actor, TEXT("SubdivComponent0"));
		Actor->SetRootComponent(Component);
		Component->SubdivInfo = Asset;
		// Every field below gets a distinctive value so the conversion test can tell each one was
		// carried over rather than re-defaulted.
		Component->SubdivLevel = 2;
		Component->RenderSubdivLevel = 3;
		Component->bSubdivOnlyRender = true;
		Component->Frame = 17.5f;
		*NumberingBaseOf(*Component) = 1001;
		*HasNumberingBaseOf(*Component) = true;
		Component->LightingChannels = FLightingChannels(false, true, true);
		Component->CastShadow = false;
		Component->bReceivesDecals = false;
		Component->TranslucencySortPriority = 7;
		Component->BoundsScale = 2.5f;
		Component->bHiddenInGame = true;
		Component->ComponentTags = {FName(TEXT("Hero"))};
		Component->OverrideMaterials = {UMaterial::GetDefaultMaterial(MD_Surface)};
		Component->RegisterComponent();
		// The transform is applied after the root is set, so it lands on the subdivision
		// component, whose world transform the conversion test captures.
		Actor->SetActorTransform(PlacedTransform);
		Actor->SetActorLabel(FString(Name) + TEXT(" label"));
		Actor->SetFolderPath(FName(TEXT("Characters/Heroes")));
		Actor->Tags = {FName(TEXT("TagA")), FName(TEXT("TagB"))};
		Actor->Layers = {FName(TEXT("LayerA"))};
		Actor->SetLockLocation(true);
		Actor->bHiddenEd = true;
		Actor->bIsEditorOnlyActor = true;
		return Actor;
	}

	AActor* SpawnPlainActor()
	{
		// A non-subdivision root, used for parents, children and the other-root refusal case.
		AActor* Actor = World->SpawnActor(AActor::StaticClass());
		USceneComponent* Root = NewObject<USceneComponent>(Actor);
		Actor->SetRootComponent(Root);
		Root->RegisterComponent();
		return Actor;
	}

	UWorld* World = nullptr;
	USubdivInfo* Asset = nullptr;
};

TEST_F(SubdivActorConversionTest, LegacyShapeAndConvertibleActors)
{
	// bShape is what LooksLikeLegacySubdivActor should report and bLegacy what
	// IsLegacyAlembicActor should; the extra-component and external-package cases look legacy but
	// are not convertible.
	struct FShapeCase
	{
		const char* Name;
		TFunction<AActor*()> Make;
		bool bShape;
		bool bLegacy;
	};
	const FShapeCase Cases[] = {
		{"plain actor rooted at a sourceless subdivision component", [&] { return SpawnLegacyActor(TEXT("Plain")); }, true, true},
		{"the same with a source skeletal mesh component",
			[&] {
				AActor* Actor = SpawnLegacyActor(TEXT("WithSource"));
				// A source skeletal mesh component on the root rules the actor out of both checks.
				Cast<USubdivComponent>(Actor->GetRootComponent())->SourceSkeletalMeshComponent = NewObject<USkeletalMeshComponent>(Actor);
				return Actor;
			},
			false, false},
		{"one extra component",
			[&] {
				AActor* Actor = SpawnLegacyActor(TEXT("Extra"));
				NewObject<USceneComponent>(Actor)->RegisterComponent();
				return Actor;
			},
			true, false},
		{"stored in an external package",
			[&] {
				AActor* Actor = SpawnLegacyActor(TEXT("External"));
				Actor->SetPackageExternal(true);
				return Actor;
			},
			true, false},
		{"a subdivision actor", [&] { return World->SpawnActor(ASubdivActor::StaticClass()); }, false, false},
		{"a skeletal mesh actor carrying an added subdivision component",
			[&] {
				AActor* Actor = World->SpawnActor(ALevelInstance::StaticClass());
				USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(Actor);
				Actor->SetRootComponent(Source);
				USubdivComponent* Added = NewObject<USubdivComponent>(Actor);
				Added->SourceSkeletalMeshComponent = Source;
				Added->AttachToComponent(Source, FAttachmentTransformRules::KeepRelativeTransform);
				return Actor;
			},
			false, false},
		{"a plain actor of another root", [&] { return SpawnPlainActor(); }, false, false},
		{"a garbage legacy actor",
			[&] {
				AActor* Actor = SpawnLegacyActor(TEXT("Garbage"));
				Actor->MarkAsGarbage();
				return Actor;
			},
			false, false},
	};
	for (const FShapeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AActor* Actor = Case.Make();
		ASSERT_NE(Actor, nullptr);
		EXPECT_EQ(SubdivActorConversion::LooksLikeLegacySubdivActor(Actor), Case.bShape);
		EXPECT_EQ(SubdivActorConversion::IsLegacyAlembicActor(Actor), Case.bLegacy);
		// Every non-legacy actor must be refused by ConvertActor with its name intact and no
		// warning, including the extra-component and external cases that ConvertWorld does warn
		// about.
		if (!Case.bLegacy)
		{
			const FName Name = Actor->GetFName();
			FLogCapture Log;
			EXPECT_EQ(SubdivActorConversion::ConvertActor(Actor), nullptr);
			EXPECT_EQ(Actor->GetFName(), Name);
			EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << ToUtf8(Log.Messages(ELogVerbosity::Warning));
		}
	}
	// Null inputs give false, null and a count of 0 rather than failing.
	EXPECT_FALSE(SubdivActorConversion::LooksLikeLegacySubdivActor(nullptr));
	EXPECT_EQ(SubdivActorConversion::ConvertActor(nullptr), nullptr);
	EXPECT_EQ(SubdivActorConversion::ConvertWorld(nullptr), 0);
}

TEST_F(SubdivActorConversionTest, ConversionCarriesEveryStepsStateOver)
{
	AActor* Parent = SpawnPlainActor();
	Parent->SetActorLocation(FVector(5.0, 5.0, 5.0));
	AActor* Old = SpawnLegacyActor(TEXT("Hero"));
	// KeepWorldTransform plus a socket on both the parent and child links means the conversion
	// must rebuild both attachments with their sockets and keep every world transform.
	Old->AttachToActor(Parent, FAttachmentTransformRules::KeepWorldTransform, FName(TEXT("ParentSocket")));
	AActor* Child = SpawnPlainActor();
	Child->SetActorLocation(FVector(-3.0, 4.0, 8.0));
	Child->AttachToActor(Old, FAttachmentTransformRules::KeepWorldTransform, FName(TEXT("ChildSocket")));
	// Captured before conversion, because Old is destroyed by it.
	const FTransform OldWorld = Old->GetRootComponent()->GetComponentTransform();
	const FTransform ChildWorld = Child->GetRootComponent()->GetComponentTransform();
	const FGuid Guid = Old->GetActorGuid();
	ULevel* Level = Old->GetLevel();
	const USubdivComponent* OldComponent = Cast<USubdivComponent>(Old->GetRootComponent());

	FLogCapture Log;
	ASubdivActor* New = SubdivActorConversion::ConvertActor(Old);
	ASSERT_NE(New, nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Log, TEXT("Corvane: converted legacy subdiv actor 'Hero label' to ASubdivActor.")));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning,
		TEXT("Corvane: 'Hero label' -- if this conversion is undone, the original actor's name is NOT restored (Sequencer bindings would need reconverting).")));

	// The new actor carries the old name, level, GUID and label.
	EXPECT_EQ(New->GetFName(), FName(TEXT("Hero")));
	EXPECT_EQ(New->GetLevel(), Level);
	EXPECT_EQ(New->GetActorGuid(), Guid);
	EXPECT_EQ(New->GetActorLabel(), TEXT("Hero label"));
	EXPECT_EQ(New->GetFolderPath(), FName(TEXT("Characters/Heroes")));
	EXPECT_TRUE(New->GetRootComponent()->GetComponentTransform().Equals(OldWorld, 1e-6)) << ToUtf8(New->GetActorTransform().ToString());
	EXPECT_EQ(New->Tags, (TArray<FName>{FName(TEXT("TagA")), FName(TEXT("TagB"))}));
	EXPECT_EQ(New->Layers, TArray<FName>{FName(TEXT("LayerA"))});
	EXPECT_TRUE(New->IsLockLocation());
	EXPECT_TRUE(New->bHiddenEd);
	// bHiddenEdLayer was never set on the old actor, so false shows it is not forced on.
	EXPECT_FALSE(New->bHiddenEdLayer);
	EXPECT_TRUE(New->bIsEditorOnlyActor);
	EXPECT_EQ(New->GetAttachParentActor(), Parent);
	EXPECT_EQ(New->GetAttachParentSocketName(), FName(TEXT("ParentSocket")));
	EXPECT_EQ(Child->GetAttachParentActor(), New);
	EXPECT_EQ(Child->GetAttachParentSocketName(), FName(TEXT("ChildSocket")));
	EXPECT_TRUE(Child->GetRootComponent()->GetComponentTransform().Equals(ChildWorld, 1e-6));

	const USubdivComponent* Component = New->GetSubdivComponent();
	ASSERT_NE(Component, nullptr);
	EXPECT_EQ(Component->SubdivInfo, Asset);
	EXPECT_EQ(Component->SubdivLevel, 2);
	EXPECT_EQ(Component->RenderSubdivLevel, 3);
	EXPECT_TRUE(Component->bSubdivOnlyRender);
	EXPECT_EQ(Component->Frame, 17.5f);
	EXPECT_EQ(*NumberingBaseOf(*Component), 1001);
	EXPECT_TRUE(*HasNumberingBaseOf(*Component));
	EXPECT_EQ(Component->LightingChannels, FLightingChannels(false, true, true));
	EXPECT_FALSE(Component->CastShadow);
	EXPECT_FALSE(Component->bReceivesDecals);
	EXPECT_EQ(Component->TranslucencySortPriority, 7);
	EXPECT_EQ(Component->BoundsScale, 2.5f);
	EXPECT_TRUE(Component->bHiddenInGame);
	EXPECT_EQ(Component->ComponentTags, TArray<FName>{FName(TEXT("Hero"))});
	EXPECT_EQ(Component->OverrideMaterials.Num(), 1);
	// Compared against the old component's slot, which holds the default surface material.
	EXPECT_EQ(Component->OverrideMaterials[0], OldComponent->OverrideMaterials[0]);
	EXPECT_TRUE(Component->IsRegistered());

	// The old actor is being destroyed and gone from the level's list, while the new one is in it.
	EXPECT_TRUE(Old->IsActorBeingDestroyed());
	EXPECT_FALSE(IsInLevel(Old, Level));
	EXPECT_TRUE(IsInLevel(New, Level));
}

TEST_F(SubdivActorConversionTest, ConvertingTwiceChangesNothingAndConvertWorldCountsOnlyLegacyActors)
{
	SpawnLegacyActor(TEXT("One"));
	AActor* Extra = SpawnLegacyActor(TEXT("Extra"));
	NewObject<USceneComponent>(Extra)->RegisterComponent();
	AActor* External = SpawnLegacyActor(TEXT("External"));
	External->SetPackageExternal(true);

	FLogCapture Log;
	// Of the three, only One converts; Extra and External are skipped with a warning each and
	// counted out, giving 1.
	EXPECT_EQ(SubdivActorConversion::ConvertWorld(World), 1);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning,
		TEXT("Corvane: 'Extra label' looks like a legacy subdiv actor but carries extra components; skipped -- it must be converted by hand so those components are not silently lost.")));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning,
		TEXT("Corvane: 'External label' looks like a legacy subdiv actor but its package is external (World Partition / One File Per Actor); skipped -- it must be converted by hand, this plugin will not rewrite it.")));
	// A second pass finds One already an ASubdivActor and the other two still skipped, so it
	// returns 0 and leaves them as they were.
	EXPECT_EQ(SubdivActorConversion::ConvertWorld(World), 0);
	EXPECT_TRUE(External->IsPackageExternal());
	EXPECT_FALSE(Extra->IsActorBeingDestroyed());

	int32 NumSubdivActors = 0;
	for (ASubdivActor* Actor : TActorRange<ASubdivActor>(World))
	{
		EXPECT_EQ(Actor->GetFName(), FName(TEXT("One")));
		// Converting an ASubdivActor is refused with null.
		EXPECT_EQ(SubdivActorConversion::ConvertActor(Actor), nullptr);
		++NumSubdivActors;
	}
	EXPECT_EQ(NumSubdivActors, 1);
}

TEST_F(SubdivActorConversionTest, LockedLevelsAndClosedLevelInstancesAreRefusedWithTheirWarnings)
{
	{
		AActor* Locked = SpawnLegacyActor(TEXT("Locked"));
		// Locking the actor's level is enough for ConvertActor to refuse it.
		Locked->GetLevel()->bLocked = true;
		FLogCapture Log;
		EXPECT_EQ(SubdivActorConversion::ConvertActor(Locked), nullptr);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("Corvane: 'Locked label' lives in a locked level; skipped -- unlock it and convert by hand.")));
		EXPECT_EQ(Locked->GetFName(), FName(TEXT("Locked")));
		// Components still registered after a refusal show the old actor was not partly taken
		// apart.
		EXPECT_TRUE(AreAllComponentsRegistered(Locked));
		// The lock is lifted again before destroying, so the rest of the test works on an unlocked
		// persistent level.
		Locked->GetLevel()->bLocked = false;
		Locked->Destroy();
	}

	ALevelInstance* Instance = Cast<ALevelInstance>(World->SpawnActor(ALevelInstance::StaticClass()));
	ASSERT_NE(Instance, nullptr);
	Instance->LoadLevelInstance();
	ASSERT_NE(Instance->GetLoadedLevel(), nullptr);
	// Spawned straight into the instance's loaded level, which is not yet open for editing.
	AActor* Inside = SpawnLegacyActor(TEXT("Inside"), Instance->GetLoadedLevel());
	{
		FLogCapture Log;
		EXPECT_EQ(SubdivActorConversion::ConvertActor(Inside), nullptr);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("Corvane: 'Inside label' lives in a Level Instance that is not open for editing; skipped.")));
		EXPECT_TRUE(AreAllComponentsRegistered(Inside));
	}
	// After EnterEdit opens the instance, the same actor converts and the result stays in the
	// instance's level.
	ASSERT_TRUE(Instance->EnterEdit());
	ASubdivActor* Converted = SubdivActorConversion::ConvertActor(Inside);
	ASSERT_NE(Converted, nullptr);
	EXPECT_EQ(Converted->GetLevel(), Instance->GetLoadedLevel());
}

TEST_F(SubdivActorConversionTest, AFailedSpawnLeavesTheOriginalRegisteredNamedAndPlaced)
{
	AActor* Old = SpawnLegacyActor(TEXT("Stays"));
	const FTransform Placed = Old->GetActorTransform();
	ULevel* Level = Old->GetLevel();
	// Arms one spawn failure, hit by the conversion's spawn of the new actor.
	FWorldTestControl::FailNextSpawns(1);
	FLogCapture Log;
	EXPECT_EQ(SubdivActorConversion::ConvertActor(Old), nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("Corvane: could not convert legacy subdiv actor 'Stays label' -- spawn failed.")));
	EXPECT_EQ(Old->GetFName(), FName(TEXT("Stays")));
	EXPECT_EQ(Old->GetOuter(), Level);
	EXPECT_TRUE(IsInLevel(Old, Level));
	EXPECT_TRUE(AreAllComponentsRegistered(Old));
	// The 1e-9 tolerance, far tighter than the 1e-6 used after conversions, expects the transform
	// untouched.
	EXPECT_TRUE(Old->GetActorTransform().Equals(Placed, 1e-9));
	EXPECT_FALSE(Old->IsActorBeingDestroyed());
	EXPECT_TRUE(SubdivActorConversion::IsLegacyAlembicActor(Old));

	// The next attempt, with spawning working again, converts it.
	EXPECT_NE(SubdivActorConversion::ConvertActor(Old), nullptr);
}

TEST_F(SubdivActorConversionTest, ABareSubdivActorHasItsMovableComponentAsRoot)
{
	ASubdivActor* Actor = Cast<ASubdivActor>(World->SpawnActor(ASubdivActor::StaticClass()));
	ASSERT_NE(Actor, nullptr);
	ASSERT_NE(Actor->GetSubdivComponent(), nullptr);
	// A spawned ASubdivActor roots itself at its own component named SubdivComponent, movable and
	// already registered.
	EXPECT_EQ(Actor->GetRootComponent(), Actor->GetSubdivComponent());
	EXPECT_EQ(Actor->GetSubdivComponent()->GetFName(), FName(TEXT("SubdivComponent")));
	EXPECT_TRUE(Actor->GetSubdivComponent()->IsMovable());
	EXPECT_TRUE(Actor->GetSubdivComponent()->IsRegistered());
}

TEST_F(SubdivActorConversionTest, OnlyTheActorsOwnComponentPropertySkipsTheActorEditPath)
{
	FProperty* Own = ASubdivActor::StaticClass()->FindPropertyByName(FName(TEXT("SubdivComponent")));
	FProperty* ComponentLevel = USubdivComponent::StaticClass()->FindPropertyByName(FName(TEXT("SubdivLevel")));
	FProperty* ActorTags = AActor::StaticClass()->FindPropertyByName(FName(TEXT("Tags")));
	ASSERT_NE(Own, nullptr);
	ASSERT_NE(ComponentLevel, nullptr);
	ASSERT_NE(ActorTags, nullptr);
	// Only the actor's own SubdivComponent property counts; a property of the component and one
	// inherited from AActor do not, and null is false.
	EXPECT_TRUE(ASubdivActor::IsSubdivComponentChange(Own));
	EXPECT_FALSE(ASubdivActor::IsSubdivComponentChange(ComponentLevel));
	EXPECT_FALSE(ASubdivActor::IsSubdivComponentChange(ActorTags));
	EXPECT_FALSE(ASubdivActor::IsSubdivComponentChange(nullptr));

	ASubdivActor* Actor = Cast<ASubdivActor>(World->SpawnActor(ASubdivActor::StaticClass()));
	ASSERT_NE(Actor, nullptr);
	struct FRouteCase
	{
		FProperty* Property;
		int32 ActorPathCalls;
	};
	// Each case runs one PreEditChange and PostEditChangeProperty pair; the own-component property
	// skips the actor edit path entirely, while Tags and a null property go through it for two
	// counted calls.
	for (const FRouteCase& Case : {FRouteCase{Own, 0}, FRouteCase{ActorTags, 2}, FRouteCase{nullptr, 2}})
	{
		SCOPED_TRACE(Case.Property ? ToUtf8(Case.Property->GetName()) : std::string("no property"));
		const int32 Before = FWorldTestControl::GetActorEditChangeCount();
		Actor->PreEditChange(Case.Property);
		FPropertyChangedEvent Event(Case.Property);
		Actor->PostEditChangeProperty(Event);
		EXPECT_EQ(FWorldTestControl::GetActorEditChangeCount() - Before, Case.ActorPathCalls);
		// The component must stay registered whichever path the edit took.
		EXPECT_TRUE(Actor->GetSubdivComponent()->IsRegistered());
	}
}

TEST_F(SubdivActorConversionTest, AnOlderActorSavedInAMapIsConvertedAfterTheMapLoads)
{
	const std::filesystem::path Directory = std::filesystem::temp_directory_path() / "CorvaneConversionMapTest";
	std::filesystem::create_directories(Directory);
	const FString Filename(UTF8_TO_TCHAR((Directory / "Legacy.umap").string().c_str()));
	// Rooted so garbage collection cannot take it while the map is saved and reopened; the loaded
	// reference is later compared against this object.
	Asset->AddToRoot();

	UPackage* Package = CreatePackage(TEXT("/Game/Maps/Legacy"));
	UWorld* MapWorld = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("Legacy")), Package);
	MapWorld->SetFlags(RF_Public | RF_Standalone);
	UWorld* TestWorld = World;
	// World is swapped to the map's world so SpawnLegacyActor and the spawn below place actors
	// there; the test world is put back at the end for TearDown.
	World = MapWorld;
	SpawnLegacyActor(TEXT("Older"));
	ASubdivActor* Placed = Cast<ASubdivActor>(World->SpawnActor(ASubdivActor::StaticClass()));
	ASSERT_NE(Placed, nullptr);
	Placed->GetSubdivComponent()->SubdivInfo = Asset;
	Placed->GetSubdivComponent()->SubdivLevel = 1;
	const FName PlacedName = Placed->GetFName();
	// World now points at the reopened map's world, not MapWorld.
	World = SaveAndReopenEditorMap(MapWorld, Filename);
	ASSERT_NE(World, nullptr);

	AActor* Older = nullptr;
	ASubdivActor* LoadedPlaced = nullptr;
	for (AActor* Actor : TActorRange<AActor>(World))
	{
		// Actors are found by the names they were saved under.
		Older = Actor->GetFName() == FName(TEXT("Older")) ? Actor : Older;
		LoadedPlaced = Actor->GetFName() == PlacedName ? Cast<ASubdivActor>(Actor) : LoadedPlaced;
	}
	ASSERT_NE(Older, nullptr);
	ASSERT_NE(LoadedPlaced, nullptr);
	ASSERT_NE(LoadedPlaced->GetSubdivComponent(), nullptr);
	EXPECT_EQ(LoadedPlaced->GetSubdivComponent()->SubdivInfo, Asset);
	EXPECT_EQ(LoadedPlaced->GetSubdivComponent()->SubdivLevel, 1);
	// After reload the placed actor's root is still its subdivision component.
	EXPECT_EQ(LoadedPlaced->GetRootComponent(), LoadedPlaced->GetSubdivComponent());
	EXPECT_TRUE(SubdivActorConversion::IsLegacyAlembicActor(Older));
	EXPECT_TRUE(Older->GetRootComponent()->IsRegistered());

	// Only Older converts; with Placed already an ASubdivActor the map ends with two.
	EXPECT_EQ(SubdivActorConversion::ConvertWorld(World), 1);
	int32 NumSubdivActors = 0;
	for (ASubdivActor* Actor : TActorRange<ASubdivActor>(World))
	{
		++NumSubdivActors;
		if (Actor->GetFName() == FName(TEXT("Older")))
		{
			EXPECT_EQ(Actor->GetActorLabel(), TEXT("Older label"));
			// SubdivLevel 2 and PlacedTransform are what SpawnLegacyActor gave Older before the
			// save.
			EXPECT_EQ(Actor->GetSubdivComponent()->SubdivLevel, 2);
			EXPECT_TRUE(Actor->GetActorTransform().Equals(PlacedTransform, 1e-6));
		}
	}
	EXPECT_EQ(NumSubdivActors, 2);
	// The reopened world is destroyed here and World restored so TearDown destroys the original
	// test world; the asset is unrooted so TearDown's collection can take it.
	World->DestroyWorld(false);
	World = TestWorld;
	Asset->RemoveFromRoot();
}
