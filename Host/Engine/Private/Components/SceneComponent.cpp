/*
 * Keeps each scene component's place in a tree of attachments and keeps its world transform in
 * step with it. Every transform setter ends in SetRelativeTransformInternal, which stores the
 * relative parts and calls UpdateComponentToWorld. That call composes the relative transform with
 * the parent's socket transform, refreshes bounds and recurses into each attached child.
 * World-space setters first convert their input into the parent's space. The child's AttachParent
 * and the parent's AttachChildren are kept as a matching pair. AttachToComponent refuses invalid
 * links, and PostLoad, OnRegister and PostEditUndo rebuild children lists from the parent
 * pointers.
 */
#include "Components/SceneComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/ITransaction.h"

DEFINE_LOG_CATEGORY_STATIC(LogSceneComponent, Log, All)

USceneComponent::USceneComponent()
{
	// The component starts with zero origin, zero extent and zero radius until its first
	// UpdateBounds.
	Bounds = FBoxSphereBounds(FVector::ZeroVector, FVector::ZeroVector, 0.0);
}

// Transforms

FTransform USceneComponent::GetParentToWorld() const
{
	// With no parent the result is identity, so the relative and world transforms are the same.
	// The socket name is passed on, but the base GetSocketTransform ignores it.
	return AttachParent ? AttachParent->GetSocketTransform(AttachSocketName, RTS_World) : FTransform::Identity;
}

void USceneComponent::UpdateComponentToWorld(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport)
{
	// With this flag, a component attached without a socket returns before anything is recomputed,
	// and its children are skipped too.
	if (EnumHasAnyFlags(UpdateTransformFlags, EUpdateTransformFlags::OnlyUpdateIfUsingSocket) && AttachSocketName.IsNone())
	{
		return;
	}
	// A child's place is its relative transform followed by its parent's (socket's) place in the world.
	ComponentToWorld = GetRelativeTransform() * GetParentToWorld();
	// The order matters. Bounds read the new ComponentToWorld, and children are updated last so
	// their GetParentToWorld reads this component's new world transform.
	UpdateBounds();
	OnUpdateTransform(UpdateTransformFlags, Teleport);
	PropagateTransformUpdate(Teleport);
}

void USceneComponent::PropagateTransformUpdate(ETeleportType Teleport)
{
	MarkRenderTransformDirty();
	// The list is copied: a child's update may not change it, but a copy keeps the walk safe if one did.
	const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
	for (USceneComponent* Child : Children)
	{
		if (Child)
		{
			// Children receive PropagateFromParent, not the caller's flags, so a socket-only
			// update is not passed down the tree.
			Child->UpdateComponentToWorld(EUpdateTransformFlags::PropagateFromParent, Teleport);
		}
	}
}

void USceneComponent::OnUpdateTransform(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport)
{
	(void)UpdateTransformFlags;
	(void)Teleport;
}

void USceneComponent::SetRelativeTransformInternal(const FVector& NewLocation, const FQuat& NewRotation, const FVector& NewScale, ETeleportType Teleport)
{
	// Transforms and attachment are changed on the game thread only.
	check(IsInGameThread());
	RelativeLocation = NewLocation;
	RelativeRotationQuat = NewRotation;
	// The rotator is derived from the quaternion so both stored forms describe the same rotation.
	RelativeRotation = NewRotation.Rotator();
	RelativeScale3D = NewScale;
	UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

void USceneComponent::SetRelativeLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	(void)bSweep;
	(void)OutSweepHitResult;
	// The location changes while the stored quaternion and scale are kept.
	SetRelativeTransformInternal(NewLocation, RelativeRotationQuat, RelativeScale3D, Teleport);
}

void USceneComponent::SetRelativeRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	(void)bSweep;
	(void)OutSweepHitResult;
	SetRelativeTransformInternal(RelativeLocation, FQuat(NewRotation), RelativeScale3D, Teleport);
	// The rotator is kept as given, not as its quaternion reads back.
	RelativeRotation = NewRotation;
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	(void)bSweep;
	(void)OutSweepHitResult;
	SetRelativeTransformInternal(RelativeLocation, NewRotation, RelativeScale3D, Teleport);
}

