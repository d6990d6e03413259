#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"

#include "SkinnedMeshComponent.generated.h"

class FSkeletalMeshObject;
class USkeletalMesh;

/**
 * A mesh component that draws a skinned mesh. While its render state exists it has a mesh object,
 * the render-thread owner of the skinned vertices (the GPU skin cache's output), and a scene proxy
 * that hands them out.
 */
UCLASS(Abstract, BlueprintType)
class ENGINE_API USkinnedMeshComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	USkinnedMeshComponent();

	/**
	 * The render-thread skinning state: made with the render state when the mesh has LOD 0 render
	 * data, deleted on the render thread when the render state goes. Null otherwise.
	 */
	FSkeletalMeshObject* MeshObject = nullptr;

	/** The drawn mesh, or null. */
	USkeletalMesh* GetSkinnedAsset() const { return SkinnedAsset; }
	/** Changes the drawn mesh and recreates the render state. */
	virtual void SetSkinnedAssetAndUpdate(USkeletalMesh* NewMesh, bool bReinitPose = true);

	//~ Begin UPrimitiveComponent Interface
	virtual FPrimitiveSceneProxy* CreateSceneProxy() override;
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	/** The mesh's slots, or more when overrides were set past them. */
	virtual int32 GetNumMaterials() const override;
	//~ End UPrimitiveComponent Interface

	//~ Begin UMeshComponent Interface
	virtual TArray<FName> GetMaterialSlotNames() const override;
	//~ End UMeshComponent Interface

	//~ Begin USceneComponent Interface
	/** The mesh's bounds placed at LocalToWorld, scaled by BoundsScale; a point without a mesh. */
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	//~ End USceneComponent Interface

protected:
	//~ Begin UActorComponent Interface
	virtual void CreateRenderState_Concurrent(FRegisterComponentContext* Context) override;
	virtual void DestroyRenderState_Concurrent() override;
	//~ End UActorComponent Interface

private:
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Mesh)
	TObjectPtr<USkeletalMesh> SkinnedAsset;
};
