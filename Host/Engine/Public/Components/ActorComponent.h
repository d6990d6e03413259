#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Templates/Casts.h"
#include "UObject/Object.h"

#include "ActorComponent.generated.h"

class AActor;
class FRegisterComponentContext;
class FSceneInterface;
class UWorld;

/**
 * A piece of behaviour an actor owns. Registering it with a world runs OnRegister, creates its render
 * state (for components that have one) and registers its tick; unregistering undoes each in reverse.
 * Render-state changes are batched: marking the render state or transform dirty queues the component
 * with its world, which recreates the state or sends the transform once at the end of the frame.
 * Everything here runs on the game thread.
 */
UCLASS(Abstract, DefaultToInstanced, BlueprintType)
class ENGINE_API UActorComponent : public UObject
{
	GENERATED_BODY()

public:
	UActorComponent();

	/** The component's tick; only registered when bCanEverTick is set before registration. */
	FActorComponentTickFunction PrimaryComponentTick;

	/** Free-form tags for finding components. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = Tags)
	TArray<FName> ComponentTags;

	EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;

	/** Registered with its owner's other components by AActor::RegisterAllComponents. */
	bool bAutoRegister = true;

	/** Ticks in editor worlds, whose ticks update only what the viewports need. */
	bool bTickInEditor = false;

	/** The actor that owns the component: its nearest actor outer, null for a free component. */
	AActor* GetOwner() const;
	template <typename T>
	T* GetOwner() const
	{
		return Cast<T>(GetOwner());
	}

	/** The world it is registered with, else its owner's world. */
	UWorld* GetWorld() const;
	/** The scene of the world it is registered with, null when not registered. */
	FSceneInterface* GetScene() const;

	bool IsRegistered() const { return bRegistered; }
	bool IsRenderStateCreated() const { return bRenderStateCreated; }
	bool IsRenderStateDirty() const { return bRenderStateDirty; }
	bool IsRenderTransformDirty() const { return bRenderTransformDirty; }
	bool ComponentHasTag(FName Tag) const { return Tag != NAME_None && ComponentTags.Contains(Tag); }
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

	/** Registers with the owner's world; an owner without a world leaves it unregistered (logged). */
	void RegisterComponent();
	/**
	 * OnRegister, then the render state when the world has a scene and the component wants one, then
	 * the tick. A second registration is refused with a warning.
	 */
	void RegisterComponentWithWorld(UWorld* InWorld);
	/** The render state goes, OnUnregister runs, the tick is removed. */
	void UnregisterComponent();
	/** Unregisters and registers again with the same world, which recreates its render state at once. */
	void ReregisterComponent();

	/** Unregisters, leaves the owner and is marked as garbage. */
	virtual void DestroyComponent(bool bPromoteChildren = false);
	/** Called once a component made outside the owner's constructor has been added to it. */
	virtual void OnComponentCreated();
	/** Called by DestroyComponent before the component goes. */
	virtual void OnComponentDestroyed(bool bDestroyingHierarchy);

	/** The render state is recreated at the end of the frame, once however often this is called. */
	void MarkRenderStateDirty();
	/** The transform is sent to the render state at the end of the frame, unless it is recreated anyway. */
	void MarkRenderTransformDirty();
	/** The dynamic data is sent to the render state at the end of the frame. */
	void MarkRenderDynamicDataDirty();
	/** Destroys and recreates the render state now, when it exists. */
	void RecreateRenderState_Concurrent();
	/** What the dirty flags ask for: a recreate, else a transform and dynamic data update. */
	void DoDeferredRenderUpdates_Concurrent();

	/** One tick of the component, DeltaTime seconds after the last. */
	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);
	void SetComponentTickEnabled(bool bEnabled);
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
	void SetTickGroup(ETickingGroup NewTickGroup) { PrimaryComponentTick.TickGroup = NewTickGroup; }

	/** Whether registering creates render state; scene primitives do. */
	virtual bool ShouldCreateRenderState() const { return false; }

	/** Runs OnRegister and creates the render state; RegisterComponentWithWorld calls it. */
	void ExecuteRegisterEvents(FRegisterComponentContext* Context = nullptr);
	/** Destroys the render state and runs OnUnregister. */
	void ExecuteUnregisterEvents();

	//~ Begin UObject Interface
	virtual void PostInitProperties() override;
	virtual void BeginDestroy() override;
#if WITH_EDITOR
	/** A component undo destroyed leaves its world and owner; one it brought back rejoins them. */
	virtual void PostEditUndo() override;
#endif
	//~ End UObject Interface

protected:
	/** Called when the component joins a world; overrides call the base first. */
	virtual void OnRegister();
	/** Called when the component leaves its world; overrides call the base last. */
	virtual void OnUnregister();

	virtual void CreateRenderState_Concurrent(FRegisterComponentContext* Context);
	virtual void SendRenderTransform_Concurrent();
	virtual void SendRenderDynamicData_Concurrent();
	virtual void DestroyRenderState_Concurrent();

	/** Queues the component with its world for the end-of-frame update. */
	void MarkForNeededEndOfFrameUpdate();
	void MarkForNeededEndOfFrameRecreate();

private:
	friend class UWorld;

	/** The world while registered. */
	UWorld* WorldPrivate = nullptr;
	bool bRegistered = false;
	bool bRenderStateCreated = false;
	bool bRenderStateDirty = false;
	bool bRenderTransformDirty = false;
	bool bRenderDynamicDataDirty = false;
	/** Queued with WorldPrivate for the end-of-frame update. */
	bool bMarkedForEndOfFrameUpdate = false;
	bool bIsBeingDestroyed = false;
};
