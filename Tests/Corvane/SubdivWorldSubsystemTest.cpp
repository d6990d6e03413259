// The world subsystem that attaches a subdivision component to every placed skeletal mesh whose asset
// carries subdivision user data: the worlds it lives in, the asset-defaults rule, reuse of an existing
// component, the rescan on asset edits, and the legacy conversion when an editor map opens.

#include "SubdivWorldSubsystem.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "RenderingThread.h"
#include "ScopedProcessFlags.h"
#include "SubdivActor.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "SubdivInfoTestSupport.h"
#include "SubdivMapTestSupport.h"
#include "Tests/LogCapture.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	/** Levels 0 to 3. */
	constexpr int32 NumFixtureLevels = 4;
	/** Longer than the subsystem's start-up delay, in one world tick. */
	constexpr float StartupSeconds = 0.2f;

	IConsoleVariable* AutoConvertVariable()
	{
		// The switch for the legacy conversion, looked up by name on each call. The fixture sets
		// it back to 1 around every test, so a case that turns it off cannot leak into the next
		// one.
		return IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.AutoConvertLegacyActors"));
	}

	const TCHAR* WorldTypeName(EWorldType::Type WorldType)
	{
		static const TCHAR* const Names[] = {
			TEXT("None"), TEXT("Game"), TEXT("Editor"), TEXT("PIE"), TEXT("EditorPreview"), TEXT("GamePreview"), TEXT("GameRPC"), TEXT("Inactive")};
		// Indexed by the enum value, so the array order must follow EWorldType's. For example,
		// EWorldType::Editor picks "Editor", and anything outside the array prints as "?".
		return WorldType >= 0 && WorldType < int32(UE_ARRAY_COUNT(Names)) ? Names[WorldType] : TEXT("?");
	}

	TArray<USubdivComponent*> SubdivComponentsOf(const AActor* Actor)
	{
		TArray<USubdivComponent*> Components;
		// GetComponents collects every component of that class on the actor, whether or not it is
		// attached or registered.
		Actor->GetComponents(Components);
		return Components;
	}
}

class SubdivWorldSubsystem : public testing::Test
{
protected:
	void SetUp() override { AutoConvertVariable()->Set(1, ECVF_SetByCode); }

	void TearDown() override
	{
		AutoConvertVariable()->Set(1, ECVF_SetByCode);
		for (UWorld* World : Worlds)
		{
			// Worlds are destroyed first so their components drop their render state. The flush
			// then lets any render commands still pointing at them finish before garbage
			// collection frees them.
			World->DestroyWorld(false);
		}
		FlushRenderingCommands();
		for (UObject* Object : Made)
		{
			// Only what the tests made through MakeAsset and MakeMesh is marked here. Objects a
			// test roots must be unrooted by that test first.
			Object->MarkAsGarbage();
		}
		CollectGarbage();
	}

	/** A world of WorldType; with a scene when its components must make render state. */
	UWorld* MakeWorld(EWorldType::Type WorldType, bool bWithScene = false)
	{
		UWorld::InitializationValues Values;
		// Off by default, so components register without render state. Tests that read
		// IsRenderStateDirty pass true.
		Values.bCreateRenderScene = bWithScene;
		UWorld* World = UWorld::CreateWorld(WorldType, false, NAME_None, nullptr, true, ERHIFeatureLevel::Num, &Values);
		Worlds.Add(World);
		return World;
	}

	/** A four-level asset whose levels above 0 can be released and read back from their payloads. */
	USubdivInfo* MakeAsset()
	{
		USubdivInfo* Asset = MakeReleasableFixtureAsset(TEXT("AutoAttachAsset"), NumFixtureLevels);
		Made.Add(Asset);
		return Asset;
	}

	/** A skeletal mesh asset whose user data names Asset (possibly null) at Level. */
	USkeletalMesh* MakeMesh(USubdivInfo* Asset, int32 Level)
	{
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
		// The user data is outered to the mesh, so it lives and dies with the mesh asset.
		USubdivAssetUserData* UserData = NewObject<USubdivAssetUserData>(Mesh);
		UserData->SubdivInfo = Asset;
		UserData->SubdivLevel = Level;
		Mesh->AddAssetUserData(UserData);
		Made.Add(Mesh);
		return Mesh;
	}