void USceneComponent::SetRelativeScale3D(FVector NewScale3D)
{
	// Scale changes are never teleports.
	SetRelativeTransformInternal(RelativeLocation, RelativeRotationQuat, NewScale3D, ETeleportType::None);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	(void)bSweep;
	(void)OutSweepHitResult;
	SetRelativeTransformInternal(NewTransform.GetTranslation(), NewTransform.GetRotation(), NewTransform.GetScale3D(), Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	(void)bSweep;
	(void)OutSweepHitResult;
	SetRelativeTransformInternal(NewLocation, NewRotation, RelativeScale3D, Teleport);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// NewTransform is expressed in the parent's socket space, so composing it with the parent
	// again gives NewTransform back.
	const FTransform Relative = AttachParent ? NewTransform.GetRelativeTransform(GetParentToWorld()) : NewTransform;
	SetRelativeTransform(Relative, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// The parent's translation, rotation and scale are removed. For a parent at (100,0,0) with
	// scale 2, world (110,0,0) becomes relative (5,0,0).
	const FVector Relative = AttachParent ? GetParentToWorld().InverseTransformPosition(NewLocation) : NewLocation;
	SetRelativeLocation(Relative, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// The parent's rotation is undone first. For a parent yawed 90 and a target yaw of 90, the
	// relative rotation is identity.
	const FQuat Relative = AttachParent ? GetParentToWorld().GetRotation().Inverse() * NewRotation : NewRotation;
	SetRelativeRotation(Relative, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetWorldRotation(FQuat(NewRotation), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldScale3D(FVector NewScale)
{
	// Each component is divided by the parent's world scale, and near-zero parent components give
	// 0 instead of infinity. For a parent scale of 2, a world scale of 4 becomes a relative scale
	// of 2.
	const FVector Relative = AttachParent ? NewScale * FTransform::GetSafeScaleReciprocal(GetParentToWorld().GetScale3D()) : NewScale;
	SetRelativeScale3D(Relative);
}

void USceneComponent::SetWorldLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	// The parent transform is read once and used for both location and rotation.
	const FTransform ParentToWorld = GetParentToWorld();
	const FVector RelativeLocationNew = AttachParent ? ParentToWorld.InverseTransformPosition(NewLocation) : NewLocation;
	const FQuat RelativeRotationNew = AttachParent ? ParentToWorld.GetRotation().Inverse() * NewRotation : NewRotation;
	SetRelativeLocationAndRotation(RelativeLocationNew, RelativeRotationNew, bSweep, OutSweepHitResult, Teleport);
}

FTransform USceneComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
	(void)InSocketName;
	// The socket name is ignored, so every space is measured from the component itself. RTS_World
	// and any other unlisted space return ComponentToWorld unchanged.
	switch (TransformSpace)
	{
	case RTS_Actor:
	{
		const AActor* Owner = GetOwner();
		// Without an owner, actor space falls back to world space.
		return Owner ? ComponentToWorld.GetRelativeTransform(Owner->GetActorTransform()) : ComponentToWorld;
	}
	case RTS_Component:
	case RTS_ParentBoneSpace: return FTransform::Identity;
	default: return ComponentToWorld;
	}
}

bool USceneComponent::DoesSocketExist(FName InSocketName) const
{
	(void)InSocketName;
	return false;
}

FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// A plain scene component has point bounds at its world location.
	return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
}

void USceneComponent::UpdateBounds()
{
	// This reads ComponentToWorld, so it must run after that transform is updated.
	Bounds = CalcBounds(ComponentToWorld);
}

// Attachment

bool USceneComponent::AttachToComponent(USceneComponent* InParent, const FAttachmentTransformRules& AttachmentRules, FName InSocketName)
{
	check(IsInGameThread());
	if (!InParent)
	{
		UE_LOG(LogSceneComponent, Warning, TEXT("AttachToComponent: '%s' cannot be attached to nothing"), *GetPathName());
		return false;
	}
	if (InParent == this)
	{
		UE_LOG(LogSceneComponent, Warning, TEXT("AttachToComponent: '%s' cannot be attached to itself"), *GetPathName());
		return false;
	}
	// This walks up from InParent. If this component is already among InParent's parents, the new
	// link would close a loop.
	if (InParent->IsAttachedTo(this))
	{
		UE_LOG(LogSceneComponent, Warning, TEXT("AttachToComponent: attaching '%s' to '%s' would make a cycle"), *GetPathName(), *InParent->GetPathName());
		return false;
	}
	// A static component may not hang under one that can move, but a movable component may hang
	// under a static one.
	if (Mobility == EComponentMobility::Static && InParent->Mobility != EComponentMobility::Static)
	{
		UE_LOG(LogSceneComponent, Warning, TEXT("AttachToComponent: '%s' is static and cannot be attached to '%s', which may move"), *GetPathName(),
			*InParent->GetPathName());
		return false;
	}
	// Raw pointers on both sides: clang finds a pointer compared with a TObjectPtr ambiguous in C++20.
	if (InParent == AttachParent.Get() && InSocketName == AttachSocketName && InParent->AttachChildren.Contains(this))
	{
		// If the component is already under the same parent and socket, nothing happens: no rules
		// are applied and OnAttachmentChanged is not called.
		return true;
	}

	// A transaction is recording only while GUndo is set.
	if (GUndo)
	{
		// Both ends of the attachment, so undo puts the component back under its old parent.
		Modify();
		InParent->Modify();
	}
	// The world transform is captured before detaching, because the detach rewrites
	// ComponentToWorld.
	const FTransform OldComponentToWorld = ComponentToWorld;
	if (AttachParent)
	{
		// KeepRelativeTransform leaves the relative values unchanged, so the KeepRelative rules
		// below still read the values from the old attachment.
		DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
	}
	AttachParent = InParent;
	AttachSocketName = InSocketName;
	// The child joins the parent's list before its transform is set, so later propagation from the
	// parent reaches it.
	InParent->AttachChildren.Add(this);
	InParent->OnChildAttached(this);

	// Each part keeps its relative value, keeps its world value (relative to the parent's socket), or snaps.
	const FTransform RelativeToParent = OldComponentToWorld.GetRelativeTransform(InParent->GetSocketTransform(InSocketName, RTS_World));
	// These defaults serve the KeepRelative rule, and each switch overrides only its own part.
	FVector NewLocation = RelativeLocation;
	FQuat NewRotation = RelativeRotationQuat;
	FVector NewScale = RelativeScale3D;
	switch (AttachmentRules.LocationRule)
	{
	// If the old world location was (110,0,0) and the socket is at (100,0,0) with no scale or
	// rotation, the relative location becomes (10,0,0), so the world location stays the same.
	case EAttachmentRule::KeepWorld: NewLocation = RelativeToParent.GetTranslation(); break;
	case EAttachmentRule::SnapToTarget: NewLocation = FVector::ZeroVector; break;
	default: break;
	}
	switch (AttachmentRules.RotationRule)
	{
	case EAttachmentRule::KeepWorld: NewRotation = RelativeToParent.GetRotation(); break;
	case EAttachmentRule::SnapToTarget: NewRotation = FQuat::Identity; break;
	default: break;
	}
	switch (AttachmentRules.ScaleRule)
	{
	case EAttachmentRule::KeepWorld: NewScale = RelativeToParent.GetScale3D(); break;
	case EAttachmentRule::SnapToTarget: NewScale = FVector::OneVector; break;
	default: break;
	}
	// A single call rebuilds the world transform under the new parent and passes it on to this
	// component's own children.
	SetRelativeTransformInternal(NewLocation, NewRotation, NewScale, ETeleportType::None);
	OnAttachmentChanged();
	return true;
}

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	// This only records the link. It does no cycle or mobility checks, and the parent's children
	// list is filled later, in OnRegister.
	checkf(!IsRegistered(), TEXT("SetupAttachment of '%s' after registration: use AttachToComponent"), *GetPathName());
	checkf(InParent != this, TEXT("'%s' cannot be set up to attach to itself"), *GetPathName());
	AttachParent = InParent;
	AttachSocketName = InSocketName;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules)
{
	check(IsInGameThread());
	// With no parent there is nothing to do, and OnAttachmentChanged is not called.
	if (!AttachParent)
	{
		return;
	}
	USceneComponent* OldParent = AttachParent;
	// Callers can set bCallModify to false so the detach is not recorded for undo.
	if (GUndo && DetachmentRules.bCallModify)
	{
		Modify();
		OldParent->Modify();
	}
	const FTransform OldComponentToWorld = ComponentToWorld;
	// The component leaves the parent's list before its transform is reset, so the parent's later
	// updates no longer reach it.
	OldParent->AttachChildren.Remove(this);
	OldParent->OnChildDetached(this);
	AttachParent = nullptr;
	AttachSocketName = NAME_None;

	// Without a parent the relative transform is the world transform.
	const FVector NewLocation = DetachmentRules.LocationRule == EDetachmentRule::KeepWorld ? OldComponentToWorld.GetTranslation() : RelativeLocation;
	const FQuat NewRotation = DetachmentRules.RotationRule == EDetachmentRule::KeepWorld ? OldComponentToWorld.GetRotation() : RelativeRotationQuat;
	const FVector NewScale = DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld ? OldComponentToWorld.GetScale3D() : RelativeScale3D;
	// With KeepRelative, the old relative values now act as world values. A child at relative
	// (10,0,0) under a parent at (100,0,0) ends up at (10,0,0) in the world.
	SetRelativeTransformInternal(NewLocation, NewRotation, NewScale, ETeleportType::None);
	OnAttachmentChanged();
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	// The walk is depth-first: each child is appended, then its descendants. The array is appended
	// to and never reset.
	for (USceneComponent* Child : AttachChildren)
	{
		if (Child)
		{
			Children.Add(Child);
			if (bIncludeAllDescendants)
			{
				Child->GetChildrenComponents(true, Children);
			}
		}
	}
}

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& Parents) const
{
	// The array is reset, then filled from the nearest parent up to the root.
	Parents.Reset();
	for (USceneComponent* Parent = AttachParent; Parent; Parent = Parent->AttachParent)
	{
		Parents.Add(Parent);
	}
}

bool USceneComponent::IsAttachedTo(const USceneComponent* TestComp) const
{
	// A null TestComp never matches, so the result is false.
	for (const USceneComponent* Parent = AttachParent; Parent && TestComp; Parent = Parent->AttachParent)
	{
		if (Parent == TestComp)
		{
			return true;
		}
	}
	return false;
}

// Visibility and mobility

bool USceneComponent::IsVisible() const
{
	// Hidden-in-game counts only in worlds that use game hidden flags. Elsewhere, bVisible alone
	// decides.
	if (bHiddenInGame)
	{
		const UWorld* World = GetWorld();
		if (World && World->UsesGameHiddenFlags())
		{
			return false;
		}
	}
	return bVisible;
}

bool USceneComponent::ShouldRender() const
{
	const UWorld* World = GetWorld();
	const AActor* Owner = GetOwner();
	if (World && World->UsesGameHiddenFlags())
	{
		// In such worlds, a hidden owner actor also keeps the component from rendering.
		return IsVisible() && (!Owner || !Owner->IsHidden());
	}
	return bVisible;
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		OnVisibilityChanged();
	}
	// The change is passed down even when this component's own flag was already set, so children
	// that differ are still brought into line.
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child)
			{
				Child->SetVisibility(bNewVisibility, true);
			}
		}
	}
}

