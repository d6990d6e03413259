/*
 * Creates, runs and tears down worlds: their levels, actors, subsystems, render scene, timers and
 * tick functions. CreateWorld makes a world whose one persistent level is also current, spawns its
 * world settings and calls InitWorld, which builds the render scene and subsystems once.
 * SpawnActor and DestroyActor add actors to and remove them from levels, recording undo state when
 * a transaction is open. Tick advances time, runs timers and then tick functions group by group,
 * and flushes end-of-frame component updates. DestroyWorld and CleanupWorld end play, unregister
 * components and tick functions and release the scene, after which spawning is refused.
 */
#include "Engine/World.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/ITransaction.h"
#include "ScenePrivate.h"
#include "Subsystems/WorldSubsystem.h"
#include "Tests/WorldTestControl.h"
#include "TimerManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"

DEFINE_LOG_CATEGORY_STATIC(LogWorld, Log, All)
DEFINE_LOG_CATEGORY_STATIC(LogSpawn, Log, All)

namespace
{
	/** Spawns the test control still refuses. Game thread. */
	int32 GPendingSpawnFailures = 0;

	UPackage* MakeWorldPackage()
	{
		// Tries /Temp/Untitled_1, then _2 and so on, and creates the first name no package has.
		for (int32 Number = 1;; ++Number)
		{
			const FString Name = FString::Printf(TEXT("/Temp/Untitled_%d"), Number);
			if (!FindPackage(nullptr, *Name))
			{
				return CreatePackage(*Name);
			}
		}
	}
}

void FWorldTestControl::FailNextSpawns(int32 Count)
{
	check(IsInGameThread());
	// Replaces any count still pending instead of adding to it; SpawnActor spends one per refused
	// spawn.
	GPendingSpawnFailures = Count;
}

int32 FWorldTestControl::GetPendingSpawnFailures()
{
	return GPendingSpawnFailures;
}

UWorld* UWorld::CreateWorld(const EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName, UPackage* InWorldPackage, bool bAddToRoot,
	ERHIFeatureLevel::Type InFeatureLevel, const InitializationValues* InIVS, bool bInSkipInitWorld)
{
	(void)bInformEngineOfWorld;
	(void)bInSkipInitWorld;
	check(IsInGameThread());
	EnsureEngineInitialized();

	UPackage* Package = InWorldPackage ? InWorldPackage : MakeWorldPackage();
	const FName Name = WorldName.IsNone() ? FName(TEXT("NewWorld")) : WorldName;
	UWorld* World = NewObject<UWorld>(Package, Name, RF_Transactional);
	World->WorldType = InWorldType;
	// ERHIFeatureLevel::Num is replaced by SM5.
	World->FeatureLevel = InFeatureLevel == ERHIFeatureLevel::Num ? ERHIFeatureLevel::SM5 : InFeatureLevel;
	if (bAddToRoot)
	{
		World->AddToRoot();
	}

	// The persistent level becomes the world's only level and its current one before anything is
	// spawned, because SpawnActor places actors in the current level and requires that level to
	// belong to this world.
	ULevel* Level = NewObject<ULevel>(World, FName(TEXT("PersistentLevel")), RF_Transactional);
	Level->OwningWorld = World;
	World->PersistentLevel = Level;
	World->Levels.Add(Level);
	World->CurrentLevel = Level;

	FActorSpawnParameters Parameters;
	Parameters.Name = FName(TEXT("WorldSettings"));
	// The world settings actor is spawned under a fixed name before InitWorld runs.
	World->SpawnActor<AWorldSettings>(Parameters);
	World->InitWorld(InIVS ? *InIVS : InitializationValues());
	return World;
}

void UWorld::InitWorld(const InitializationValues IVS)
{
	check(IsInGameThread());
	// A second call does nothing, so the render scene and subsystems are created at most once.
	if (bIsWorldInitialized)
	{
		return;
	}
	EnsureEngineInitialized();
	bIsWorldInitialized = true;
	if (!CurrentLevel)
	{
		CurrentLevel = PersistentLevel;
	}
	// The render scene is made only when asked for and not already present.
	if (IVS.bCreateRenderScene && !Scene)
	{
		Scene = new FScene(this, FeatureLevel);
	}
	InitializeSubsystems();
}