	/** A placed actor rooted at a registered skeletal mesh component drawing Mesh. */
	AActor* PlaceSkeletalMesh(UWorld* World, USkeletalMesh* Mesh)
	{
		AActor* Actor = World->SpawnActor(AActor::StaticClass());
		USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(Actor, TEXT("SkeletalMesh"));
		Source->SetSkeletalMeshAsset(Mesh);
		// The component is set as root before registering, and it is never added to the instance
		// components. It is the actor's own source, not a subdivision surface.
		Actor->SetRootComponent(Source);
		Source->RegisterComponent();
		return Actor;
	}

	static USkeletalMeshComponent* SourceOf(const AActor* Actor) { return Cast<USkeletalMeshComponent>(Actor->GetRootComponent()); }

	TArray<UWorld*> Worlds;
	TArray<UObject*> Made;
};

TEST(SubdivWorldSubsystemReflection, TheClassIsAWorldSubsystemOfTheRuntimeWithoutProperties)
{
	UClass* Class = USubdivWorldSubsystem::StaticClass();
	EXPECT_EQ(FString(Class->GetPathName()), FString(TEXT("/Script/Corvane.SubdivWorldSubsystem")));
	EXPECT_EQ(Class->GetSuperClass(), UWorldSubsystem::StaticClass());
	EXPECT_EQ(Class->ClassFlags, CLASS_MatchedSerializers | CLASS_Native | CLASS_RequiredAPI);
	EXPECT_TRUE(Class->GetOwnProperties().IsEmpty());
	EXPECT_EQ(Class->GetMetaData(TEXT("IncludePath")), FString(TEXT("SubdivWorldSubsystem.h")));
	EXPECT_EQ(Class->GetMetaData(TEXT("ModuleRelativePath")), FString(TEXT("Public/SubdivWorldSubsystem.h")));
	EXPECT_TRUE(Class->GetMetaData(TEXT("ToolTip")).StartsWith(TEXT("Gives every placed skeletal mesh whose skeletal mesh asset carries")));
}

TEST_F(SubdivWorldSubsystem, ExistsInGameEditorPieAndEditorPreviewWorldsOnly)
{
	const struct
	{
		EWorldType::Type WorldType;
		bool bExpected;
	} Cases[] = {
		{EWorldType::Game, true},
		{EWorldType::Editor, true},
		{EWorldType::PIE, true},
		{EWorldType::EditorPreview, true},
		{EWorldType::None, false},
		{EWorldType::GamePreview, false},
		{EWorldType::GameRPC, false},
		{EWorldType::Inactive, false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(WorldTypeName(Case.WorldType)));
		UWorld* World = MakeWorld(Case.WorldType);
		// Asked of the class default object; the next line checks that the world really created
		// the subsystem, or did not.
		EXPECT_EQ(GetDefault<USubdivWorldSubsystem>()->ShouldCreateSubsystem(World), Case.bExpected);
		EXPECT_EQ(World->GetSubsystem<USubdivWorldSubsystem>() != nullptr, Case.bExpected);
	}
	// An outer that is not a world, or null, is refused.
	EXPECT_FALSE(GetDefault<USubdivWorldSubsystem>()->ShouldCreateSubsystem(GetTransientPackage()));
	EXPECT_FALSE(GetDefault<USubdivWorldSubsystem>()->ShouldCreateSubsystem(nullptr));
}

TEST_F(SubdivWorldSubsystem, AssetDefaultsApplyToNewComponentsAndInEditorPreviewWorlds)
{
	const struct
	{
		bool bIsNewComponent;
		EWorldType::Type WorldType;
		bool bExpected;
	} Cases[] = {
		{true, EWorldType::Editor, true},
		{true, EWorldType::EditorPreview, true},
		{false, EWorldType::EditorPreview, true},
		{false, EWorldType::Editor, false},
		{false, EWorldType::PIE, false},
		{false, EWorldType::Game, false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << (Case.bIsNewComponent ? "new " : "existing ") << TCHAR_TO_UTF8(WorldTypeName(Case.WorldType)));
		// Asset defaults apply to a new component in every world type, and to an existing one only
		// in editor preview worlds. Existing components in Editor, PIE and Game worlds keep their
		// own asset and level.
		EXPECT_EQ(USubdivWorldSubsystem::AutoAttachAppliesAssetDefaults(Case.bIsNewComponent, Case.WorldType), Case.bExpected);
	}
}