void USceneComponent::SetHiddenInGame(bool NewHidden, bool bPropagateToChildren)
{
	if (bHiddenInGame != NewHidden)
	{
		bHiddenInGame = NewHidden;
		OnHiddenInGameChanged();
	}
	// As with visibility, children are updated even when this component's flag did not change.
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child)
			{
				Child->SetHiddenInGame(NewHidden, true);
			}
		}
	}
}

void USceneComponent::OnVisibilityChanged()
{
	MarkRenderStateDirty();
}

void USceneComponent::OnHiddenInGameChanged()
{
	MarkRenderStateDirty();
}

void USceneComponent::SetMobility(EComponentMobility::Type NewMobility)
{
	if (Mobility != NewMobility)
	{
		Mobility = NewMobility;
		// A change of mobility also dirties the render state.
		MarkRenderStateDirty();
	}
}

// Registration

void USceneComponent::PostLoad()
{
	Super::PostLoad();
	// Only the rotator is saved; the quaternion the transform is built from follows it.
	RelativeRotationQuat = RelativeRotation.Quaternion();
	// The parent's children list is restored from this component's loaded parent pointer, without
	// adding a duplicate.
	if (AttachParent && !AttachParent->AttachChildren.Contains(this))
	{
		AttachParent->AttachChildren.Add(this);
	}
}

