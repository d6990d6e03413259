/*
 * Tests worlds as the engine builds them. The cases cover what each world type reports, what a new
 * world contains, spawning into levels with names, GUIDs and spawn notifications, the ways a spawn
 * is refused, and destroying actors and whole worlds. They also cover class filtering in the actor
 * iterator, game mode creation, and a component registered with no owner. ActorNames walks every
 * actor of every level of a world in iteration order and serves as the common check of what a
 * world holds.
 */
#include "EngineTestFixture.h"
#include "EngineUtils.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "GameFramework/Info.h"
#include "GameFramework/WorldSettings.h"
#include "Materials/Material.h"
#include "Tests/LogCapture.h"
#include "Tests/WorldTestControl.h"

namespace
{
	using WorldTest = FEngineWorldTest;

	TArray<FString> ActorNames(UWorld* World)
	{
		TArray<FString> Names;
		// Iterating over AActor includes the world settings actor, so even a fresh world yields
		// one name.
		for (AActor* Actor : TActorRange<AActor>(World))
		{
			Names.Add(Actor->GetName());
		}
		return Names;
	}
}

TEST_F(WorldTest, EachWorldTypeAnswersWhatItIsFor)
{
	struct FCase
	{
		EWorldType::Type Type;
		const char* Name;
		bool bGame;
		bool bEditor;
		bool bPlayInEditor;
		bool bPreview;
	};
	// One row per world type. PIE counts as both game and editor. The two preview types are
	// preview worlds that lean to game or to editor. Inactive is none of these. Game-hidden flags
	// follow bGame.
	const FCase Cases[] = {
		{EWorldType::Game, "Game", true, false, false, false},
		{EWorldType::Editor, "Editor", false, true, false, false},
		{EWorldType::PIE, "PIE", true, true, true, false},
		{EWorldType::EditorPreview, "EditorPreview", false, true, false, true},
		{EWorldType::GamePreview, "GamePreview", true, false, false, true},
		{EWorldType::Inactive, "Inactive", false, false, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UWorld* World = MakeWorld(Case.Type);
		EXPECT_EQ(World->WorldType, Case.Type);
		EXPECT_EQ(World->IsGameWorld(), Case.bGame);
		EXPECT_EQ(World->IsEditorWorld(), Case.bEditor);
		EXPECT_EQ(World->IsPlayInEditor(), Case.bPlayInEditor);
		EXPECT_EQ(World->IsPreviewWorld(), Case.bPreview);
		EXPECT_EQ(World->UsesGameHiddenFlags(), Case.bGame);
		// Every world type gets a scene that points back to its world.
		ASSERT_NE(World->Scene, nullptr);
		EXPECT_EQ(World->Scene->GetWorld(), World);
	}
}

TEST_F(WorldTest, ANewWorldHasAPersistentLevelHoldingItsSettingsAndAnEngine)
{
	UWorld* World = MakeWorld();
	ASSERT_NE(World->PersistentLevel, nullptr);
	EXPECT_EQ(World->GetCurrentLevel(), World->PersistentLevel.Get());
	EXPECT_TRUE(World->PersistentLevel->IsPersistentLevel());
	EXPECT_EQ(World->PersistentLevel->GetWorld(), World);
	// A new persistent level holds exactly one actor, the world settings, and GetWorldSettings
	// returns it.
	ASSERT_EQ(World->PersistentLevel->Actors.Num(), 1);
	EXPECT_TRUE(World->PersistentLevel->Actors[0]->IsA<AWorldSettings>());
	EXPECT_EQ(World->GetWorldSettings(), World->PersistentLevel->Actors[0].Get());
	// An unsaved world's map name starts with Untitled_. The full name is printed on failure.
	EXPECT_TRUE(World->GetMapName().StartsWith(TEXT("Untitled_"))) << ToUTF8(World->GetMapName());
	ASSERT_NE(GEngine, nullptr);
	ASSERT_NE(GEngine->WireframeMaterial, nullptr);
	EXPECT_TRUE(GEngine->IsRooted());
}

TEST_F(WorldTest, SpawnedActorsGoToTheCurrentLevelInSpawnOrderAndAreAnnounced)
{
	UWorld* World = MakeWorld();
	TArray<AActor*> Announced;
	const FDelegateHandle Handle = World->AddOnActorSpawnedHandler(FOnActorSpawned::FDelegate::CreateLambda([&Announced](AActor* Actor) {
		Announced.Add(Actor);
	}));
	// A rotation of 0.5 radians about Z, a translation and a uniform scale of 2, so the transform
	// checks below cover all three parts.
	const FTransform Placement(FQuat(FVector(0, 0, 1), 0.5), FVector(10, 20, 30), FVector(2, 2, 2));
	ATestActor* First = SpawnTestActor(World, Placement);
	ATestActor* Second = SpawnTestActor(World);
	// The handler is removed before the third spawn, so only the first two actors are announced.
	World->RemoveOnActorSpawnedHandler(Handle);
	ATestActor* Third = SpawnTestActor(World);

	ASSERT_TRUE(First && Second && Third);
	EXPECT_EQ(Announced, (TArray<AActor*>{First, Second}));
	EXPECT_EQ(First->GetLevel(), World->PersistentLevel.Get());
	EXPECT_EQ(First->GetWorld(), World);
	// The settings actor comes first, then the spawned actors in spawn order.
	EXPECT_EQ(ActorNames(World), (TArray<FString>{TEXT("WorldSettings"), First->GetName(), Second->GetName(), Third->GetName()}));
	EXPECT_TRUE(First->GetActorTransform().Equals(Placement, 1e-9));
	EXPECT_TRUE(First->GetActorGuid().IsValid());
	EXPECT_NE(First->GetActorGuid(), Second->GetActorGuid());
	EXPECT_TRUE(First->Primitive->IsRegistered());
	EXPECT_TRUE(First->Primitive->GetComponentTransform().Equals(Placement, 1e-9)) << "components register at the spawn transform";
}

TEST_F(WorldTest, SpawnRefusesWhatItCannotMake)
{
	UWorld* World = MakeWorld();
	SpawnTestActor(World);
	// Index 1 is the spawned actor, because index 0 of a new persistent level is the world
	// settings. Its name is the one the name cases try to take.
	const FName TakenName = World->PersistentLevel->Actors[1]->GetFName();
	UWorld* OtherWorld = MakeWorld();

	struct FCase
	{
		const char* Name;
		UClass* Class;
		FActorSpawnParameters Parameters;
		int32 ForcedFailures;
		ELogVerbosity::Type Verbosity;
		const TCHAR* Message;
	};
	FActorSpawnParameters TakenError;
	TakenError.Name = TakenName;
	TakenError.NameMode = ESpawnActorNameMode::Required_ErrorAndReturnNull;
	// Copied from TakenError so that only the name mode differs. Required_ReturnNull refuses
	// without logging anything.
	FActorSpawnParameters TakenQuiet = TakenError;
	TakenQuiet.NameMode = ESpawnActorNameMode::Required_ReturnNull;
	FActorSpawnParameters ForeignLevel;
	// A level from another world, which this world must refuse as a spawn target.
	ForeignLevel.OverrideLevel = OtherWorld->PersistentLevel;
	// Each row gives the class, the parameters, how many spawns the test control fails, and the
	// verbosity and text of the expected log line. A null text means the log must stay empty.
	const FCase Cases[] = {
		{"no class", nullptr, FActorSpawnParameters(), 0, ELogVerbosity::Warning, TEXT("no class was specified")},
		{"not an actor class", UMaterial::StaticClass(), FActorSpawnParameters(), 0, ELogVerbosity::Warning, TEXT("Material is not an actor class")},
		{"an abstract class", AInfo::StaticClass(), FActorSpawnParameters(), 0, ELogVerbosity::Warning, TEXT("class Info is abstract")},
		{"a taken name, with an error", ATestActor::StaticClass(), TakenError, 0, ELogVerbosity::Error, TEXT("already exists")},
		{"a taken name, quietly", ATestActor::StaticClass(), TakenQuiet, 0, ELogVerbosity::Warning, nullptr},
		{"another world's level", ATestActor::StaticClass(), ForeignLevel, 0, ELogVerbosity::Warning, TEXT("not part of world")},
		{"a spawn the test control fails", ATestActor::StaticClass(), FActorSpawnParameters(), 1, ELogVerbosity::Warning, TEXT("refused by the test control")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TArray<FString> Before = ActorNames(World);
		// The failure count is set before each spawn and checked afterwards. A pending count of 0
		// shows that a forced failure was used up by that one spawn.
		FWorldTestControl::FailNextSpawns(Case.ForcedFailures);
		FLogCapture Log;
		// The cast selects the SpawnActor overload that takes a class, a transform pointer and
		// parameters.
		EXPECT_EQ(World->SpawnActor(Case.Class, static_cast<const FTransform*>(nullptr), Case.Parameters), nullptr);
		if (Case.Message)
		{
			EXPECT_TRUE(Log.Contains(Case.Verbosity, Case.Message)) << ToUTF8(Log.Messages(Case.Verbosity));
		}
		else
		{
			EXPECT_TRUE(Log.GetEntries().IsEmpty());
		}
		// A refused spawn leaves the world's actors as they were.
		EXPECT_EQ(ActorNames(World), Before);
		EXPECT_EQ(FWorldTestControl::GetPendingSpawnFailures(), 0);
	}
}

TEST_F(WorldTest, ARequestedNameThatIsTakenIsMadeUnique)
{
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("Placed"));
	// Requested mode uses the name when it is free and otherwise makes a unique name from it.
	// Second exercises the second case.
	Parameters.NameMode = ESpawnActorNameMode::Requested;
	AActor* First = World->SpawnActor<ATestActor>(Parameters);
	AActor* Second = World->SpawnActor<ATestActor>(Parameters);
	ASSERT_TRUE(First && Second);
	EXPECT_EQ(First->GetFName(), FName(TEXT("Placed")));
	EXPECT_NE(Second->GetFName(), First->GetFName());
	EXPECT_TRUE(Second->GetName().StartsWith(TEXT("Placed"))) << ToUTF8(Second->GetName());
}

TEST_F(WorldTest, SpawnParametersChooseTheLevelAndTheGuid)
{
	UWorld* World = MakeWorld();
	ULevel* SubLevel = NewObject<ULevel>(World, FName(TEXT("SubLevel")));
	// AddLevel succeeds once and returns false for a level the world already holds.
	ASSERT_TRUE(World->AddLevel(SubLevel));
	EXPECT_FALSE(World->AddLevel(SubLevel));
	FActorSpawnParameters Parameters;
	Parameters.OverrideLevel = SubLevel;
	// A fixed GUID, which the spawned actor must keep instead of getting a new one.
	Parameters.OverrideActorGuid = FGuid(1, 2, 3, 4);
	ATestActor* Actor = World->SpawnActor<ATestActor>(Parameters);
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetLevel(), SubLevel);
	EXPECT_EQ(Actor->GetWorld(), World);
	EXPECT_EQ(Actor->GetActorGuid(), FGuid(1, 2, 3, 4));
	EXPECT_TRUE(Actor->Primitive->SceneProxy) << "an actor of a sub-level draws in the world's scene";
	EXPECT_EQ(ActorNames(World).Last(), Actor->GetName()) << "the iterator walks every level";
}