TEST_F(SubdivWorldSubsystem, ComponentsAreTransientOnlyInEditorPreviewWorlds)
{
	// Components in editor, PIE and game worlds are transactional, so edits to them can be undone.
	// Editor preview ones are transient, so they are never saved with the preview.
	EXPECT_EQ(USubdivWorldSubsystem::AutoAttachComponentFlags(EWorldType::Editor), RF_Transactional);
	EXPECT_EQ(USubdivWorldSubsystem::AutoAttachComponentFlags(EWorldType::PIE), RF_Transactional);
	EXPECT_EQ(USubdivWorldSubsystem::AutoAttachComponentFlags(EWorldType::Game), RF_Transactional);
	EXPECT_EQ(USubdivWorldSubsystem::AutoAttachComponentFlags(EWorldType::EditorPreview), RF_Transient);
}

TEST_F(SubdivWorldSubsystem, ConfigureClampsTheLevelToTheAssetAndSetsTheSource)
{
	USubdivInfo* Asset = MakeAsset();
	USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	const struct
	{
		int32 Level;
		int32 Expected;
	} Cases[] = {{2, 2}, {99, 3}, {-4, 0}};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Level);
		USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
		USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, Asset, Source, Case.Level, true);
		EXPECT_EQ(Component->SubdivInfo, Asset);
		EXPECT_EQ(Component->SubdivLevel, Case.Expected);
		EXPECT_EQ(Component->SourceSkeletalMeshComponent, Source);
	}

	USubdivComponent* WithoutAsset = NewObject<USubdivComponent>(GetTransientPackage());
	// With no asset there is no upper bound: 5 is kept, and only a negative level is raised to 0
	// (next call).
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(WithoutAsset, nullptr, nullptr, 5, true);
	EXPECT_EQ(WithoutAsset->SubdivInfo, nullptr);
	EXPECT_EQ(WithoutAsset->SubdivLevel, 5);
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(WithoutAsset, nullptr, nullptr, -2, true);
	EXPECT_EQ(WithoutAsset->SubdivLevel, 0);
	// A null component is accepted. There is nothing to check; the call just has to return.
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(nullptr, Asset, Source, 1, true);
}

TEST_F(SubdivWorldSubsystem, ConfigureWithoutAssetDefaultsKeepsTheComponentsAssetAndLevel)
{
	USubdivInfo* Own = MakeAsset();
	USubdivInfo* FromUserData = MakeAsset();
	USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	Component->SubdivInfo = Own;
	Component->SubdivLevel = 1;
	// With asset defaults off, the component's own asset and level survive, but the source is
	// still set.
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, FromUserData, Source, 3, false);
	EXPECT_EQ(Component->SubdivInfo, Own);
	EXPECT_EQ(Component->SubdivLevel, 1);
	EXPECT_EQ(Component->SourceSkeletalMeshComponent, Source);
}

TEST_F(SubdivWorldSubsystem, LightingChannelsFollowTheSourceOfEitherMeshKind)
{
	USubdivInfo* Asset = MakeAsset();
	USkeletalMeshComponent* Skeletal = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	UStaticMeshComponent* Static = NewObject<UStaticMeshComponent>(GetTransientPackage());
	Skeletal->LightingChannels = FLightingChannels(false, true, false);
	Static->LightingChannels = FLightingChannels(false, true, true);

	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, Asset, Skeletal, 1, true);
	EXPECT_EQ(Component->LightingChannels, FLightingChannels(false, true, false));

	// A static mesh source still lends its lighting channels. It is not skeletal, so the skeletal
	// source reference is cleared.
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, Asset, Static, 1, true);
	EXPECT_EQ(Component->LightingChannels, FLightingChannels(false, true, true));
	EXPECT_EQ(Component->SourceSkeletalMeshComponent, nullptr);
}

