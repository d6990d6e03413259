#pragma once

#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"
#include "Materials/MaterialRelevance.h"
#include "RHIDefinitions.h"

#include "MeshComponent.generated.h"

class UMaterialInterface;

/**
 * A primitive that draws a mesh with one material per slot. A per-instance override replaces a slot's
 * material; the overlay material is drawn over every section.
 */
UCLASS(Abstract, BlueprintType)
class ENGINE_API UMeshComponent : public UPrimitiveComponent
{
	GENERATED_BODY()

public:
	UMeshComponent();

	/** Per-instance materials by slot; a null entry keeps the mesh's material. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	TArray<TObjectPtr<UMaterialInterface>> OverrideMaterials;

	/** Drawn over every section when set. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	TObjectPtr<UMaterialInterface> OverlayMaterial;

	/** Beyond this distance the overlay is not drawn; 0 draws it at every distance. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Rendering)
	float OverlayMaterialMaxDrawDistance = 0.0f;

	/** The override at ElementIndex when set, else null (meshes add their own materials). */
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	virtual int32 GetNumMaterials() const override { return OverrideMaterials.Num(); }
	/** Sets the override of one slot (growing the list) and marks the render state dirty. */
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;
	/** Every slot's GetMaterial that is set, then the overlay material when set. */
	virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials = false) const override;

	/** The names of the material slots, in slot order; none for a mesh without slots. */
	virtual TArray<FName> GetMaterialSlotNames() const { return TArray<FName>(); }
	virtual bool IsMaterialSlotNameValid(FName MaterialSlotName) const { return GetMaterialSlotNames().Contains(MaterialSlotName); }
	/** The slot named MaterialSlotName, or INDEX_NONE. */
	int32 GetMaterialIndex(FName MaterialSlotName) const { return GetMaterialSlotNames().Find(MaterialSlotName); }
	/** GetMaterial of every slot. */
	TArray<UMaterialInterface*> GetMaterials() const;

	UMaterialInterface* GetOverlayMaterial() const { return OverlayMaterial; }
	void SetOverlayMaterial(UMaterialInterface* NewOverlayMaterial);
	float GetOverlayMaterialMaxDrawDistance() const { return OverlayMaterialMaxDrawDistance; }
	void EmptyOverrideMaterials();

	/** The union of the used materials' relevance; a missing material counts as the default surface. */
	FMaterialRelevance GetMaterialRelevance(ERHIFeatureLevel::Type InFeatureLevel) const;
};