TEST_F(WorldTest, DestroyedActorsLeaveTheirLevelTheSceneAndTheIterator)
{
	UWorld* World = MakeWorld();
	ATestActor* Kept = SpawnTestActor(World);
	ATestActor* Destroyed = SpawnTestActor(World);
	// One proxy for each test actor's primitive before either actor is destroyed.
	ASSERT_EQ(GetSceneProxies(World).Num(), 2);

	EXPECT_TRUE(Destroyed->Destroy());
	EXPECT_TRUE(Destroyed->IsActorBeingDestroyed());
	// Destroy marks the actor and its primitive as garbage and unregisters the primitive right
	// away, before any collection.
	EXPECT_TRUE(Destroyed->IsGarbage());
	EXPECT_FALSE(Destroyed->Primitive->IsRegistered());
	EXPECT_TRUE(Destroyed->Primitive->IsGarbage());
	EXPECT_EQ(ActorNames(World), (TArray<FString>{TEXT("WorldSettings"), Kept->GetName()}));
	const TArray<FPrimitiveSceneProxy*> Proxies = GetSceneProxies(World);
	ASSERT_EQ(Proxies.Num(), 1);
	EXPECT_EQ(Proxies[0], Kept->Primitive->SceneProxy);

	EXPECT_FALSE(World->DestroyActor(World->GetWorldSettings())) << "the world settings stay";
	UWorld* OtherWorld = MakeWorld();
	EXPECT_FALSE(OtherWorld->DestroyActor(Kept)) << "a world destroys only its own actors";
	// The refused destroy left Kept untouched.
	EXPECT_FALSE(Kept->IsActorBeingDestroyed());
}

