#pragma once

#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "PrimitiveComponentId.h"

#include "PrimitiveComponent.generated.h"

class FPrimitiveSceneProxy;
class UMaterialInterface;

/**
 * A scene component with something to draw. Registered in a world with a scene, it adds itself to the
 * scene, which makes its render proxy with CreateSceneProxy on the game thread; the proxy lives on the
 * render thread until the render state is destroyed. The rendering settings are copied into the proxy
 * when it is made, so each setter marks the render state dirty.
 */
UCLASS(Abstract, BlueprintType)
class ENGINE_API UPrimitiveComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UPrimitiveComponent();

	/** The render proxy while the component is in a scene; owned by the render thread. */
	FPrimitiveSceneProxy* SceneProxy = nullptr;

	/** Given at construction from a counter that never repeats. */
	FPrimitiveComponentId ComponentId;

	/** Scales the bounds of components whose CalcBounds applies it (meshes do). */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	float BoundsScale = 1.0f;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Lighting)
	bool CastShadow = false;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Lighting)
	bool bCastDynamicShadow = true;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bRenderInMainPass = true;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bRenderInDepthPass = true;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bReceivesDecals = true;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	bool bVisibleInRayTracing = true;

	/** Draw order among translucent primitives; higher draws later. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	int32 TranslucencySortPriority = 0;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Lighting)
	FLightingChannels LightingChannels;

	/** The component's proxy, or null: made by the scene, so null until the render state exists. */
	FPrimitiveSceneProxy* GetSceneProxy() const { return SceneProxy; }
	FPrimitiveComponentId GetPrimitiveSceneId() const { return ComponentId; }

	/**
	 * Makes the render proxy; the scene calls it on the game thread when the component is added. The
	 * caller owns the result (deleted on the render thread). Null: nothing to draw.
	 */
	virtual FPrimitiveSceneProxy* CreateSceneProxy() { return nullptr; }

	/** Whether the scene should have a proxy for the component: registered and rendered. */
	virtual bool ShouldComponentAddToScene() const;

	// Materials

	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const;
	virtual int32 GetNumMaterials() const { return 0; }
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
	/** Appends every material the component draws with. */
	virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials = false) const;

	// Rendering settings; a change marks the render state dirty

	void SetCastShadow(bool NewCastShadow);
	void SetRenderInMainPass(bool bValue);
	void SetRenderInDepthPass(bool bValue);
	void SetReceivesDecals(bool bNewReceivesDecals);
	void SetVisibleInRayTracing(bool bNewVisibleInRayTracing);
	void SetLightingChannels(bool bChannel0, bool bChannel1, bool bChannel2);
	/** Updates the bounds and sends the new transform and bounds to the proxy. */
	void SetBoundsScale(float NewBoundsScale);

	// Collision (kept as settings; this host simulates nothing)

	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	void SetCollisionProfileName(FName InCollisionProfileName) { CollisionProfileName = InCollisionProfileName; }
	FName GetCollisionProfileName() const { return CollisionProfileName; }

	//~ Begin UActorComponent Interface
	virtual bool ShouldCreateRenderState() const override { return true; }
	//~ End UActorComponent Interface

protected:
	//~ Begin UActorComponent Interface
	virtual void CreateRenderState_Concurrent(FRegisterComponentContext* Context) override;
	virtual void SendRenderTransform_Concurrent() override;
	virtual void DestroyRenderState_Concurrent() override;
	//~ End UActorComponent Interface

	//~ Begin USceneComponent Interface
	virtual void OnVisibilityChanged() override;
	virtual void OnHiddenInGameChanged() override;
	//~ End USceneComponent Interface

private:
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	FName CollisionProfileName;
};
