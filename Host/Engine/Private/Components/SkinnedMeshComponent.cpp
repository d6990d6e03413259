/*
 * Links a skinned component's render state to an FSkeletalMeshObject built from the asset's render
 * data. The mesh object is created before the base class creates the render state, and
 * CreateSceneProxy returns nothing without it. When render state is destroyed, the base class goes
 * first and the mesh object is then released and deleted by a render-thread command. Materials,
 * slot names and bounds come from the asset, with component overrides taking priority for
 * materials. A test hook sends vertex positions to the mesh object on the render thread.
 */
#include "Components/SkinnedMeshComponent.h"

#include "Components/SkeletalMeshComponent.h"

#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "RHICommandList.h"
#include "RenderingThread.h"
#include "SkeletalMeshSceneProxy.h"
#include "SkeletalRenderPublic.h"
#include "Tests/GPUSkinCacheTestControl.h"

USkinnedMeshComponent::USkinnedMeshComponent()
{
}

void USkinnedMeshComponent::SetSkinnedAssetAndUpdate(USkeletalMesh* NewMesh, bool bReinitPose)
{
	(void)bReinitPose;
	check(IsInGameThread());
	if (SkinnedAsset.Get() == NewMesh)
	{
		// Setting the same mesh again does nothing: bounds are not refreshed and render state is
		// not dirtied.
		return;
	}
	SkinnedAsset = NewMesh;
	UpdateBounds();
	MarkRenderStateDirty();
}

void USkinnedMeshComponent::CreateRenderState_Concurrent(FRegisterComponentContext* Context)
{
	FSkeletalMeshRenderData* RenderData = SkinnedAsset ? SkinnedAsset->GetResourceForRendering() : nullptr;
	// With no render data or no LODs, no mesh object is made, so CreateSceneProxy returns null.
	if (RenderData && !RenderData->LODRenderData.IsEmpty())
	{
		check(!MeshObject);
		MeshObject = new FSkeletalMeshObject(this, RenderData, GetWorld()->GetFeatureLevel());
	}
	// The base class runs after the mesh object exists.
	Super::CreateRenderState_Concurrent(Context);
}

void USkinnedMeshComponent::DestroyRenderState_Concurrent()
{
	// The base class runs first, so the proxy is removed before the mesh object is released.
	Super::DestroyRenderState_Concurrent();
	if (MeshObject)
	{
		// The proxy that read it was removed by a command queued before this one.
		FSkeletalMeshObject* OldMeshObject = MeshObject;
		MeshObject = nullptr;
		// Resources are released and the object is deleted on the render thread, in queue order
		// after earlier commands.
		ENQUEUE_RENDER_COMMAND(ReleaseSkeletalMeshObject)([OldMeshObject](FRHICommandListImmediate&) {
			OldMeshObject->ReleaseResources();
			delete OldMeshObject;
		});
	}
}

FPrimitiveSceneProxy* USkinnedMeshComponent::CreateSceneProxy()
{
	if (!MeshObject || !SkinnedAsset)
	{
		return nullptr;
	}
	return new FSkeletalMeshSceneProxy(this, SkinnedAsset->GetResourceForRendering());
}

UMaterialInterface* USkinnedMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// A material set on the component wins over the asset's slot. An index the asset does not have
	// gives null.
	if (UMaterialInterface* Override = Super::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (SkinnedAsset && SkinnedAsset->GetMaterials().IsValidIndex(ElementIndex))
	{
		return SkinnedAsset->GetMaterials()[ElementIndex].MaterialInterface;
	}
	return nullptr;
}

int32 USkinnedMeshComponent::GetNumMaterials() const
{
	// The count is the larger of the two. With no overrides and an asset with two slots, the
	// result is 2.
	return FMath::Max(Super::GetNumMaterials(), SkinnedAsset ? SkinnedAsset->GetMaterials().Num() : 0);
}

TArray<FName> USkinnedMeshComponent::GetMaterialSlotNames() const
{
	TArray<FName> Names;
	if (SkinnedAsset)
	{
		for (const FSkeletalMaterial& Material : SkinnedAsset->GetMaterials())
		{
			Names.Add(Material.MaterialSlotName);
		}
	}
	return Names;
}

FBoxSphereBounds USkinnedMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (!SkinnedAsset)
	{
		return Super::CalcBounds(LocalToWorld);
	}
	FBoxSphereBounds Result = SkinnedAsset->GetBounds().TransformBy(LocalToWorld);
	// Scaling happens after the transform: extent and radius grow, and the origin stays where it
	// was.
	Result.BoxExtent *= BoundsScale;
	Result.SphereRadius *= BoundsScale;
	return Result;
}

bool FGPUSkinCacheTestControl::WriteSkinnedPositions(USkinnedMeshComponent* Component, const TArray<FVector3f>& Positions)
{
	check(IsInGameThread());
	FSkeletalMeshObject* MeshObject = Component ? Component->MeshObject : nullptr;
	// The position count must equal the mesh object's vertex count exactly, and the call fails
	// when there is no mesh object.
	if (!MeshObject || uint32(Positions.Num()) != MeshObject->GetNumVertices())
	{
		return false;
	}
	// The mesh object is deleted by a command queued after this one, so the pointer stays good.
	ENQUEUE_RENDER_COMMAND(WriteSkinCachePositions)([MeshObject, Positions](FRHICommandListImmediate& RHICmdList) {
		MeshObject->UpdateSkinCachePositions_RenderThread(RHICmdList, Positions);
	});
	return true;
}

USkeletalMeshComponent::USkeletalMeshComponent()
{
}
