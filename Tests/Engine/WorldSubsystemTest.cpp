/*
 * Tests world subsystems: which world types get UTestWorldSubsystem and the level instance
 * subsystem, and that a subsystem deinitializes exactly once when its world is destroyed. It also
 * tests how a level instance in an editor world loads, owns and edits its level. Lifecycle entries
 * are read back from FTestLifecycleLog under id 0.
 */
#include "EngineTestFixture.h"
#include "LevelInstance/LevelInstanceActor.h"
#include "LevelInstance/LevelInstanceSubsystem.h"
#include "TestWorldSubsystem.h"

class WorldSubsystem : public FEngineWorldTest
{
};

TEST_F(WorldSubsystem, EachWorldGetsTheSubsystemsWhoseClassAcceptsIt)
{
	UWorld* Game = MakeWorld(EWorldType::Game);
	UWorld* Editor = MakeWorld(EWorldType::Editor);
	UTestWorldSubsystem* GameSubsystem = Game->GetSubsystem<UTestWorldSubsystem>();
	ASSERT_NE(GameSubsystem, nullptr);
	EXPECT_EQ(GameSubsystem->GetWorld(), Game);
	EXPECT_EQ(Editor->GetSubsystem<UTestWorldSubsystem>(), nullptr);
	EXPECT_EQ(Game->GetSubsystem<ULevelInstanceSubsystem>(), nullptr);
	EXPECT_NE(Editor->GetSubsystem<ULevelInstanceSubsystem>(), nullptr);
	// Only the game world's initialize is logged. The editor world was refused by
	// ShouldCreateSubsystem, so it added no entry.
	EXPECT_EQ(FTestLifecycleLog::GetNames(0), TArray<FString>{TEXT("Initialize ") + Game->GetName()});
}

TEST_F(WorldSubsystem, SubsystemsAreDeinitialisedBeforeTheirWorldGoes)
{
	UWorld* Game = MakeWorld(EWorldType::Game);
	const FString Name = Game->GetName();
	Game->DestroyWorld(false);
	EXPECT_EQ(FTestLifecycleLog::GetNames(0), (TArray<FString>{TEXT("Initialize ") + Name, TEXT("Deinitialize ") + Name}));
	// A second DestroyWorld adds no entries, so the subsystem deinitializes only once.
	Game->DestroyWorld(false);
	EXPECT_EQ(FTestLifecycleLog::GetNames(0).Num(), 2);
}

TEST_F(WorldSubsystem, LevelInstancesOwnTheLevelTheyLoadAndAreEditedOnlyWhenOpened)
{
	UWorld* Editor = MakeWorld(EWorldType::Editor);
	ALevelInstance* Instance = Cast<ALevelInstance>(Editor->SpawnActor(ALevelInstance::StaticClass()));
	ASSERT_NE(Instance, nullptr);
	const ULevelInstanceSubsystem* LevelInstances = Editor->GetSubsystem<ULevelInstanceSubsystem>();
	ASSERT_NE(LevelInstances, nullptr);
	// EnterEdit fails before the level is loaded. It succeeds once LoadLevelInstance has given the
	// instance its level.
	EXPECT_FALSE(Instance->EnterEdit());
	Instance->LoadLevelInstance();
	ULevel* Level = Instance->GetLoadedLevel();
	ASSERT_NE(Level, nullptr);
	EXPECT_TRUE(Editor->GetLevels().Contains(Level));
	EXPECT_EQ(LevelInstances->GetOwningLevelInstance(Level), Instance);
	// The persistent level belongs to no level instance.
	EXPECT_EQ(LevelInstances->GetOwningLevelInstance(Editor->PersistentLevel), nullptr);
	EXPECT_FALSE(Instance->IsEditing());
	EXPECT_TRUE(Instance->EnterEdit());
	EXPECT_TRUE(Instance->IsEditing());
	Instance->ExitEdit();
	EXPECT_FALSE(Instance->IsEditing());
}
