/*
 * Manages a component's life in a world: registering and unregistering it, creating and destroying
 * its render state, queuing render updates for the end of the frame, and destroying it with undo
 * support. Registration runs OnRegister, then creates render state when the world has a scene,
 * then registers the tick; unregistration undoes these steps in reverse. The Mark functions set a
 * dirty flag and queue the component with its world, and DoDeferredRenderUpdates_Concurrent later
 * consumes those flags. The checkf after each virtual step requires overrides to call the base
 * class, because the flags the base sets drive every later decision.
 */
#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/ITransaction.h"
#include "SceneInterface.h"

DEFINE_LOG_CATEGORY_STATIC(LogActorComponent, Log, All)

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.Target = this;
	PrimaryComponentTick.bCanEverTick = false;
}

AActor* UActorComponent::GetOwner() const
{
	return GetTypedOuter<AActor>();
}

UWorld* UActorComponent::GetWorld() const
{
	// WorldPrivate is set only while registered; otherwise the world comes from the owning actor.
	if (WorldPrivate)
	{
		return WorldPrivate;
	}
	const AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : nullptr;
}

FSceneInterface* UActorComponent::GetScene() const
{
	return WorldPrivate ? WorldPrivate->Scene : nullptr;
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (AActor* Owner = GetOwner())
	{
		Owner->AddOwnedComponent(this);
	}
}

void UActorComponent::RegisterComponent()
{
	AActor* Owner = GetOwner();
	UWorld* World = Owner ? Owner->GetWorld() : nullptr;
	if (!World)
	{
		UE_LOG(LogActorComponent, Warning, TEXT("RegisterComponent: '%s' has no owner in a world and stays unregistered"), *GetPathName());
		return;
	}
	RegisterComponentWithWorld(World);
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld)
{
	check(IsInGameThread());
	if (IsRegistered())
	{
		UE_LOG(LogActorComponent, Warning, TEXT("RegisterComponentWithWorld: '%s' is already registered"), *GetPathName());
		return;
	}
	// A component that is being destroyed or is marked garbage is refused silently, which keeps
	// DestroyComponent's unregister from being undone.
	if (!InWorld || IsGarbage() || bIsBeingDestroyed)
	{
		return;
	}
	AActor* Owner = GetOwner();
	if (Owner && Owner->GetWorld() != InWorld)
	{
		UE_LOG(LogActorComponent, Warning, TEXT("RegisterComponentWithWorld: '%s' belongs to an actor of another world"), *GetPathName());
		return;
	}

	WorldPrivate = InWorld;
	InWorld->RegisteredComponents.Add(this);
	ExecuteRegisterEvents();
	if (PrimaryComponentTick.bCanEverTick)
	{
		PrimaryComponentTick.Target = this;
		// Keeps a tick that was already enabled, as on re-registration, instead of resetting it to
		// bStartWithTickEnabled.
		PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled || PrimaryComponentTick.IsTickFunctionEnabled());
		InWorld->RegisterTickFunction(PrimaryComponentTick);
	}
}

void UActorComponent::ExecuteRegisterEvents(FRegisterComponentContext* Context)
{
	if (!bRegistered)
	{
		OnRegister();
		checkf(bRegistered, TEXT("%s::OnRegister did not call the base class"), *GetClass()->GetName());
	}
	// Render state comes after OnRegister because it needs registration first; in a world without
	// a scene the component is registered but has no render state.
	if (!bRenderStateCreated && WorldPrivate && WorldPrivate->Scene && ShouldCreateRenderState())
	{
		CreateRenderState_Concurrent(Context);
		checkf(bRenderStateCreated, TEXT("%s::CreateRenderState_Concurrent did not call the base class"), *GetClass()->GetName());
	}
}

void UActorComponent::ExecuteUnregisterEvents()
{
	// Render state is torn down before OnUnregister, the reverse of the registration order.
	if (bRenderStateCreated)
	{
		DestroyRenderState_Concurrent();
		checkf(!bRenderStateCreated, TEXT("%s::DestroyRenderState_Concurrent did not call the base class"), *GetClass()->GetName());
	}
	if (bRegistered)
	{
		OnUnregister();
		checkf(!bRegistered, TEXT("%s::OnUnregister did not call the base class"), *GetClass()->GetName());
	}
}

void UActorComponent::UnregisterComponent()
{
	check(IsInGameThread());
	if (!IsRegistered())
	{
		return;
	}
	// The world is read before the events so its lists can still be cleaned afterwards;
	// WorldPrivate is cleared last.
	UWorld* World = WorldPrivate;
	ExecuteUnregisterEvents();
	if (World)
	{
		World->UnregisterTickFunction(PrimaryComponentTick);
		World->ClearActorComponentEndOfFrameUpdate(this);
		World->RegisteredComponents.Remove(this);
	}
	WorldPrivate = nullptr;
}

void UActorComponent::ReregisterComponent()
{
	if (!IsRegistered())
	{
		return;
	}
	// UnregisterComponent clears WorldPrivate, so the world is saved here to register into the
	// same one again.
	UWorld* World = WorldPrivate;
	UnregisterComponent();
	RegisterComponentWithWorld(World);
}

void UActorComponent::OnRegister()
{
	checkf(!bRegistered, TEXT("'%s' registered twice"), *GetPathName());
	bRegistered = true;
}

void UActorComponent::OnUnregister()
{
	checkf(bRegistered, TEXT("'%s' unregistered while not registered"), *GetPathName());
	bRegistered = false;
}

void UActorComponent::CreateRenderState_Concurrent(FRegisterComponentContext* Context)
{
	(void)Context;
	check(IsRegistered());
	bRenderStateCreated = true;
	bRenderStateDirty = false;
	bRenderTransformDirty = false;
	bRenderDynamicDataDirty = false;
}