TEST_F(WorldTest, TheActorIteratorFiltersByClass)
{
	UWorld* World = MakeWorld();
	SpawnTestActor(World);
	World->SpawnActor<ATickingTestActor>();
	SpawnTestActor(World);
	int32 NumTestActors = 0;
	for (TActorIterator<ATestActor> It(World); It; ++It)
	{
		// TActorIterator<ATestActor> skips the ticking actor and the world settings, so only the
		// two test actors are counted.
		EXPECT_TRUE(It->IsA<ATestActor>());
		++NumTestActors;
	}
	EXPECT_EQ(NumTestActors, 2);
	EXPECT_EQ(ActorNames(World).Num(), 4) << "AActor walks the settings and all three";
}

TEST_F(WorldTest, AGameWorldMakesTheGameModeItsSettingsName)
{
	UWorld* World = MakeWorld(EWorldType::Game);
	// A game world has no game mode until SetGameMode is called.
	EXPECT_EQ(World->GetAuthGameMode(), nullptr);
	World->GetWorldSettings()->DefaultGameMode = ADerivedTestGameMode::StaticClass();
	ASSERT_TRUE(World->SetGameMode(FURL()));
	EXPECT_FALSE(World->SetGameMode(FURL())) << "a world has one authority game mode";

	AGameModeBase* GameMode = World->GetAuthGameMode();
	ASSERT_NE(GameMode, nullptr);
	EXPECT_EQ(World->GetAuthGameMode<ATestGameMode>(), GameMode);
	TArray<FString> ClassChain;
	// Walks from the game mode's class through each super class up to UObject, whose super class
	// is null and ends the loop.
	for (UClass* Class = GameMode->GetClass(); Class; Class = Class->GetSuperClass())
	{
		ClassChain.Add(Class->GetName());
	}
	EXPECT_EQ(ClassChain, (TArray<FString>{TEXT("DerivedTestGameMode"), TEXT("TestGameMode"), TEXT("GameModeBase"), TEXT("Info"), TEXT("Actor"), TEXT("Object")}));

	// A PIE world with default settings gets AGameModeBase itself.
	UWorld* Plain = MakeWorld(EWorldType::PIE);
	ASSERT_TRUE(Plain->SetGameMode(FURL()));
	EXPECT_EQ(Plain->GetAuthGameMode()->GetClass(), AGameModeBase::StaticClass()) << "without a setting, the engine's game mode";

	UWorld* Editor = MakeWorld(EWorldType::Editor);
	EXPECT_FALSE(Editor->SetGameMode(FURL()));
	EXPECT_EQ(Editor->GetAuthGameMode(), nullptr) << "editor worlds have no game mode";
}

