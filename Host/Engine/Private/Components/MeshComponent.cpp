/*
 * Keeps a mesh component's per-slot override materials and an optional overlay material, and
 * reports them for rendering. Each setter marks the render state dirty only when the value
 * actually changes.
 */
#include "Components/MeshComponent.h"

#include "Materials/Material.h"
#include "Materials/MaterialInterface.h"

UMeshComponent::UMeshComponent()
{
	CastShadow = true;
}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex].Get() : nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	// The array grows with null slots: setting index 3 on an empty array makes four slots, and
	// slots 0 to 2 are null, which GetMaterial reports as no override.
	if (OverrideMaterials.Num() <= ElementIndex)
	{
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	if (OverrideMaterials[ElementIndex].Get() != Material)
	{
		OverrideMaterials[ElementIndex] = Material;
		MarkRenderStateDirty();
	}
}

void UMeshComponent::GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials) const
{
	Super::GetUsedMaterials(OutMaterials, bGetDebugMaterials);
	if (OverlayMaterial)
	{
		OutMaterials.Add(OverlayMaterial);
	}
}

TArray<UMaterialInterface*> UMeshComponent::GetMaterials() const
{
	TArray<UMaterialInterface*> Materials;
	for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
	{
		Materials.Add(GetMaterial(Index));
	}
	return Materials;
}

void UMeshComponent::SetOverlayMaterial(UMaterialInterface* NewOverlayMaterial)
{
	if (OverlayMaterial.Get() != NewOverlayMaterial)
	{
		OverlayMaterial = NewOverlayMaterial;
		MarkRenderStateDirty();
	}
}

void UMeshComponent::EmptyOverrideMaterials()
{
	if (!OverrideMaterials.IsEmpty())
	{
		OverrideMaterials.Reset();
		MarkRenderStateDirty();
	}
}

FMaterialRelevance UMeshComponent::GetMaterialRelevance(ERHIFeatureLevel::Type InFeatureLevel) const
{
	FMaterialRelevance Result;
	for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
	{
		const UMaterialInterface* Material = GetMaterial(Index);
		// A slot with no material counts as the default surface material, so empty slots still add
		// relevance.
		Result |= (Material ? Material : UMaterial::GetDefaultMaterial(MD_Surface))->GetRelevance_Concurrent(InFeatureLevel);
	}
	if (OverlayMaterial)
	{
		Result |= OverlayMaterial->GetRelevance_Concurrent(InFeatureLevel);
	}
	return Result;
}