void UWorld::UpdateWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly)
{
	(void)bRerunConstructionScripts;
	check(IsInGameThread());
	for (ULevel* Level : Levels)
	{
		if (!Level || (bCurrentLevelOnly && Level != CurrentLevel.Get()))
		{
			continue;
		}
		// The actor list is copied, so registration that spawns or removes actors does not disturb
		// the loop.
		const TArray<TObjectPtr<AActor>> Actors = Level->Actors;
		// Places first, from each attachment tree's top down, so no component registers at a stale one.
		for (AActor* Actor : Actors)
		{
			USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
			if (Root && !Root->GetAttachParent())
			{
				Root->UpdateComponentToWorld();
			}
		}
		for (AActor* Actor : Actors)
		{
			// Actors being destroyed are skipped.
			if (Actor && !Actor->IsActorBeingDestroyed())
			{
				Actor->RegisterAllComponents();
			}
		}
	}
}

UWorld* UWorld::FindWorldInPackage(UPackage* Package)
{
	UWorld* Found = nullptr;
	ForEachObjectWithOuter(
		Package,
		[&Found](UObject* Object) {
			// The first world found wins, and only direct inners of the package are searched.
			if (!Found && Object->IsA(UWorld::StaticClass()))
			{
				Found = static_cast<UWorld*>(Object);
			}
		},
		false);
	return Found;
}

void UWorld::PostLoad()
{
	Super::PostLoad();
	for (ULevel* Level : Levels)
	{
		if (Level)
		{
			// Loaded levels get their owning world back; the persistent level is put first in
			// Levels if it is missing, then made current.
			Level->OwningWorld = this;
		}
	}
	if (PersistentLevel && !Levels.Contains(PersistentLevel))
	{
		Levels.Insert(PersistentLevel, 0);
	}
	CurrentLevel = PersistentLevel;
}

