#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "RHIDefinitions.h"
#include "Templates/UniquePtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "World.generated.h"

class AActor;
class AGameModeBase;
class AWorldSettings;
class FSceneInterface;
class FTimerManager;
class UActorComponent;
class ULevel;
class UPackage;
class UWorldSubsystem;

/** What happens when a spawned actor would overlap something; kept for the engine's signature. */
enum class ESpawnActorCollisionHandlingMethod : uint8
{
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding,
};

/** What SpawnActor does when the requested name is taken. */
enum class ESpawnActorNameMode : uint8
{
	/** The name must be free; a taken name is a fatal error. */
	Required_Fatal,
	/** The name must be free; a taken name logs an error and the spawn returns null. */
	Required_ErrorAndReturnNull,
	/** The name must be free; a taken name quietly returns null. */
	Required_ReturnNull,
	/** The name is a wish: a taken name is made unique. */
	Requested,
};

/** How SpawnActor makes an actor. */
struct FActorSpawnParameters
{
	/** The actor's object name; None makes a unique one from the class. */
	FName Name;
	/** Who owns the spawned actor; kept for the engine's signature. */
	AActor* Owner = nullptr;
	/** The level to spawn into; null means the world's current level. */
	ULevel* OverrideLevel = nullptr;
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	ESpawnActorNameMode NameMode = ESpawnActorNameMode::Required_Fatal;
	/** Flags for the actor object (RF_Transient for actors that are never saved). */
	EObjectFlags ObjectFlags = RF_Transactional;
	/** The GUID to give the actor; an invalid GUID makes a new one. */
	FGuid OverrideActorGuid;
	/** Spawned but not yet constructed: the caller finishes with AActor registration itself. */
	bool bDeferConstruction = false;
	bool bNoFail = false;
	bool bTemporaryEditorActor = false;
	/** Runs on the new actor before its components register. */
	TFunction<void(AActor*)> CustomPreSpawnInitalization;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnActorSpawned, AActor*);

/**
 * A world: levels of actors, the scene they draw into, and the tick that drives them. Made with
 * CreateWorld, ended with DestroyWorld. A world ticks its components by tick group, then sends every
 * render state and transform marked dirty during the frame to the render thread, once each.
 * Everything here runs on the game thread.
 */
UCLASS()
class ENGINE_API UWorld : public UObject
{
	GENERATED_BODY()

public:
	UWorld();
	virtual ~UWorld() override;

	struct InitializationValues
	{
		// Set in a constructor: a default member initializer is not usable in the default arguments below.
		InitializationValues()
			: bCreateRenderScene(true)
		{
		}

		/** Make a scene to draw into. */
		bool bCreateRenderScene;
	};

	/**
	 * A new world of InWorldType with a persistent level holding its world settings, and a scene to
	 * draw into. The package is made when not given ("/Temp/Untitled_N"); the world is rooted unless
	 * told not to be.
	 */
	static UWorld* CreateWorld(const EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName = NAME_None,
		UPackage* InWorldPackage = nullptr, bool bAddToRoot = true, ERHIFeatureLevel::Type InFeatureLevel = ERHIFeatureLevel::Num,
		const InitializationValues* InIVS = nullptr, bool bInSkipInitWorld = false);

	/**
	 * Brings up a world made without initialisation or loaded from a map: the current level, the scene
	 * (as IVS asks) and the subsystems for the world's type. Set WorldType first. A second call does nothing.
	 */
	void InitWorld(const InitializationValues IVS = InitializationValues());