void UActorComponent::SendRenderTransform_Concurrent()
{
	check(bRenderStateCreated);
	bRenderTransformDirty = false;
}

void UActorComponent::SendRenderDynamicData_Concurrent()
{
	check(bRenderStateCreated);
	bRenderDynamicDataDirty = false;
}

void UActorComponent::DestroyRenderState_Concurrent()
{
	check(bRenderStateCreated);
	bRenderStateCreated = false;
}

void UActorComponent::RecreateRenderState_Concurrent()
{
	if (bRenderStateCreated)
	{
		DestroyRenderState_Concurrent();
	}
	if (IsRegistered() && WorldPrivate && WorldPrivate->Scene && ShouldCreateRenderState())
	{
		CreateRenderState_Concurrent(nullptr);
	}
}

void UActorComponent::DoDeferredRenderUpdates_Concurrent()
{
	checkf(!IsGarbage(), TEXT("'%s' is garbage but still queued for a render update"), *GetPathName());
	if (!IsRegistered())
	{
		return;
	}
	if (bRenderStateDirty)
	{
		// A full recreate ends in CreateRenderState_Concurrent, which also clears the transform
		// and dynamic-data flags, so the separate sends below are skipped.
		RecreateRenderState_Concurrent();
		return;
	}
	if (bRenderTransformDirty && bRenderStateCreated)
	{
		SendRenderTransform_Concurrent();
	}
	if (bRenderDynamicDataDirty && bRenderStateCreated)
	{
		SendRenderDynamicData_Concurrent();
	}
}

void UActorComponent::MarkRenderStateDirty()
{
	check(IsInGameThread());
	// Only a component with render state is marked, and the flag check stops repeated calls from
	// queuing it again before the update runs.
	if (IsRegistered() && bRenderStateCreated && !bRenderStateDirty)
	{
		bRenderStateDirty = true;
		MarkForNeededEndOfFrameRecreate();
	}
}

void UActorComponent::MarkRenderTransformDirty()
{
	check(IsInGameThread());
	if (IsRegistered() && bRenderStateCreated)
	{
		bRenderTransformDirty = true;
		MarkForNeededEndOfFrameUpdate();
	}
}

void UActorComponent::MarkRenderDynamicDataDirty()
{
	check(IsInGameThread());
	if (IsRegistered() && bRenderStateCreated)
	{
		bRenderDynamicDataDirty = true;
		MarkForNeededEndOfFrameUpdate();
	}
}

void UActorComponent::MarkForNeededEndOfFrameUpdate()
{
	if (WorldPrivate)
	{
		WorldPrivate->MarkActorComponentForNeededEndOfFrameUpdate(this, true);
	}
}

void UActorComponent::MarkForNeededEndOfFrameRecreate()
{
	// Recreation uses the same end-of-frame queue; bRenderStateDirty is what makes the deferred
	// update recreate the state rather than resend it.
	MarkForNeededEndOfFrameUpdate();
}

void UActorComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	(void)DeltaTime;
	(void)TickType;
	(void)ThisTickFunction;
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled)
{
	PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

void UActorComponent::OnComponentCreated()
{
}

void UActorComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	(void)bDestroyingHierarchy;
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
	(void)bPromoteChildren;
	check(IsInGameThread());
	if (bIsBeingDestroyed)
	{
		return;
	}
	AActor* Owner = GetOwner();
	if (GUndo)
	{
		// The owner's references to the component, so undo can hand it back.
		Modify();
		if (Owner)
		{
			Owner->Modify();
		}
	}
	// Set before unregistering so that RegisterComponentWithWorld refuses this component from now
	// on and a second DestroyComponent returns early.
	bIsBeingDestroyed = true;
	UnregisterComponent();
	OnComponentDestroyed(false);
	if (Owner)
	{
		Owner->RemoveOwnedComponent(this);
		Owner->RemoveInstanceComponent(this);
		// The owner must not keep pointing at a destroyed root.
		if (Owner->GetRootComponent() == this)
		{
			Owner->SetRootComponent(nullptr);
		}
	}
	MarkAsGarbage();
}

void UActorComponent::PostEditUndo()
{
	check(IsInGameThread());
	AActor* Owner = GetOwner();
	// A component that is garbage after undo is taken out of its world and its owner, and is
	// marked as being destroyed again so it cannot be re-registered.
	if (IsGarbage())
	{
		if (IsRegistered())
		{
			UnregisterComponent();
		}
		if (Owner)
		{
			Owner->RemoveOwnedComponent(this);
		}
		bIsBeingDestroyed = true;
		return;
	}
	// Otherwise the component is revived: the destroy flag is cleared and the owner takes it back.
	bIsBeingDestroyed = false;
	if (Owner)
	{
		Owner->AddOwnedComponent(this);
	}
	// The owner registers its components in attachment order; a component of a destroyed owner stays out.
	if (Owner && IsValid(Owner) && !IsRegistered() && Owner->GetWorld())
	{
		Owner->RegisterAllComponents();
	}
	Super::PostEditUndo();
}

void UActorComponent::BeginDestroy()
{
	// A component collected while registered leaves its world first, so no proxy outlives it.
	if (bRegistered || bRenderStateCreated)
	{
		// Mirrors UnregisterComponent's teardown, and runs when either flag is still set.
		UWorld* World = WorldPrivate;
		ExecuteUnregisterEvents();
		if (World)
		{
			World->UnregisterTickFunction(PrimaryComponentTick);
			World->ClearActorComponentEndOfFrameUpdate(this);
			World->RegisteredComponents.Remove(this);
		}
		WorldPrivate = nullptr;
	}
	Super::BeginDestroy();
}
