/*
 * Holds an actor's components and places the actor in the world through its root component.
 * Components are registered with the world parents first and unregistered in the reverse order.
 * Attaching the actor means attaching its root component. The file also handles the label, the
 * tick function and undo. A counter of edit-handler calls is kept for tests. Calls that need a
 * world, such as registration, spawning and Destroy, return early or fail when the actor has no
 * level.
 */
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "Tests/WorldTestControl.h"

DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, All)

namespace
{
	/** Calls of AActor's own edit handling. Game thread. */
	int32 GActorEditChangeCount = 0;
}

int32 FWorldTestControl::GetActorEditChangeCount()
{
	// Each property edit passes through both PreEditChange and PostEditChangeProperty, so one edit
	// raises the count by 2.
	return GActorEditChangeCount;
}

AActor::AActor()
{
	PrimaryActorTick.Target = this;
	// Ticking is off by default, and FinishSpawning registers the tick only if this flag is set.
	PrimaryActorTick.bCanEverTick = false;
}

// Components

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// Passing null is allowed and clears the root. A component owned by another actor is refused.
	if (NewRootComponent && NewRootComponent->GetOwner() != this)
	{
		UE_LOG(LogActor, Warning, TEXT("SetRootComponent: '%s' belongs to another actor than '%s'"), *NewRootComponent->GetPathName(), *GetName());
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

void AActor::GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors) const
{
	(void)bIncludeFromChildActors;
	// The array is reset first, and null entries are skipped.
	OutComponents.Reset();
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component)
		{
			OutComponents.Add(Component);
		}
	}
}

UActorComponent* AActor::FindComponentByClass(const UClass* ComponentClass) const
{
	for (UActorComponent* Component : OwnedComponents)
	{
		// The first match in owned order is returned. IsA also matches subclasses.
		if (Component && Component->IsA(ComponentClass))
		{
			return Component;
		}
	}
	return nullptr;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	check(Component && Component->GetOwner() == this);
	// AddUnique keeps the list free of duplicates.
	OwnedComponents.AddUnique(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.Remove(Component);
}

void AActor::AddInstanceComponent(UActorComponent* Component)
{
	check(Component);
	// The component is marked as created per instance before it is listed.
	Component->CreationMethod = EComponentCreationMethod::Instance;
	InstanceComponents.AddUnique(Component);
}

void AActor::RemoveInstanceComponent(UActorComponent* Component)
{
	InstanceComponents.Remove(Component);
}

void AActor::ClearInstanceComponents(bool bDestroyComponents)
{
	const TArray<TObjectPtr<UActorComponent>> Components = InstanceComponents;
	// The list is emptied before any component is destroyed, and the loop walks the copy.
	InstanceComponents.Reset();
	if (bDestroyComponents)
	{
		for (UActorComponent* Component : Components)
		{
			if (Component)
			{
				Component->DestroyComponent();
			}
		}
	}
}

void AActor::RegisterAllComponents()
{
	check(IsInGameThread());
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// A scene component registers after the parent it attaches to, so it joins an up-to-date parent.
	TArray<UActorComponent*> Pending;
	// The root is queued first, ahead of the other owned components.
	if (RootComponent)
	{
		Pending.Add(RootComponent);
	}
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component && Component != RootComponent)
		{
			Pending.Add(Component);
		}
	}
	// TFunction lets the lambda call itself. A parent owned by this actor is registered first.
	// Components already registered are skipped, which ends the recursion and prevents double
	// registration. Parents owned by other actors are left alone.
	TFunction<void(UActorComponent*)> Register = [&](UActorComponent* Component) {
		if (!Component || Component->IsRegistered() || !Component->bAutoRegister || Component->IsGarbage())
		{
			return;
		}
		if (USceneComponent* Scene = Cast<USceneComponent>(Component))
		{
			USceneComponent* Parent = Scene->GetAttachParent();
			if (Parent && Parent->GetOwner() == this)
			{
				Register(Parent);
			}
		}
		Component->RegisterComponentWithWorld(World);
	};
	for (UActorComponent* Component : Pending)
	{
		Register(Component);
	}
	// PostRegisterAllComponents runs only after every component has been tried.
	PostRegisterAllComponents();
}