	/** Registers the components of every actor of the world's levels (the current level's only, if asked). */
	void UpdateWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly);

	/** The world saved in Package (a loaded map), or null. */
	static UWorld* FindWorldInPackage(UPackage* Package);

	/**
	 * Ends the world: every actor ends play and its components unregister (their proxies leave the
	 * scene), the scene is released on the render thread, the world and everything in it is marked
	 * as garbage and unrooted. A second call does nothing.
	 */
	void DestroyWorld(bool bInformEngineOfWorld, UWorld* NewWorld = nullptr);

	EWorldType::Type WorldType = EWorldType::None;

	/** The scene the world's primitives draw into; null when made without one or once destroyed. */
	FSceneInterface* Scene = nullptr;

	/** Saved with the map, as are the other levels of Levels. */
	UPROPERTY()
	TObjectPtr<ULevel> PersistentLevel;

	// Levels and actors

	const TArray<TObjectPtr<ULevel>>& GetLevels() const { return Levels; }
	/** Adds a level to the world (a streamed or sub-level); false when it is there already. */
	bool AddLevel(ULevel* InLevel);
	/** The level new actors go to. */
	ULevel* GetCurrentLevel() const { return CurrentLevel; }
	void SetCurrentLevel(ULevel* InLevel);
	AWorldSettings* GetWorldSettings() const;

	/**
	 * Makes an actor of Class in the current level (or the override level), places its root at the
	 * given location and rotation, registers its components and tells the spawn handlers. Null, with
	 * the reason logged, for a missing, non-actor or abstract class, a taken name (as NameMode says),
	 * or a world being torn down.
	 */
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* UserTransformPtr, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());

	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActor(T::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActor(Class, &Transform, SpawnParameters));
	}

	/**
	 * Removes the actor from its level: it ends play, its attached actors are detached, its components
	 * unregister and it is marked as garbage. False for an actor of another world.
	 */
	bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);
	/** DestroyActor as the editor does it. */
	bool EditorDestroyActor(AActor* Actor, bool bShouldModifyLevel);

	FDelegateHandle AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& InHandler);
	void RemoveOnActorSpawnedHandler(FDelegateHandle InHandle);

	/** The world's timers; World::Tick advances them before any component ticks. */
	FTimerManager& GetTimerManager() const { return *TimerManager; }

	// Subsystems

	/** The world's subsystem of class T (exactly that class or a subclass), or null when none was made. */
	template <typename T>
	T* GetSubsystem() const
	{
		return static_cast<T*>(GetSubsystemBase(T::StaticClass()));
	}
	UWorldSubsystem* GetSubsystemBase(UClass* SubsystemClass) const;

	// World kind

	bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview || WorldType == EWorldType::GameRPC; }
	bool IsEditorWorld() const { return WorldType == EWorldType::Editor || WorldType == EWorldType::EditorPreview || WorldType == EWorldType::PIE; }
	bool IsPlayInEditor() const { return WorldType == EWorldType::PIE; }
	bool IsPreviewWorld() const { return WorldType == EWorldType::EditorPreview || WorldType == EWorldType::GamePreview; }
	/** Game worlds hide what is hidden in game; editor worlds show it. */
	bool UsesGameHiddenFlags() const { return IsGameWorld(); }
	bool IsTearingDown() const { return bIsTearingDown; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

	/** The package's short name, without a play-in-editor prefix. */
	FString GetMapName() const;

	// Game mode

	/**
	 * Makes the authority game mode of a game world: the world settings' DefaultGameMode, else
	 * AGameModeBase. False for a world that is not a game world or has one already.
	 */
	bool SetGameMode(const FURL& InURL);
	AGameModeBase* GetAuthGameMode() const { return AuthorityGameMode; }
	template <typename T>
	T* GetAuthGameMode() const
	{
		return Cast<T>(GetAuthGameMode());
	}

	// Tick and render updates

	/**
	 * One frame: the clock advances by DeltaSeconds, the timers run (not in a time-only tick), then every enabled tick function runs, group by
	 * group and in registration order within a group (an editor tick runs only what ticks in the
	 * editor), then SendAllEndOfFrameUpdates.
	 */
	void Tick(ELevelTick TickType, float DeltaSeconds);

	/** Every component marked during the frame gets its deferred render update, in marking order. */
	void SendAllEndOfFrameUpdates();
	/** Queues Component for SendAllEndOfFrameUpdates (once). */
	void MarkActorComponentForNeededEndOfFrameUpdate(UActorComponent* Component, bool bForceGameThread);
	/** Takes Component off the queue (it is unregistering). */
	void ClearActorComponentEndOfFrameUpdate(UActorComponent* Component);

	/** Seconds the world has ticked through. */
	double GetTimeSeconds() const { return TimeSeconds; }
	/** The last tick's DeltaSeconds. */
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }

	//~ Begin UObject Interface
	virtual void BeginDestroy() override;
	/** A loaded map's levels learn their world again; new actors go to the persistent level. */
	virtual void PostLoad() override;
	//~ End UObject Interface

private:
	friend class UActorComponent;
	friend class AActor;

	/** Unregisters every actor's components and tick and releases the scene; the objects stay. */
	void CleanupWorld();
	void RegisterTickFunction(FTickFunction& TickFunction);
	void UnregisterTickFunction(FTickFunction& TickFunction);
	/** Runs one tick function if its target may tick under TickType. */
	void ExecuteTickFunction(FTickFunction* TickFunction, ELevelTick TickType, float DeltaSeconds);

	/**
	 * Makes one subsystem of every non-abstract world subsystem class whose default object accepts this
	 * world, and initialises each, in class registration order.
	 */
	void InitializeSubsystems();
	/** Deinitialises the subsystems, last made first, and lets them go. */
	void DeinitializeSubsystems();

	UPROPERTY()
	TArray<TObjectPtr<ULevel>> Levels;

	UPROPERTY(Transient)
	TArray<TObjectPtr<UWorldSubsystem>> Subsystems;

	UPROPERTY(Transient)
	TObjectPtr<ULevel> CurrentLevel;

	UPROPERTY(Transient)
	TObjectPtr<AGameModeBase> AuthorityGameMode;

	/** Registered tick functions in registration order; each unregisters itself before it goes. */
	TArray<FTickFunction*> TickFunctions;
	/** Components registered with the world, in registration order; each leaves when it unregisters. */
	TArray<UActorComponent*> RegisteredComponents;
	/** Components waiting for SendAllEndOfFrameUpdates, in marking order; each leaves before it goes. */
	TArray<UActorComponent*> ComponentsThatNeedEndOfFrameUpdate;

	FOnActorSpawned OnActorSpawned;
	/** Owned; made with the world. */
	TUniquePtr<FTimerManager> TimerManager;
	ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::SM5;
	double TimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.0f;
	bool bIsTearingDown = false;
	bool bIsWorldInitialized = false;
	bool bIsTicking = false;
};
