#pragma once

#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Templates/Casts.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

#include "Actor.generated.h"

class UActorComponent;
class ULevel;
class UWorld;
struct FHitResult;

/**
 * Something placed in a level: it owns components, in the order they were made, and is placed by its
 * root component. Spawned with UWorld::SpawnActor, which registers its components; destroyed with
 * UWorld::DestroyActor, which unregisters them. Game thread only.
 */
UCLASS(BlueprintType)
class ENGINE_API AActor : public UObject
{
	GENERATED_BODY()

public:
	AActor();

	/** The actor's own tick; only registered when bCanEverTick is set before the actor is spawned. */
	FActorTickFunction PrimaryActorTick;

	/** Tags for finding actors. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = Actor)
	TArray<FName> Tags;

	/** Layers the actor belongs to in the editor. */
	UPROPERTY()
	TArray<FName> Layers;

#if WITH_EDITORONLY_DATA
	/** The editor's lock on moving the actor in viewports. */
	UPROPERTY()
	bool bLockLocation = false;

	/** Hidden in the editor's viewports. */
	UPROPERTY()
	bool bHiddenEd = false;

	/** Hidden because one of its layers is hidden. */
	UPROPERTY()
	bool bHiddenEdLayer = false;

	/** Exists only in the editor: left out of cooked games. */
	UPROPERTY()
	bool bIsEditorOnlyActor = false;
#endif

	// Components

	USceneComponent* GetRootComponent() const { return RootComponent; }
	/** Makes NewRootComponent the root; refused (false) when it belongs to another actor. */
	bool SetRootComponent(USceneComponent* NewRootComponent);

	/** Every component the actor owns, in the order they were made; OutComponents is replaced. */
	void GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors = false) const;
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				OutComponents.Add(Typed);
			}
		}
		(void)bIncludeFromChildActors;
	}
	/** The first owned component of ComponentClass, in creation order, or null. */
	UActorComponent* FindComponentByClass(const UClass* ComponentClass) const;
	template <typename T>
	T* FindComponentByClass() const
	{
		return static_cast<T*>(FindComponentByClass(T::StaticClass()));
	}
	/** Components are added by their construction; DestroyComponent removes them. */
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);

	/** Components added to this one actor rather than by its class. */
	void AddInstanceComponent(UActorComponent* Component);
	void RemoveInstanceComponent(UActorComponent* Component);
	void ClearInstanceComponents(bool bDestroyComponents);
	const TArray<TObjectPtr<UActorComponent>>& GetInstanceComponents() const { return InstanceComponents; }

	/** Registers every auto-registering component: the root first, each attach parent before its children. */
	void RegisterAllComponents();
	void UnregisterAllComponents(bool bForReregister = false);
	void ReregisterAllComponents();

	// Place in the world

	UWorld* GetWorld() const;
	ULevel* GetLevel() const;

	FTransform GetActorTransform() const;
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	/** Moves the root component; false without one. */
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(FRotator NewRotation, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(FVector NewScale3D);
	void SetActorRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	// Attachment

	/** Attaches the root component to ParentActor's root component. */
	bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	/** Attaches the root component to Parent. */
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromActor(const FDetachmentTransformRules& DetachmentRules);
	/** The owner of the component the root is attached to, or null. */
	AActor* GetAttachParentActor() const;
	FName GetAttachParentSocketName() const;
	/** Actors whose root is attached to one of this actor's components (and theirs, when recursive). */
	void GetAttachedActors(TArray<AActor*>& OutActors, bool bResetArray = true, bool bRecursivelyIncludeAttachedActors = false) const;

	// Visibility

	/** Hides the actor in game worlds: its components are not drawn there. */
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }

	// Editor state

#if WITH_EDITOR
	/** The name shown in the editor; without one, the object name, which bCreateIfNone makes the label. */
	FString GetActorLabel(bool bCreateIfNone = true) const;
	void SetActorLabel(const FString& NewActorLabel, bool bMarkDirty = true);
	FName GetFolderPath() const { return FolderPath; }
	void SetFolderPath(const FName& NewFolderPath) { FolderPath = NewFolderPath; }
	bool IsLockLocation() const { return bLockLocation; }
	void SetLockLocation(bool bInLockLocation) { bLockLocation = bInLockLocation; }
#endif
	/** The label in the editor, the object name in a game: what messages call the actor. */
	FString GetActorNameOrLabel() const;
	/** A GUID given at spawn (or by the spawner), stable across saves. */
	const FGuid& GetActorGuid() const { return ActorGuid; }
	/** Whether the actor is saved in its own package rather than its level's. */
	bool IsPackageExternal() const { return bIsPackageExternal; }
	void SetPackageExternal(bool bExternal) { bIsPackageExternal = bExternal; }

	// Lifetime and tick

	/** Destroys the actor through its world; false when it could not be. */
	bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
	/** One tick of the actor, DeltaSeconds after the last. */
	virtual void Tick(float DeltaSeconds);
	/** Runs Tick when the tick type allows it. */
	virtual void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
	/** Whether an editor world's viewport-only tick ticks the actor. */
	virtual bool ShouldTickIfViewportsOnly() const { return false; }
	void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }

	/**
	 * Ends a spawn: registers the actor's tick and components, then OnConstruction. SpawnActor calls it
	 * unless the spawn was deferred. Game thread.
	 */
	void FinishSpawning(const FTransform& Transform);

	/** Called once the actor is in its level, before its components register. */
	virtual void PostActorCreated() {}
	/** Called after spawning, with the spawn transform, once the components are registered. */
	virtual void OnConstruction(const FTransform& Transform) { (void)Transform; }
	/** Called after the components are registered by RegisterAllComponents. */
	virtual void PostRegisterAllComponents() {}
	/** Called when the actor is destroyed or its world goes. */
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason) { (void)EndPlayReason; }

	/** Makes a component in a constructor: outer this actor, named SubobjectName; the actor owns it. */
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName)
	{
		// Subobjects of a class default object are templates for the instances' own.
		const EObjectFlags TemplateFlags = HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject) ? RF_ArchetypeObject : RF_NoFlags;
		return NewObject<T>(this, SubobjectName, static_cast<EObjectFlags>((GetFlags() & RF_Transient) | TemplateFlags | RF_Transactional));
	}

	//~ Begin UObject Interface
	virtual void BeginDestroy() override;
	/** A loaded actor owns again the components saved inside it. */
	virtual void PostLoad() override;
#if WITH_EDITOR
	/** An edit of the actor takes its components out of the scene until PostEditChangeProperty. */
	virtual void PreEditChange(FProperty* PropertyAboutToChange) override;
	/** Re-runs construction: the components register again with the edited values. */
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
	/** An actor undo destroyed leaves the world's scene and tick; one it brought back joins them again. */
	virtual void PostEditUndo() override;
#endif
	//~ End UObject Interface

protected:
	UPROPERTY()
	TObjectPtr<USceneComponent> RootComponent;

private:
	friend class UWorld;

	/** Every component this actor owns, in creation order. */
	UPROPERTY(Transient)
	TArray<TObjectPtr<UActorComponent>> OwnedComponents;

	UPROPERTY()
	TArray<TObjectPtr<UActorComponent>> InstanceComponents;

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	FString ActorLabel;

	UPROPERTY()
	FName FolderPath;
#endif

	UPROPERTY()
	FGuid ActorGuid;

	UPROPERTY()
	bool bHidden = false;

	bool bIsPackageExternal = false;
	bool bActorIsBeingDestroyed = false;
};