void AActor::UnregisterAllComponents(bool bForReregister)
{
	(void)bForReregister;
	check(IsInGameThread());
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// Children leave before their parents: the reverse of the order the world registered them in.
	TArray<UActorComponent*> Registered;
	// Only this actor's components are collected, in the world's order.
	for (UActorComponent* Component : World->RegisteredComponents)
	{
		if (Component->GetOwner() == this)
		{
			Registered.Add(Component);
		}
	}
	for (int32 Index = Registered.Num() - 1; Index >= 0; --Index)
	{
		Registered[Index]->UnregisterComponent();
	}
}

void AActor::ReregisterAllComponents()
{
	// Every registered component is removed first, then registered again parent-first.
	UnregisterAllComponents(true);
	RegisterAllComponents();
}

// Place in the world

UWorld* AActor::GetWorld() const
{
	const ULevel* Level = GetLevel();
	// With no level there is no world, and the registration, spawn and destroy calls in this file
	// then do nothing.
	return Level ? Level->OwningWorld.Get() : nullptr;
}

ULevel* AActor::GetLevel() const
{
	return GetTypedOuter<ULevel>();
}

FTransform AActor::GetActorTransform() const
{
	// With no root, each getter returns an identity value: identity transform, zero location and
	// rotation, and unit scale.
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorLocation() const
{
	return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	return RootComponent ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	return RootComponent ? RootComponent->GetComponentScale() : FVector::OneVector;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// The return value reports only whether a root component existed to move.
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
	return true;
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
	return true;
}

bool AActor::SetActorRotation(FRotator NewRotation, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation, false, nullptr, Teleport);
	return true;
}

void AActor::SetActorScale3D(FVector NewScale3D)
{
	// Without a root this does nothing, and nothing is reported.
	if (RootComponent)
	{
		RootComponent->SetWorldScale3D(NewScale3D);
	}
}

void AActor::SetActorRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (RootComponent)
	{
		RootComponent->SetRelativeTransform(NewRelativeTransform, bSweep, OutSweepHitResult, Teleport);
	}
}

// Attachment

bool AActor::AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	if (!ParentActor || !ParentActor->GetRootComponent())
	{
		UE_LOG(LogActor, Warning, TEXT("AttachToActor: '%s' needs a parent actor with a root component"), *GetName());
		return false;
	}
	return AttachToComponent(ParentActor->GetRootComponent(), AttachmentRules, SocketName);
}

bool AActor::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	if (!RootComponent)
	{
		UE_LOG(LogActor, Warning, TEXT("AttachToComponent: '%s' has no root component to attach"), *GetName());
		return false;
	}
	// Any component of this actor is refused as a parent, not only ones that would close a loop.
	if (Parent && Parent->GetOwner() == this)
	{
		UE_LOG(LogActor, Warning, TEXT("AttachToComponent: '%s' cannot be attached to one of its own components"), *GetName());
		return false;
	}
	return RootComponent->AttachToComponent(Parent, AttachmentRules, SocketName);
}

void AActor::DetachFromActor(const FDetachmentTransformRules& DetachmentRules)
{
	if (RootComponent)
	{
		RootComponent->DetachFromComponent(DetachmentRules);
	}
}

AActor* AActor::GetAttachParentActor() const
{
	const USceneComponent* Parent = RootComponent ? RootComponent->GetAttachParent() : nullptr;
	return Parent ? Parent->GetOwner() : nullptr;
}

FName AActor::GetAttachParentSocketName() const
{
	return RootComponent ? RootComponent->GetAttachSocketName() : NAME_None;
}

void AActor::GetAttachedActors(TArray<AActor*>& OutActors, bool bResetArray, bool bRecursivelyIncludeAttachedActors) const
{
	if (bResetArray)
	{
		OutActors.Reset();
	}
	for (UActorComponent* Component : OwnedComponents)
	{
		const USceneComponent* Scene = Cast<USceneComponent>(Component);
		if (!Scene)
		{
			continue;
		}
		for (USceneComponent* Child : Scene->GetAttachChildren())
		{
			AActor* ChildOwner = Child ? Child->GetOwner() : nullptr;
			// Only actors attached by their root component are listed. Each actor is listed once,
			// and the recursion passes false so the array is not reset.
			if (ChildOwner && ChildOwner != this && ChildOwner->GetRootComponent() == Child && !OutActors.Contains(ChildOwner))
			{
				OutActors.Add(ChildOwner);
				if (bRecursivelyIncludeAttachedActors)
				{
					ChildOwner->GetAttachedActors(OutActors, false, true);
				}
			}
		}
	}
}