void UWorld::InitializeSubsystems()
{
	FSubsystemCollectionBase Collection;
	for (TObjectIterator<UClass> It; It; ++It)
	{
		UClass* Class = *It;
		// Every non-abstract world subsystem class is considered, and its default object decides
		// through ShouldCreateSubsystem whether this world gets one.
		if (!Class->IsChildOf(UWorldSubsystem::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
		{
			continue;
		}
		const USubsystem* Default = Class->GetDefaultObject<USubsystem>();
		if (!Default || !Default->ShouldCreateSubsystem(this))
		{
			continue;
		}
		// Subsystems are created as transient inners of the world and initialised in the order
		// found.
		UWorldSubsystem* Subsystem = NewObject<UWorldSubsystem>(this, Class, NAME_None, RF_Transient);
		Subsystems.Add(Subsystem);
		Subsystem->Initialize(Collection);
	}
}

void UWorld::DeinitializeSubsystems()
{
	while (!Subsystems.IsEmpty())
	{
		// Popping deinitialises in reverse creation order and leaves the list empty.
		UWorldSubsystem* Subsystem = Subsystems.Pop();
		if (Subsystem)
		{
			Subsystem->Deinitialize();
		}
	}
}

UWorldSubsystem* UWorld::GetSubsystemBase(UClass* SubsystemClass) const
{
	for (UWorldSubsystem* Subsystem : Subsystems)
	{
		// Returns the first subsystem of the class or of a child class.
		if (Subsystem && Subsystem->IsA(SubsystemClass))
		{
			return Subsystem;
		}
	}
	return nullptr;
}

namespace
{
	bool HoldsLiveObjects(const UPackage& Package)
	{
		TArray<UObject*> Objects;
		GetObjectsWithOuter(&Package, Objects, false);
		// Objects already marked as garbage do not count as live.
		return Objects.ContainsByPredicate([](const UObject* Object) { return !Object->IsGarbage(); });
	}
}

void UWorld::DestroyWorld(bool bInformEngineOfWorld, UWorld* NewWorld)
{
	(void)bInformEngineOfWorld;
	(void)NewWorld;
	check(IsInGameThread());
	// A world already marked as garbage was destroyed before, so a second call does nothing.
	if (IsGarbage())
	{
		return;
	}
	// Subsystems go first, while the world is still whole; then play ends and components
	// unregister; then every inner object, nested ones included, is marked as garbage.
	DeinitializeSubsystems();
	CleanupWorld();
	ForEachObjectWithOuter(
		this, [](UObject* Object) { Object->MarkAsGarbage(); }, true);
	RemoveFromRoot();
	MarkAsGarbage();
	// A map's package holds nothing once its world is gone: its unsaved changes went with it, so no save picks it up.
	if (UPackage* Package = Cast<UPackage>(GetOuter()); Package && !HoldsLiveObjects(*Package))
	{
		Package->SetDirtyFlag(false);
	}
}

void UWorld::CleanupWorld()
{
	// Set first, so SpawnActor refuses new actors while the world is taken down.
	bIsTearingDown = true;
	for (ULevel* Level : Levels)
	{
		if (!Level)
		{
			continue;
		}
		// The actor list is copied because EndPlay and unregistering may change it.
		const TArray<TObjectPtr<AActor>> Actors = Level->Actors;
		for (AActor* Actor : Actors)
		{
			if (Actor)
			{
				Actor->EndPlay(EEndPlayReason::RemovedFromWorld);
				UnregisterTickFunction(Actor->PrimaryActorTick);
				Actor->UnregisterAllComponents();
			}
		}
	}
	// Components without an actor in the world's levels leave too, last registered first.
	while (!RegisteredComponents.IsEmpty())
	{
		UActorComponent* Component = RegisteredComponents.Pop();
		Component->UnregisterComponent();
	}
	// Pending end-of-frame updates are dropped, and each component's flag is cleared so it can be
	// marked again.
	for (UActorComponent* Component : ComponentsThatNeedEndOfFrameUpdate)
	{
		Component->bMarkedForEndOfFrameUpdate = false;
	}
	ComponentsThatNeedEndOfFrameUpdate.Reset();
	for (FTickFunction* TickFunction : TickFunctions)
	{
		// Tick functions are marked unregistered, so a later RegisterTickFunction lists them anew.
		TickFunction->bRegistered = false;
	}
	TickFunctions.Reset();
	if (Scene)
	{
		// Release queues the scene's deletion on the rendering thread, and the world's pointer is
		// cleared at once.
		Scene->Release();
		Scene = nullptr;
	}
}

void UWorld::BeginDestroy()
{
	// Cleanup runs here unless it already ran and released the scene, so a world that never went
	// through DestroyWorld still ends play and gives up its scene.
	if (!bIsTearingDown || Scene)
	{
		CleanupWorld();
	}
	Super::BeginDestroy();
}

// Levels and actors

bool UWorld::AddLevel(ULevel* InLevel)
{
	// Null and already-present levels are refused with false.
	if (!InLevel || Levels.Contains(InLevel))
	{
		return false;
	}
	InLevel->OwningWorld = this;
	Levels.Add(InLevel);
	return true;
}

void UWorld::SetCurrentLevel(ULevel* InLevel)
{
	// Only a level already in Levels can be made current.
	checkf(InLevel && Levels.Contains(InLevel), TEXT("SetCurrentLevel: the level is not in world '%s'"), *GetName());
	CurrentLevel = InLevel;
}

AWorldSettings* UWorld::GetWorldSettings() const
{
	return PersistentLevel ? PersistentLevel->GetWorldSettings() : nullptr;
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	// A missing location or rotation keeps the identity's value.
	if (Location)
	{
		Transform.SetLocation(*Location);
	}
	if (Rotation)
	{
		Transform.SetRotation(FQuat(*Rotation));
	}
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* UserTransformPtr, const FActorSpawnParameters& SpawnParameters)
{
	check(IsInGameThread());
	// Checks run in this order, and each failure logs and returns null: no class, not an actor
	// class, abstract class, world tearing down, refusal by the test control, level not in this
	// world.
	if (!Class)
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed because no class was specified"));
		return nullptr;
	}
	if (!Class->IsChildOf(AActor::StaticClass()))
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed because %s is not an actor class"), *Class->GetName());
		return nullptr;
	}
	if (Class->HasAnyClassFlags(CLASS_Abstract))
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed because class %s is abstract"), *Class->GetName());
		return nullptr;
	}
	if (bIsTearingDown || IsGarbage())
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed because world '%s' is being torn down"), *GetName());
		return nullptr;
	}
	if (GPendingSpawnFailures > 0)
	{
		// Each refused spawn spends one of the pending failures.
		--GPendingSpawnFailures;
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor of %s failed: refused by the test control"), *Class->GetName());
		return nullptr;
	}
	// OverrideLevel wins over the current level, but either must be owned by this world.
	ULevel* Level = SpawnParameters.OverrideLevel ? SpawnParameters.OverrideLevel : CurrentLevel.Get();
	if (!Level || Level->OwningWorld.Get() != this)
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed because the level is not part of world '%s'"), *GetName());
		return nullptr;
	}

	FName Name = SpawnParameters.Name;
	if (Name.IsNone())
	{
		// With no name given, a unique one is made from the class.
		Name = MakeUniqueObjectName(Level, Class);
	}
	else if (StaticFindObjectFast(nullptr, Level, Name))
	{
		// A name already taken in the level is handled by NameMode. The three Required modes fail,
		// by asserting, by logging an error, or silently. Requested makes a unique name based on
		// the one given.
		switch (SpawnParameters.NameMode)
		{
		case ESpawnActorNameMode::Required_Fatal:
			checkf(false, TEXT("SpawnActor: an object named '%s' already exists in level '%s'"), *Name.ToString(), *Level->GetPathName());
			return nullptr;
		case ESpawnActorNameMode::Required_ErrorAndReturnNull:
			UE_LOG(LogSpawn, Error, TEXT("SpawnActor failed because an object named '%s' already exists in level '%s'"), *Name.ToString(), *Level->GetPathName());
			return nullptr;
		case ESpawnActorNameMode::Required_ReturnNull: return nullptr;
		case ESpawnActorNameMode::Requested: Name = MakeUniqueObjectName(Level, Class, Name); break;
		}
	}

	if (GUndo)
	{
		// The level's actor list as it was, so undoing the step takes the actor out again.
		Level->Modify();
	}
	AActor* Actor = NewObject<AActor>(Level, Class, Name, SpawnParameters.ObjectFlags);
	Level->Actors.Add(Actor);
	// An invalid override GUID means a fresh one is made.
	Actor->ActorGuid = SpawnParameters.OverrideActorGuid.IsValid() ? SpawnParameters.OverrideActorGuid : FGuid::NewGuid();
	if (SpawnParameters.CustomPreSpawnInitalization)
	{
		// Runs on the new actor before PostActorCreated.
		SpawnParameters.CustomPreSpawnInitalization(Actor);
	}
	Actor->PostActorCreated();

	const FTransform SpawnTransform = UserTransformPtr ? *UserTransformPtr : FTransform::Identity;
	if (USceneComponent* Root = Actor->GetRootComponent())
	{
		// The root is placed before FinishSpawning, which receives the same transform; without a
		// user transform the identity is used.
		Root->SetWorldTransform(SpawnTransform);
	}
	// With deferred construction the caller must finish the spawn; the spawned broadcast still
	// fires now.
	if (!SpawnParameters.bDeferConstruction)
	{
		Actor->FinishSpawning(SpawnTransform);
	}
	OnActorSpawned.Broadcast(Actor);
	return Actor;
}