TEST_F(WorldTest, ADestroyedWorldIsCollectedWithEverythingInIt)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	// Weak pointers show what collection removed without keeping any of it alive.
	const TWeakObjectPtr<UWorld> WeakWorld(World);
	const TWeakObjectPtr<ATestActor> WeakActor(Actor);
	const TWeakObjectPtr<UTestPrimitiveComponent> WeakPrimitive(Actor->Primitive.Get());
	const TWeakObjectPtr<ULevel> WeakLevel(World->PersistentLevel.Get());

	CollectGarbage();
	EXPECT_TRUE(WeakActor.IsValid()) << "a rooted world keeps its actors";

	World->DestroyWorld(false);
	// The first DestroyWorld already drops the scene. The second call must change nothing.
	EXPECT_EQ(World->Scene, nullptr);
	World->DestroyWorld(false);
	// Pending render work queued by DestroyWorld is finished before the garbage collection that
	// should remove everything.
	FlushRenderingCommands();
	CollectGarbage();
	EXPECT_FALSE(WeakWorld.IsValid());
	EXPECT_FALSE(WeakActor.IsValid());
	EXPECT_FALSE(WeakPrimitive.IsValid());
	EXPECT_FALSE(WeakLevel.IsValid());
}

TEST_F(WorldTest, AFreeComponentRegisteredWithAWorldLeavesItWhenTheWorldEnds)
{
	// With a real render thread, proxy events can be logged from that thread, so the log is read
	// only after FlushRenderingCommands.
	StartRenderingThread();
	UWorld* World = MakeWorld();
	UTestPrimitiveComponent* Free = NewObject<UTestPrimitiveComponent>();
	// Created with no actor as outer, so it has no owner.
	EXPECT_EQ(Free->GetOwner(), nullptr);
	// Registers straight with the world, which gives the component a proxy even though no actor
	// owns it.
	Free->RegisterComponentWithWorld(World);
	ASSERT_TRUE(Free->IsRegistered());
	ASSERT_NE(Free->SceneProxy, nullptr);
	World->DestroyWorld(false);
	EXPECT_FALSE(Free->IsRegistered());
	EXPECT_EQ(Free->SceneProxy, nullptr);
	FlushRenderingCommands();
	// The log is filtered by the component's primitive id, which identifies both its own events
	// and its proxy's.
	const TArray<FString> Names = FTestLifecycleLog::GetNames(Free->ComponentId.PrimIDValue);
	EXPECT_TRUE(Names.Contains(TEXT("OnUnregister")));
	EXPECT_TRUE(Names.Contains(TEXT("ProxyDeleted")));
}