// Visibility and editor state

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	if (bHidden == bNewHidden)
	{
		// An unchanged flag returns early, so components are not dirtied again.
		return;
	}
	bHidden = bNewHidden;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component)
		{
			// Every owned component is dirtied, because ShouldRender also reads the owner's hidden
			// flag.
			Component->MarkRenderStateDirty();
		}
	}
}

FString AActor::GetActorNameOrLabel() const
{
#if WITH_EDITOR
	// In editor builds the label is used, which falls back to the object name.
	return GetActorLabel();
#else
	return GetName();
#endif
}

FString AActor::GetActorLabel(bool bCreateIfNone) const
{
	if (!ActorLabel.IsEmpty())
	{
		return ActorLabel;
	}
	if (bCreateIfNone)
	{
		// As the engine does: asking for a label makes the object name the stored label.
		const_cast<AActor*>(this)->ActorLabel = GetName();
	}
	return GetName();
}

void AActor::SetActorLabel(const FString& NewActorLabel, bool bMarkDirty)
{
	if (bMarkDirty)
	{
		// Modify runs before the change, so undo records the old label.
		Modify();
	}
	ActorLabel = NewActorLabel;
}

// Lifetime and tick

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel)
{
	UWorld* World = GetWorld();
	// Without a world this returns false, and the actor is not destroyed.
	return World && World->DestroyActor(this, bNetForce, bShouldModifyLevel);
}

void AActor::Tick(float DeltaSeconds)
{
	(void)DeltaSeconds;
}

void AActor::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction)
{
	(void)ThisTickFunction;
	// Viewport-only ticks are skipped unless the actor opts in.
	if (TickType == LEVELTICK_ViewportsOnly && !ShouldTickIfViewportsOnly())
	{
		return;
	}
	Tick(DeltaTime);
}

void AActor::BeginDestroy()
{
	if (UWorld* World = GetWorld())
	{
		// The tick function leaves the world before the base class destroys the object.
		World->UnregisterTickFunction(PrimaryActorTick);
	}
	Super::BeginDestroy();
}

void AActor::PostLoad()
{
	Super::PostLoad();
	// A saved list may name a component that did not load, or one of another class the load cleared.
	InstanceComponents.RemoveAll([](const TObjectPtr<UActorComponent>& Component) { return !Component; });
	// Passing false visits only objects whose direct outer is this actor. Any component found
	// there that is missing from OwnedComponents is added once.
	ForEachObjectWithOuter(
		this,
		[this](UObject* Object) {
			UActorComponent* Component = Cast<UActorComponent>(Object);
			if (Component && !OwnedComponents.Contains(Component))
			{
				OwnedComponents.Add(Component);
			}
		},
		false);
}

void AActor::PreEditChange(FProperty* PropertyAboutToChange)
{
	Super::PreEditChange(PropertyAboutToChange);
	// Both edit handlers add to the same counter.
	++GActorEditChangeCount;
}

void AActor::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	Super::PostEditChangeProperty(PropertyChangedEvent);
	++GActorEditChangeCount;
	// Every property edit re-registers all components while the actor is in a world and is not
	// being destroyed.
	if (GetWorld() && !IsActorBeingDestroyed())
	{
		ReregisterAllComponents();
	}
}

void AActor::PostEditUndo()
{
	check(IsInGameThread());
	UWorld* World = GetWorld();
	// When an undo leaves the actor as garbage, its components and tick leave the world, it is
	// marked as being destroyed, and the base class is not called.
	if (IsGarbage())
	{
		if (World)
		{
			UnregisterAllComponents();
			World->UnregisterTickFunction(PrimaryActorTick);
		}
		bActorIsBeingDestroyed = true;
		return;
	}
	// An undo that brings the actor back clears the flag and registers the tick again if the actor
	// can tick.
	bActorIsBeingDestroyed = false;
	if (World && PrimaryActorTick.bCanEverTick)
	{
		PrimaryActorTick.Target = this;
		World->RegisterTickFunction(PrimaryActorTick);
	}
	Super::PostEditUndo();
}

void AActor::FinishSpawning(const FTransform& Transform)
{
	check(IsInGameThread());
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	if (PrimaryActorTick.bCanEverTick)
	{
		PrimaryActorTick.Target = this;
		// The tick is enabled if it starts enabled or was already enabled before spawning
		// finished.
		PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled || PrimaryActorTick.IsTickFunctionEnabled());
		World->RegisterTickFunction(PrimaryActorTick);
	}
	RegisterAllComponents();
	// Components are registered before OnConstruction runs.
	OnConstruction(Transform);
}