TEST_F(SubdivWorldSubsystem, ConfigureReloadsTheShownLevelAndThoseBelowIt)
{
	USubdivInfo* Asset = MakeAsset();
	USubdivInfo* Other = MakeAsset();
	const FSubdivLevel Expected1 = MakeFixtureLevel(1);
	const FSubdivLevel Expected2 = MakeFixtureLevel(2);
	// Releasing empties every level above 0; configuring must read the needed ones back from their
	// payloads.
	Asset->ReleaseLevelsAbove(0);
	Other->ReleaseLevelsAbove(0);
	ASSERT_TRUE(AreAllArraysEmpty(Asset->Levels[1]));
	ASSERT_TRUE(AreAllArraysEmpty(Asset->Levels[2]));

	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	// Showing level 2 reloads levels 1 and 2 only; level 3 stays released.
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, Asset, nullptr, 2, true);
	FSubdivLevel Copy1 = Expected1;
	FSubdivLevel Copy2 = Expected2;
	ExpectSameArrays(Asset->Levels[1], Copy1);
	ExpectSameArrays(Asset->Levels[2], Copy2);
	EXPECT_TRUE(AreAllArraysEmpty(Asset->Levels[3]));

	// Switching to another asset at level 1 loads only that asset's level 1.
	USubdivWorldSubsystem::ConfigureAutoAttachComponent(Component, Other, nullptr, 1, true);
	FSubdivLevel OtherCopy1 = Expected1;
	ExpectSameArrays(Other->Levels[1], OtherCopy1);
	EXPECT_TRUE(AreAllArraysEmpty(Other->Levels[2]));
}

TEST_F(SubdivWorldSubsystem, PlacedSkeletalMeshGetsOneComponentInEachWorldType)
{
	const struct
	{
		EWorldType::Type WorldType;
		EObjectFlags ExpectedFlag;
	} Cases[] = {
		{EWorldType::Editor, RF_Transactional},
		{EWorldType::PIE, RF_Transactional},
		{EWorldType::Game, RF_Transactional},
		{EWorldType::EditorPreview, RF_Transient},
	};
	USubdivInfo* Asset = MakeAsset();
	// The fixture's unwelded triangles name render vertices the level lacks; a surface that draws has none such.
	FSubdivLevel& Shown = Asset->Levels[2];
	for (int32 Corner = 0; Corner < Shown.RenderIndicesUnwelded.Num(); ++Corner)
	{
		// This folds each corner into the level's render vertex range. For example, with 3
		// unwelded render vertices, corners 0 to 5 become 0, 1, 2, 0, 1, 2.
		Shown.RenderIndicesUnwelded[Corner] = Corner % Shown.NumRenderVertsUnwelded;
	}
	USkeletalMesh* Mesh = MakeMesh(Asset, 2);
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(WorldTypeName(Case.WorldType)));
		UWorld* World = MakeWorld(Case.WorldType);
		AActor* Actor = PlaceSkeletalMesh(World, Mesh);
		// The world is ticked twice past the start-up delay, so the attach has run before the
		// components are read.
		World->Tick(LEVELTICK_All, StartupSeconds);
		World->Tick(LEVELTICK_All, StartupSeconds);

		const TArray<USubdivComponent*> Components = SubdivComponentsOf(Actor);
		ASSERT_EQ(Components.Num(), 1);
		const USubdivComponent* Component = Components[0];
		EXPECT_EQ(Component->GetAttachParent(), SourceOf(Actor));
		EXPECT_EQ(Component->SourceSkeletalMeshComponent, SourceOf(Actor));
		EXPECT_EQ(Component->SubdivInfo, Asset);
		EXPECT_EQ(Component->SubdivLevel, 2);
		// The component remembers the asset's change count at configure time. A later rescan
		// compares against it to notice a recooked asset.
		EXPECT_EQ(Component->RememberedTablesChangeCount, Asset->TablesChangeCount);
		EXPECT_TRUE(Component->HasAnyFlags(Case.ExpectedFlag));
		EXPECT_EQ(Component->HasAnyFlags(RF_Transient), Case.WorldType == EWorldType::EditorPreview);
		// Instance creation plus the actor's instance-component list make the added component
		// count as one placed on the actor, not one from its class.
		EXPECT_EQ(Component->CreationMethod, EComponentCreationMethod::Instance);
		EXPECT_TRUE(Component->IsRegistered());
		EXPECT_TRUE(Actor->GetInstanceComponents().Contains(const_cast<USubdivComponent*>(Component)));
		// The surface draws in place of the source.
		EXPECT_FALSE(SourceOf(Actor)->bRenderInMainPass);
	}
}