bool UWorld::DestroyActor(AActor* Actor, bool bNetForce, bool bShouldModifyLevel)
{
	(void)bNetForce;
	check(IsInGameThread());
	if (!Actor)
	{
		return false;
	}
	// Actors of other worlds are refused with false, as is null.
	if (Actor->GetWorld() != this)
	{
		UE_LOG(LogWorld, Warning, TEXT("DestroyActor: '%s' is not in world '%s'"), *Actor->GetName(), *GetName());
		return false;
	}
	// An actor already being destroyed counts as success, so a DestroyActor reached from its own
	// EndPlay returns true.
	if (Actor->IsActorBeingDestroyed())
	{
		return true;
	}
	// The world settings actor cannot be removed.
	if (Actor == GetWorldSettings())
	{
		UE_LOG(LogWorld, Warning, TEXT("DestroyActor: the world settings of '%s' cannot be destroyed"), *GetName());
		return false;
	}

	if (GUndo)
	{
		// Everything undo needs to bring the actor back as it was, recorded before anything changes.
		Actor->Modify();
		TArray<UActorComponent*> OwnComponents;
		Actor->GetComponents(OwnComponents);
		for (UActorComponent* Component : OwnComponents)
		{
			Component->Modify();
		}
		// The level is recorded only when the caller asks for it.
		if (ULevel* Level = Actor->GetLevel(); Level && bShouldModifyLevel)
		{
			Level->Modify();
		}
	}
	// Flagged before EndPlay, so re-entrant calls stop at the check above.
	Actor->bActorIsBeingDestroyed = true;
	Actor->EndPlay(EEndPlayReason::Destroyed);
	TArray<AActor*> AttachedActors;
	Actor->GetAttachedActors(AttachedActors);
	for (AActor* Attached : AttachedActors)
	{
		// Attached actors keep their place in the world when their parent goes.
		Attached->DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
	}
	Actor->DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
	UnregisterTickFunction(Actor->PrimaryActorTick);
	Actor->UnregisterAllComponents();
	if (ULevel* Level = Actor->GetLevel())
	{
		// The actor leaves its level's list before it and its components are marked as garbage.
		Level->Actors.Remove(Actor);
	}
	// A destroyed game mode no longer counts as the authority.
	if (AuthorityGameMode.Get() == Actor)
	{
		AuthorityGameMode = nullptr;
	}
	TArray<UActorComponent*> Components;
	// Components are gathered again after unregistering, and all of them are marked as garbage.
	Actor->GetComponents(Components);
	for (UActorComponent* Component : Components)
	{
		Component->MarkAsGarbage();
	}
	Actor->MarkAsGarbage();
	return true;
}