void USceneComponent::OnRegister()
{
	// A parent named before registration (SetupAttachment) takes the component now, keeping its relative place.
	if (AttachParent && !AttachParent->AttachChildren.Contains(this))
	{
		// These are the same cycle and mobility rules AttachToComponent enforces. A setup that
		// breaks them leaves the component unattached instead of failing.
		if (AttachParent->IsAttachedTo(this) || (Mobility == EComponentMobility::Static && AttachParent->Mobility != EComponentMobility::Static))
		{
			UE_LOG(LogSceneComponent, Warning, TEXT("'%s' cannot be attached to '%s' it was set up with"), *GetPathName(), *AttachParent->GetPathName());
			AttachParent = nullptr;
			AttachSocketName = NAME_None;
		}
		else
		{
			AttachParent->AttachChildren.Add(this);
			AttachParent->OnChildAttached(this);
		}
	}
	Super::OnRegister();
	// The world transform is computed only after registration, from the parent it is now attached
	// to.
	UpdateComponentToWorld();
}

void USceneComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	// Children stay where they are in the world; the component leaves its parent.
	const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
	// The loop walks a copy, because each child's detach removes that child from AttachChildren
	// during the loop.
	for (USceneComponent* Child : Children)
	{
		if (Child)
		{
			Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
		}
	}
	// Once its children are detached, the component leaves its own parent, keeping its world
	// place.
	DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	Super::OnComponentDestroyed(bDestroyingHierarchy);
}

void USceneComponent::PostEditUndo()
{
	// The children list is not recorded: it follows each child's restored parent, as after a load.
	AttachChildren.RemoveAll([this](const TObjectPtr<USceneComponent>& Child) { return !Child || Child->AttachParent.Get() != this; });
	// The component is put back into its restored parent's list if that list does not yet hold it.
	if (AttachParent && !AttachParent->AttachChildren.Contains(this))
	{
		AttachParent->AttachChildren.Add(this);
	}
	Super::PostEditUndo();
	// The restored attachment and relative transform decide where the component is now.
	if (IsValid(this))
	{
		UpdateComponentToWorld();
	}
}