TEST_F(SubdivWorldSubsystem, SpawnedActorsAreProcessedOnTheNextTickNotInsideTheSpawn)
{
	USkeletalMesh* Mesh = MakeMesh(MakeAsset(), 1);
	UWorld* World = MakeWorld(EWorldType::Editor);
	// This tick gets the start-up delay out of the way, so what follows measures only how a later
	// spawn is deferred.
	World->Tick(LEVELTICK_All, StartupSeconds);

	AActor* Actor = PlaceSkeletalMesh(World, Mesh);
	EXPECT_TRUE(SubdivComponentsOf(Actor).IsEmpty());
	// Once the start-up delay is over, a short tick is enough to process the actor spawned before
	// it.
	World->Tick(LEVELTICK_All, 0.01f);
	EXPECT_EQ(SubdivComponentsOf(Actor).Num(), 1);

	AActor* Gone = PlaceSkeletalMesh(World, Mesh);
	// Destroyed before the tick that would process it, so the deferred work must skip it and add
	// nothing.
	World->DestroyActor(Gone);
	World->Tick(LEVELTICK_All, 0.01f);
	EXPECT_TRUE(SubdivComponentsOf(Gone).IsEmpty());
}

TEST_F(SubdivWorldSubsystem, MeshesWithoutUsableUserDataAreLeftAlone)
{
	UWorld* World = MakeWorld(EWorldType::Editor);
	AActor* NoAsset = PlaceSkeletalMesh(World, MakeMesh(nullptr, 1));
	AActor* NoUserData = PlaceSkeletalMesh(World, NewObject<USkeletalMesh>(GetTransientPackage()));
	AActor* NoMesh = PlaceSkeletalMesh(World, nullptr);
	// One tick past the delay, and still no component for any of the three: user data with a null
	// asset, a mesh without user data, and a component without a mesh.
	World->Tick(LEVELTICK_All, StartupSeconds);
	EXPECT_TRUE(SubdivComponentsOf(NoAsset).IsEmpty());
	EXPECT_TRUE(SubdivComponentsOf(NoUserData).IsEmpty());
	EXPECT_TRUE(SubdivComponentsOf(NoMesh).IsEmpty());
}

TEST_F(SubdivWorldSubsystem, ExistingComponentKeepsItsAssetAndLevelOutsideEditorPreviewWorlds)
{
	const struct
	{
		EWorldType::Type WorldType;
		bool bFollowsUserData;
	} Cases[] = {
		{EWorldType::Editor, false},
		{EWorldType::PIE, false},
		{EWorldType::EditorPreview, true},
	};
	USubdivInfo* FromUserData = MakeAsset();
	USubdivInfo* Own = MakeAsset();
	USkeletalMesh* Mesh = MakeMesh(FromUserData, 3);
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(WorldTypeName(Case.WorldType)));
		UWorld* World = MakeWorld(Case.WorldType);
		AActor* Actor = PlaceSkeletalMesh(World, Mesh);
		// Outered to the actor, attached to the source, listed as an instance component and
		// registered before the first tick, like a component placed by hand.
		USubdivComponent* Placed = NewObject<USubdivComponent>(Actor, TEXT("PlacedSubdiv"));
		Placed->SubdivInfo = Own;
		Placed->SubdivLevel = 1;
		Placed->AttachToComponent(SourceOf(Actor), FAttachmentTransformRules::KeepRelativeTransform);
		Actor->AddInstanceComponent(Placed);
		Placed->RegisterComponent();
		World->Tick(LEVELTICK_All, StartupSeconds);
		World->Tick(LEVELTICK_All, StartupSeconds);

		// The subsystem reuses the placed component as its source's surface instead of adding a
		// second one.
		ASSERT_EQ(SubdivComponentsOf(Actor), TArray<USubdivComponent*>{Placed});
		EXPECT_EQ(Placed->SourceSkeletalMeshComponent, SourceOf(Actor));
		// Only the editor preview world lets the user data override the component's own asset and
		// level, as in the asset-defaults table above.
		EXPECT_EQ(Placed->SubdivInfo, Case.bFollowsUserData ? FromUserData : Own);
		EXPECT_EQ(Placed->SubdivLevel, Case.bFollowsUserData ? 3 : 1);
	}
}

