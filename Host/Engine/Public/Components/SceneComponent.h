#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"

#include "SceneComponent.generated.h"

struct FHitResult;

/** What a transform update may skip or tells the component. */
enum class EUpdateTransformFlags : int32
{
	None = 0x0,
	SkipPhysicsUpdate = 0x1,
	/** The update comes from the parent moving. */
	PropagateFromParent = 0x2,
	/** Only update when the component is attached to a socket. */
	OnlyUpdateIfUsingSocket = 0x4,
};
ENUM_CLASS_FLAGS(EUpdateTransformFlags)

/**
 * A component with a place in the world: a transform relative to its attach parent (or to the world
 * when it has none), the component-to-world transform that follows from it, children attached to it,
 * bounds, a mobility and visibility flags. Moving a component moves its children and marks the render
 * transform of each dirty. Game thread only.
 */
UCLASS(BlueprintType)
class ENGINE_API USceneComponent : public UActorComponent
{
	GENERATED_BODY()

public:
	USceneComponent();

	/** May the component move after it was placed. */
	EComponentMobility::Type Mobility = EComponentMobility::Movable;

	/** Hidden in game worlds, shown in the editor. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bHiddenInGame = false;

	/** World-space bounds, as of the last UpdateBounds. */
	FBoxSphereBounds Bounds;

	// Transforms

	/** Where the component is in the world: the relative transform, then the parent's (socket's). */
	const FTransform& GetComponentTransform() const { return ComponentToWorld; }
	FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
	FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
	FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
	FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
	FVector GetForwardVector() const { return ComponentToWorld.GetUnitAxis(EAxis::X); }
	/** The component-to-world matrix the renderer draws with. */
	FMatrix GetRenderMatrix() const { return ComponentToWorld.ToMatrixWithScale(); }

	FVector GetRelativeLocation() const { return RelativeLocation; }
	FRotator GetRelativeRotation() const { return RelativeRotation; }
	FVector GetRelativeScale3D() const { return RelativeScale3D; }
	FTransform GetRelativeTransform() const { return FTransform(RelativeRotationQuat, RelativeLocation, RelativeScale3D); }

	void SetRelativeLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeScale3D(FVector NewScale3D);
	void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	/** Sets the relative transform that puts the component at NewTransform in the world. */
	void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldScale3D(FVector NewScale);
	void SetWorldLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	/**
	 * The transform of a socket of this component in TransformSpace. A plain scene component has no
	 * sockets: every name gives the component's own transform.
	 */
	virtual FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const;
	FVector GetSocketLocation(FName InSocketName) const { return GetSocketTransform(InSocketName).GetLocation(); }
	virtual bool DoesSocketExist(FName InSocketName) const;

	/** Recomputes the component-to-world transform from the parent, then the bounds, then every child's. */
	void UpdateComponentToWorld(EUpdateTransformFlags UpdateTransformFlags = EUpdateTransformFlags::None, ETeleportType Teleport = ETeleportType::None);

	/** The bounds of the component placed at LocalToWorld: a point at its location unless overridden. */
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
	/** Bounds = CalcBounds of the current component-to-world transform. */
	virtual void UpdateBounds();

	// Attachment

	/**
	 * Attaches to InParent (at InSocketName), keeping each part of the transform as the rules say.
	 * Refused, with a warning, for a null parent, itself, one of its own descendants, or a static
	 * component under a parent that may move. Attaching the owner's root component attaches the owner.
	 */
	bool AttachToComponent(USceneComponent* InParent, const FAttachmentTransformRules& AttachmentRules, FName InSocketName = NAME_None);
	/** Names the parent before registration (in a constructor); the attachment happens on registration. */
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	/** Detaches from the parent, keeping each part of the transform as the rules say. */
	void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);

	USceneComponent* GetAttachParent() const { return AttachParent; }
	FName GetAttachSocketName() const { return AttachSocketName; }
	/** The children, in the order they were attached. */
	const TArray<TObjectPtr<USceneComponent>>& GetAttachChildren() const { return AttachChildren; }
	int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }
	USceneComponent* GetChildComponent(int32 ChildIndex) const { return AttachChildren.IsValidIndex(ChildIndex) ? AttachChildren[ChildIndex].Get() : nullptr; }
	/** The children, and with bIncludeAllDescendants their children depth first; appended to Children. */
	void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;
	/** The parent, its parent and so on up to the root. */
	void GetParentComponents(TArray<USceneComponent*>& Parents) const;
	/** Whether TestComp is the parent, the parent's parent, ... of this component. */
	bool IsAttachedTo(const USceneComponent* TestComp) const;

	// Visibility and mobility

	/**
	 * Whether the component is drawn: its visible flag, and in worlds that use the game's hidden flags
	 * (game and play-in-editor worlds) not hidden in game.
	 */
	virtual bool IsVisible() const;
	bool GetVisibleFlag() const { return bVisible; }
	void SetVisibleFlag(bool bInVisible) { bVisible = bInVisible; }
	/** Changes the visible flag (and the children's, when asked); a change recreates the render state. */
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
	/** Changes the hidden-in-game flag (and the children's, when asked); a change recreates the render state. */
	void SetHiddenInGame(bool NewHidden, bool bPropagateToChildren = false);
	/** Visible, and its owner is not hidden in a world that uses the game's hidden flags. */
	bool ShouldRender() const;

	void SetMobility(EComponentMobility::Type NewMobility);
	bool IsMovable() const { return Mobility == EComponentMobility::Movable; }

	//~ Begin UActorComponent Interface
	virtual void OnComponentDestroyed(bool bDestroyingHierarchy) override;
	//~ End UActorComponent Interface

protected:
	virtual void OnVisibilityChanged();
	virtual void OnHiddenInGameChanged();
	/** Called after the component-to-world transform changed, before the children move. */
	virtual void OnUpdateTransform(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport);
	virtual void OnAttachmentChanged() {}
	virtual void OnChildAttached(USceneComponent* ChildComponent) { (void)ChildComponent; }
	virtual void OnChildDetached(USceneComponent* ChildComponent) { (void)ChildComponent; }

	//~ Begin UObject Interface
	/** A loaded component is among its parent's children again. */
	virtual void PostLoad() override;
#if WITH_EDITOR
	/** Places the component where its restored attachment and relative transform say. */
	virtual void PostEditUndo() override;
#endif
	//~ End UObject Interface

	//~ Begin UActorComponent Interface
	virtual void OnRegister() override;
	//~ End UActorComponent Interface

private:
	/** The parent's transform at the socket, or identity without a parent. */
	FTransform GetParentToWorld() const;
	void SetRelativeTransformInternal(const FVector& NewLocation, const FQuat& NewRotation, const FVector& NewScale, ETeleportType Teleport);
	void PropagateTransformUpdate(ETeleportType Teleport);

	UPROPERTY()
	TObjectPtr<USceneComponent> AttachParent;

	UPROPERTY()
	FName AttachSocketName;

	UPROPERTY(Transient)
	TArray<TObjectPtr<USceneComponent>> AttachChildren;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Transform)
	FVector RelativeLocation = FVector::ZeroVector;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Transform)
	FRotator RelativeRotation = FRotator::ZeroRotator;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Transform)
	FVector RelativeScale3D = FVector::OneVector;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bVisible = true;

	/** The rotation as set, so a quaternion survives without a round trip through RelativeRotation. */
	FQuat RelativeRotationQuat = FQuat::Identity;

	FTransform ComponentToWorld;
};
