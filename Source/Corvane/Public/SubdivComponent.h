#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtr.h"

#include "SubdivComponent.generated.h"

class USkeletalMeshComponent;
class USubdivInfo;

/**
 * Draws a cooked USubdivInfo as a GPU-subdivided surface (static in P1). A mesh component, so artists
 * can assign materials per slot; the render proxy does the drawing, this object chooses the level,
 * resolves materials and bounds, and hides the source mesh it replaces while it draws. Game thread,
 * except CreateSceneProxy, which may run on a render-state worker.
 */
UCLASS(ClassGroup = (Rendering), DefaultToInstanced, meta = (BlueprintSpawnableComponent), hidecategories = (Mobility, Trigger))
class CORVANE_API USubdivComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	USubdivComponent();
	virtual ~USubdivComponent() override;

	/** The drawn asset. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel")
	TObjectPtr<USubdivInfo> SubdivInfo;

	/** The skinned mesh whose GPU skin cache drives the cage; also the mesh this component replaces on screen. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Instanced, Category = "Zephrel")
	TObjectPtr<USkeletalMeshComponent> SourceSkeletalMeshComponent;

	/** The asset's TablesChangeCount when the world subsystem last configured this component. */
	int32 RememberedTablesChangeCount = -1;

	/**
	 * Displayed subdivision level: 0 = cage (control mesh), 1..SubdivInfo->MaxLevel = subdivided.
	 * Changing this re-inits the render proxy at the new pre-cooked level (instant; no re-cook).
	 */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel", meta = (ClampMin = "0", UIMin = "0"))
	int32 SubdivLevel = 0;

	/** Use a separate subdivision level for Movie Render Queue renders. Subdiv Level then applies to the viewport and Play only. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel", meta = (DisplayName = "Subdiv Only Render"))
	bool bSubdivOnlyRender = false;

	/** Subdivision level used only by Movie Render Queue renders. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel",
		meta = (ClampMin = "0", UIMin = "0", DisplayName = "Render Subdiv Level", EditCondition = "bSubdivOnlyRender"))
	int32 RenderSubdivLevel = 2;

	/** The stale-format warning was given. */
	bool bWarnedStaleFormat = false;
	/** The missing-material-slots warning was given. */
	bool bWarnedNoMaterialSlots = false;
	/** Every slot's effective material, then the effective overlay (null included), at the last check. */
	TArray<TWeakObjectPtr<UMaterialInterface>> LastMaterials;
	/** Last cage positions taken from the frame stream; null when none. */
	TSharedPtr<const TArray<FVector3f>> StreamedCage;
	/** Sample time (sample plus blend weight) of StreamedCage; negative when none. */
	double CurrentAlembicSampleTime = -1.0;

	/** The level to display: RenderSubdivLevel in movie renders when bSubdivOnlyRender is set, else SubdivLevel. */
	int32 GetEffectiveSubdivLevel() const;
	/** The asset is set and has the current stencil format; warns once per component about a stale one. */
	bool IsSubdivInfoUsable() const;
	/** The asset is set and was cooked from an Alembic cache. */
	bool IsAlembicSource() const;
	/** Whether a proxy made now would draw: a usable asset whose effective level is cooked and has points. */
	bool WillDrawSubdivision() const;
	UMeshComponent* GetSourceMeshComponent() const;
	/** Override, then live source slot, then asset slot, then the default surface material; never null. */
	UMaterialInterface* GetEffectiveSectionMaterial(int32 SlotIndex) const;
	/** This component's overlay, else the source's, else null. */
	UMaterialInterface* GetEffectiveOverlayMaterial() const;

	/** Hides the source (main pass, depth pass, shadow) and shows this component exactly when it draws. */
	void UpdateVisibility();
	/** Gives a live source its main pass, depth pass and shadow back. */
	void RestoreSourceVisibility();
	/** Rebuilds LastMaterials; when it changed, stores it and marks the render state dirty. */
	void RefreshMaterialsIfChanged();
	/** Copies a live source's lighting channels when they differ, and marks the render state dirty. */
	void RefreshLightingChannelsIfChanged();

	//~ Begin UObject Interface
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
	//~ End UObject Interface

	//~ Begin UActorComponent Interface
	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	//~ End UActorComponent Interface

	//~ Begin UPrimitiveComponent Interface
	virtual UMaterialInterface* GetMaterial(int32 SlotIndex) const override;
	virtual int32 GetNumMaterials() const override;
	virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials = false) const override;
	virtual FPrimitiveSceneProxy* CreateSceneProxy() override;
	//~ End UPrimitiveComponent Interface

	//~ Begin UMeshComponent Interface
	virtual TArray<FName> GetMaterialSlotNames() const override;
	//~ End UMeshComponent Interface

	//~ Begin USceneComponent Interface
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	virtual bool IsVisible() const override;
	//~ End USceneComponent Interface

protected:
	//~ Begin UActorComponent Interface
	virtual void OnRegister() override;
	virtual void OnUnregister() override;
	//~ End UActorComponent Interface

private:
	/** The source component when it is set and alive. */
	USkeletalMeshComponent* ResolveSource() const;
	/** The effective material list LastMaterials is compared with. */
	TArray<TWeakObjectPtr<UMaterialInterface>> MakeMaterialList() const;
};