TEST_F(SubdivWorldSubsystem, ProcessingAgainWithoutChangesLeavesTheRenderStateAloneUntilTheAssetIsRecooked)
{
	USubdivInfo* Asset = MakeAsset();
	// Created with a render scene, so registering makes real render state and the dirty flag below
	// means something.
	UWorld* World = MakeWorld(EWorldType::Editor, true);
	AActor* Actor = PlaceSkeletalMesh(World, MakeMesh(Asset, 2));
	World->Tick(LEVELTICK_All, StartupSeconds);
	World->Tick(LEVELTICK_All, StartupSeconds);
	ASSERT_EQ(SubdivComponentsOf(Actor).Num(), 1);
	USubdivComponent* Component = SubdivComponentsOf(Actor)[0];
	ASSERT_FALSE(Component->IsRenderStateDirty());

	USubdivWorldSubsystem* Subsystem = World->GetSubsystem<USubdivWorldSubsystem>();
	// A rescan with nothing changed finds the same component and leaves its render state alone.
	Subsystem->RescanActors();
	EXPECT_EQ(SubdivComponentsOf(Actor), TArray<USubdivComponent*>{Component});
	EXPECT_FALSE(Component->IsRenderStateDirty());

	// This bumps the asset's change count away from the component's remembered one. That
	// difference makes the next rescan mark the render state dirty and store the new count.
	Asset->MarkTablesChanged();
	Subsystem->RescanActors();
	EXPECT_EQ(SubdivComponentsOf(Actor), TArray<USubdivComponent*>{Component});
	EXPECT_TRUE(Component->IsRenderStateDirty());
	EXPECT_EQ(Component->RememberedTablesChangeCount, Asset->TablesChangeCount);
}

TEST_F(SubdivWorldSubsystem, ASourcesLightingChannelsChangedBetweenTwoScansAreTakenAndAskForANewProxy)
{
	USubdivInfo* Asset = MakeAsset();
	UWorld* World = MakeWorld(EWorldType::Editor, true);
	AActor* Actor = PlaceSkeletalMesh(World, MakeMesh(Asset, 2));
	World->Tick(LEVELTICK_All, StartupSeconds);
	World->Tick(LEVELTICK_All, StartupSeconds);
	ASSERT_EQ(SubdivComponentsOf(Actor).Num(), 1);
	USubdivComponent* Component = SubdivComponentsOf(Actor)[0];
	ASSERT_FALSE(Component->IsRenderStateDirty());

	// Channel 0 is on by default. Turning it off and channel 2 on gives the rescan a real
	// difference to copy.
	SourceOf(Actor)->LightingChannels.bChannel0 = false;
	SourceOf(Actor)->LightingChannels.bChannel2 = true;
	World->GetSubsystem<USubdivWorldSubsystem>()->RescanActors();
	EXPECT_EQ(SubdivComponentsOf(Actor), TArray<USubdivComponent*>{Component});
	EXPECT_FALSE(Component->LightingChannels.bChannel0);
	EXPECT_TRUE(Component->LightingChannels.bChannel2);
	// The changed channels alone are enough to ask for a new proxy; the asset did not change.
	EXPECT_TRUE(Component->IsRenderStateDirty());
}

TEST_F(SubdivWorldSubsystem, EditsOfMeshAssetsAndUserDataRescanTheWorldOthersDoNot)
{
	USubdivInfo* First = MakeAsset();
	USubdivInfo* Second = MakeAsset();
	USkeletalMesh* Mesh = MakeMesh(First, 1);
	USubdivAssetUserData* UserData = Mesh->GetAssetUserData<USubdivAssetUserData>();
	// An editor preview world, because only there do asset defaults reach an existing component. A
	// user-data edit therefore shows up as a new asset on it.
	UWorld* World = MakeWorld(EWorldType::EditorPreview);
	AActor* Actor = PlaceSkeletalMesh(World, Mesh);
	World->Tick(LEVELTICK_All, StartupSeconds);
	ASSERT_EQ(SubdivComponentsOf(Actor).Num(), 1);
	USubdivComponent* Component = SubdivComponentsOf(Actor)[0];

	UserData->SubdivInfo = Second;
	FPropertyChangedEvent Unrelated(nullptr);
	// A property event on an object that is neither a mesh asset nor its user data triggers no
	// rescan, so the component keeps First.
	FCoreUObjectDelegates::OnObjectPropertyChanged.Broadcast(Component, Unrelated);
	EXPECT_EQ(Component->SubdivInfo, First);

	// PostEditChange raises the property-changed event for the user data itself, and the rescan
	// picks up Second.
	UserData->PostEditChange();
	EXPECT_EQ(Component->SubdivInfo, Second);

	UserData->SubdivInfo = First;
	// An edit of the mesh asset rescans too, bringing First back.
	Mesh->PostEditChange();
	EXPECT_EQ(Component->SubdivInfo, First);
}

