/*
 * A static mesh component holds one mesh and draws its materials from the mesh's slots, with
 * component overrides taking priority. Its bounds come from the vertex positions of the mesh's
 * first LOD, transformed into world space and scaled by BoundsScale.
 */
#include "Components/StaticMeshComponent.h"

#include "Engine/StaticMesh.h"

UStaticMeshComponent::UStaticMeshComponent()
{
}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	check(IsInGameThread());
	if (StaticMesh.Get() == NewMesh)
	{
		// Returning false tells the caller nothing changed, and no bounds or render update is
		// done.
		return false;
	}
	StaticMesh = NewMesh;
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = Super::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (StaticMesh && StaticMesh->GetStaticMaterials().IsValidIndex(ElementIndex))
	{
		return StaticMesh->GetStaticMaterials()[ElementIndex].MaterialInterface;
	}
	return nullptr;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	return FMath::Max(Super::GetNumMaterials(), StaticMesh ? StaticMesh->GetStaticMaterials().Num() : 0);
}

TArray<FName> UStaticMeshComponent::GetMaterialSlotNames() const
{
	TArray<FName> Names;
	if (StaticMesh)
	{
		for (const FStaticMaterial& Material : StaticMesh->GetStaticMaterials())
		{
			Names.Add(Material.MaterialSlotName);
		}
	}
	return Names;
}

FBoxSphereBounds UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FStaticMeshRenderData* RenderData = StaticMesh ? StaticMesh->GetRenderData() : nullptr;
	// Without render data or LODs, the component falls back to point bounds at its location.
	if (!RenderData || RenderData->LODResources.IsEmpty())
	{
		return Super::CalcBounds(LocalToWorld);
	}
	const FPositionVertexBuffer& Positions = RenderData->LODResources[0].VertexBuffers.PositionVertexBuffer;
	// Each vertex position of LOD 0 grows the box until it contains them all.
	FBox Box(ForceInit);
	for (uint32 Vertex = 0; Vertex < Positions.GetNumVertices(); ++Vertex)
	{
		Box += FVector(Positions.VertexPosition(Vertex));
	}
	FBoxSphereBounds Result = FBoxSphereBounds(Box).TransformBy(LocalToWorld);
	// Extent and radius are scaled after the world transform, and the centre stays fixed.
	Result.BoxExtent *= BoundsScale;
	Result.SphereRadius *= BoundsScale;
	return Result;
}