bool UWorld::EditorDestroyActor(AActor* Actor, bool bShouldModifyLevel)
{
	// Never forced; the level is modified only if asked.
	return DestroyActor(Actor, false, bShouldModifyLevel);
}

FDelegateHandle UWorld::AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& InHandler)
{
	return OnActorSpawned.Add(InHandler);
}

void UWorld::RemoveOnActorSpawnedHandler(FDelegateHandle InHandle)
{
	OnActorSpawned.Remove(InHandle);
}

FString UWorld::GetMapName() const
{
	// Takes the last path segment of the outermost object's name, or the world's own name when
	// there is no outermost object.
	FString Name = GetOutermost() ? GetOutermost()->GetName() : GetName();
	int32 Slash = INDEX_NONE;
	if (Name.FindLastChar(TEXT('/'), Slash))
	{
		Name = Name.RightChop(Slash + 1);
	}
	// A play-in-editor copy is named "UEDPIE_<instance>_<map>".
	if (Name.StartsWith(TEXT("UEDPIE_")))
	{
		// The search starts after "UEDPIE_": for "UEDPIE_0_Level1" the next underscore is at 8,
		// leaving "Level1". A name with no second underscore stays whole.
		const int32 Underscore = Name.Find(TEXT("_"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 7);
		if (Underscore != INDEX_NONE)
		{
			Name = Name.RightChop(Underscore + 1);
		}
	}
	return Name;
}

// Game mode

bool UWorld::SetGameMode(const FURL& InURL)
{
	(void)InURL;
	check(IsInGameThread());
	// Only a game world without a game mode gets one. The world settings' class is used, falling
	// back to AGameModeBase.
	if (!IsGameWorld() || AuthorityGameMode)
	{
		return false;
	}
	const AWorldSettings* Settings = GetWorldSettings();
	UClass* GameModeClass = Settings && Settings->DefaultGameMode ? Settings->DefaultGameMode : AGameModeBase::StaticClass();
	if (!GameModeClass->IsChildOf(AGameModeBase::StaticClass()))
	{
		UE_LOG(LogWorld, Warning, TEXT("SetGameMode: %s is not a game mode class"), *GameModeClass->GetName());
		return false;
	}
	// Spawned at the identity transform with default parameters; a refused spawn leaves no game
	// mode and returns false.
	AuthorityGameMode = Cast<AGameModeBase>(SpawnActor(GameModeClass, static_cast<const FTransform*>(nullptr)));
	return AuthorityGameMode != nullptr;
}

// Tick and render updates

void UWorld::RegisterTickFunction(FTickFunction& TickFunction)
{
	// bRegistered keeps a function from being listed twice.
	if (!TickFunction.bRegistered)
	{
		TickFunction.bRegistered = true;
		TickFunctions.Add(&TickFunction);
	}
}

void UWorld::UnregisterTickFunction(FTickFunction& TickFunction)
{
	if (TickFunction.bRegistered)
	{
		TickFunction.bRegistered = false;
		TickFunctions.Remove(&TickFunction);
	}
}

void UWorld::ExecuteTickFunction(FTickFunction* TickFunction, ELevelTick TickType, float DeltaSeconds)
{
	// While paused, only functions set to tick even when paused run.
	if (TickType == LEVELTICK_PauseTick && !TickFunction->bTickEvenWhenPaused)
	{
		return;
	}
	TickFunction->ExecuteTick(DeltaSeconds, TickType);
}

void FActorComponentTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType)
{
	UActorComponent* Component = Target;
	// Components that are unregistered, garbage or being destroyed skip their tick; in
	// viewports-only ticks only components with bTickInEditor run.
	if (!Component || !Component->IsRegistered() || Component->IsGarbage() || Component->IsBeingDestroyed())
	{
		return;
	}
	if (TickType == LEVELTICK_ViewportsOnly && !Component->bTickInEditor)
	{
		return;
	}
	Component->TickComponent(DeltaTime, TickType, this);
}

void FActorTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType)
{
	AActor* Actor = Target;
	// Actors being destroyed or marked as garbage do not tick.
	if (Actor && !Actor->IsGarbage() && !Actor->IsActorBeingDestroyed())
	{
		Actor->TickActor(DeltaTime, TickType, *this);
	}
}

UWorld::UWorld()
	: TimerManager(MakeUnique<FTimerManager>())
{
}

UWorld::~UWorld() = default;

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds)
{
	check(IsInGameThread());
	checkf(!bIsTicking, TEXT("World '%s' ticked from inside its own tick"), *GetName());
	TGuardValue<bool> TickingGuard(bIsTicking, true);
	// Time advances even for time-only ticks, which skip timers and tick functions but still send
	// end-of-frame updates.
	TimeSeconds += DeltaSeconds;
	DeltaTimeSeconds = DeltaSeconds;
	if (TickType != LEVELTICK_TimeOnly)
	{
		TimerManager->Tick(DeltaSeconds);
		// Groups run in enum order, from TG_PrePhysics up to but not including TG_MAX; within a
		// group, functions run in registration order.
		for (int32 Group = TG_PrePhysics; Group < TG_MAX; ++Group)
		{
			// Functions registered or unregistered while a group runs take effect from the next group.
			TArray<FTickFunction*> GroupFunctions;
			for (FTickFunction* TickFunction : TickFunctions)
			{
				if (TickFunction->TickGroup == Group)
				{
					GroupFunctions.Add(TickFunction);
				}
			}
			for (FTickFunction* TickFunction : GroupFunctions)
			{
				// Each function is checked again when its turn comes, so it must still be
				// registered and enabled.
				if (TickFunction->bRegistered && TickFunction->IsTickFunctionEnabled())
				{
					ExecuteTickFunction(TickFunction, TickType, DeltaSeconds);
				}
			}
		}
	}
	SendAllEndOfFrameUpdates();
}

void UWorld::SendAllEndOfFrameUpdates()
{
	check(IsInGameThread());
	// Components marked while these run (by another component's update) wait for the next call.
	TArray<UActorComponent*> Components = MoveTemp(ComponentsThatNeedEndOfFrameUpdate);
	ComponentsThatNeedEndOfFrameUpdate.Reset();
	for (UActorComponent* Component : Components)
	{
		// Flags are cleared before any update runs, so a component can mark itself again during
		// its own update and be sent on the next call.
		Component->bMarkedForEndOfFrameUpdate = false;
	}
	for (UActorComponent* Component : Components)
	{
		Component->DoDeferredRenderUpdates_Concurrent();
	}
}

void UWorld::MarkActorComponentForNeededEndOfFrameUpdate(UActorComponent* Component, bool bForceGameThread)
{
	(void)bForceGameThread;
	check(IsInGameThread() && Component);
	// The flag keeps a component from being listed twice.
	if (!Component->bMarkedForEndOfFrameUpdate)
	{
		Component->bMarkedForEndOfFrameUpdate = true;
		ComponentsThatNeedEndOfFrameUpdate.Add(Component);
	}
}

void UWorld::ClearActorComponentEndOfFrameUpdate(UActorComponent* Component)
{
	check(IsInGameThread());
	// A null component, or one never marked, is left alone.
	if (Component && Component->bMarkedForEndOfFrameUpdate)
	{
		Component->bMarkedForEndOfFrameUpdate = false;
		ComponentsThatNeedEndOfFrameUpdate.Remove(Component);
	}
}