class SubdivWorldSubsystemLegacyConversion : public SubdivWorldSubsystem
{
protected:
	/** An editor-style map with one older plain actor rooted at a sourceless USubdivComponent. */
	AActor* PlaceLegacyActor(UWorld* World, USubdivInfo* Asset, const TCHAR* Name = TEXT("OlderSurface"))
	{
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(Name);
		// A null location spawns at the origin. The explicit name lets a reopened map find the
		// actor again.
		AActor* Actor = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USubdivComponent* Component = NewObject<USubdivComponent>(Actor, TEXT("SubdivComponent"));
		Component->SubdivInfo = Asset;
		Component->SubdivLevel = 1;
		Actor->SetRootComponent(Component);
		Component->RegisterComponent();
		return Actor;
	}

	int32 NumSubdivActors(UWorld* World)
	{
		int32 Count = 0;
		// Counts converted actors: conversion turns each legacy actor into an ASubdivActor.
		for (TActorIterator<ASubdivActor> It(World); It; ++It)
		{
			++Count;
		}
		return Count;
	}
};

TEST_F(SubdivWorldSubsystemLegacyConversion, ConvertsOnceAfterAnEditorMapOpensAndSaysSo)
{
	// Editor on, commandlet and automation off, in the order of the columns of the refusal table
	// below.
	FScopedProcessFlags Flags(true, false, false);
	FLogCapture Log;
	UWorld* World = MakeWorld(EWorldType::Editor);
	PlaceLegacyActor(World, MakeAsset());
	// The first 0.05 s tick stays inside the delay, so nothing converts. The second brings the
	// total to 0.11 s, past it.
	World->Tick(LEVELTICK_ViewportsOnly, 0.05f);
	EXPECT_EQ(NumSubdivActors(World), 0);
	World->Tick(LEVELTICK_ViewportsOnly, 0.06f);
	EXPECT_EQ(NumSubdivActors(World), 1);
	const FString Expected = FString::Printf(TEXT("Corvane: converted 1 legacy subdiv actor(s) in '%s'. The map is now modified -- save it to keep "
												  "the upgrade. Set r.Corvane.AutoConvertLegacyActors 0 to disable this."),
		*World->GetMapName());
	// Exactly one message, naming the count and the map.
	EXPECT_EQ(Log.Count(ELogVerbosity::Log, Expected), 1);

	// One-shot: a legacy actor placed later stays as it is.
	PlaceLegacyActor(World, MakeAsset(), TEXT("LaterSurface"));
	// A tick well past the delay still leaves the later legacy actor as it is.
	World->Tick(LEVELTICK_ViewportsOnly, StartupSeconds);
	EXPECT_EQ(NumSubdivActors(World), 1);
}

TEST_F(SubdivWorldSubsystemLegacyConversion, IsRefusedOutsideTheEditorsOwnEditorWorlds)
{
	const struct
	{
		const char* Name;
		EWorldType::Type WorldType;
		bool bEditor;
		bool bCommandlet;
		bool bAutomation;
		int32 Variable;
		int32 Expected;
	} Cases[] = {
		{"editor world", EWorldType::Editor, true, false, false, 1, 1},
		{"variable off", EWorldType::Editor, true, false, false, 0, 0},
		{"commandlet", EWorldType::Editor, true, true, false, 1, 0},
		{"automation test", EWorldType::Editor, true, false, true, 1, 0},
		{"not the editor", EWorldType::Editor, false, false, false, 1, 0},
		{"play in editor", EWorldType::PIE, true, false, false, 1, 0},
		{"editor preview", EWorldType::EditorPreview, true, false, false, 1, 0},
		{"game", EWorldType::Game, true, false, false, 1, 0},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScopedProcessFlags Flags(Case.bEditor, Case.bCommandlet, Case.bAutomation);
		// Set per case; SetUp and TearDown put it back to 1.
		AutoConvertVariable()->Set(Case.Variable, ECVF_SetByCode);
		FLogCapture Log;
		UWorld* World = MakeWorld(Case.WorldType);
		PlaceLegacyActor(World, MakeAsset());
		World->Tick(LEVELTICK_All, StartupSeconds);
		EXPECT_EQ(NumSubdivActors(World), Case.Expected);
		// The fragment is part of the conversion message, so a case that converts logs it once and
		// a refused case not at all.
		EXPECT_EQ(Log.Count(ELogVerbosity::Log, TEXT("legacy subdiv actor(s)")), Case.Expected);
	}
}

TEST_F(SubdivWorldSubsystemLegacyConversion, AMapReopenedInTheEditorGetsItsOlderActorConvertedAndItsMeshAttached)
{
	FScopedProcessFlags Flags(true, false, false);
	const std::filesystem::path Directory = std::filesystem::temp_directory_path() / "CorvaneAutoAttachMapTest";
	std::filesystem::create_directories(Directory);
	// A file in its own temporary folder, removed at the end of the test.
	const FString Filename(UTF8_TO_TCHAR((Directory / "Street.umap").string().c_str()));
	USubdivInfo* Asset = MakeAsset();
	USkeletalMesh* Mesh = MakeMesh(Asset, 2);
	// The map refers to both; they stay in memory across the collection between saving and loading.
	Asset->AddToRoot();
	Mesh->AddToRoot();

	UWorld::InitializationValues Values;
	Values.bCreateRenderScene = false;
	UPackage* Package = CreatePackage(TEXT("/Game/Maps/AutoAttachStreet"));
	// Created with the package as outer, so the world is that package's map.
	UWorld* MapWorld = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("AutoAttachStreet")), Package, true, ERHIFeatureLevel::Num, &Values);
	// Public and standalone, as a map's world is, so the save treats it as the package's asset.
	MapWorld->SetFlags(RF_Public | RF_Standalone);
	PlaceLegacyActor(MapWorld, Asset);
	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("PlacedHero"));
	AActor* Hero = MapWorld->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
	// Left unregistered: the map is saved before any tick, and reopening registers every
	// component.
	USkeletalMeshComponent* HeroMesh = NewObject<USkeletalMeshComponent>(Hero, TEXT("HeroMesh"));
	HeroMesh->SetSkeletalMeshAsset(Mesh);
	Hero->SetRootComponent(HeroMesh);
	// MapWorld is destroyed inside this call; from here on only World is used.
	UWorld* World = SaveAndReopenEditorMap(MapWorld, Filename);
	ASSERT_NE(World, nullptr);
	// Added so TearDown destroys the reopened world as well.
	Worlds.Add(World);
	// Nothing converts during loading itself; it waits for a tick.
	EXPECT_EQ(NumSubdivActors(World), 0);
	// A single tick past the delay both converts the legacy actor and attaches a surface to the
	// hero's mesh.
	World->Tick(LEVELTICK_ViewportsOnly, StartupSeconds);

	EXPECT_EQ(NumSubdivActors(World), 1);
	AActor* LoadedHero = nullptr;
	for (AActor* Actor : TActorRange<AActor>(World))
	{
		// The actor is found by the name it was spawned with, which the save and load keep.
		LoadedHero = Actor->GetFName() == FName(TEXT("PlacedHero")) ? Actor : LoadedHero;
	}
	ASSERT_NE(LoadedHero, nullptr);
	const TArray<USubdivComponent*> Components = SubdivComponentsOf(LoadedHero);
	ASSERT_EQ(Components.Num(), 1);
	EXPECT_EQ(Components[0]->SubdivInfo, Asset);
	// Level 2 comes from the mesh's user data, because the new component takes the asset defaults.
	EXPECT_EQ(Components[0]->SubdivLevel, 2);
	EXPECT_EQ(Components[0]->GetAttachParent(), LoadedHero->GetRootComponent());
	EXPECT_TRUE(Components[0]->IsRegistered());

	// Unrooted so TearDown's garbage collection can free them along with the other made objects.
	Asset->RemoveFromRoot();
	Mesh->RemoveFromRoot();
	std::filesystem::remove_all(Directory);
}
