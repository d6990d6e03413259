#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"

#include "StaticMeshComponent.generated.h"

class UStaticMesh;

/** Places a static mesh asset. It keeps the mesh, its materials and its bounds; it has no render proxy here. */
UCLASS(BlueprintType)
class ENGINE_API UStaticMeshComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	UStaticMeshComponent();

	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	/** Changes the mesh; false when it is the same. Updates the bounds and recreates the render state. */
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);

	//~ Begin UPrimitiveComponent Interface
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	/** The mesh's slots, or more when overrides were set past them. */
	virtual int32 GetNumMaterials() const override;
	//~ End UPrimitiveComponent Interface

	//~ Begin UMeshComponent Interface
	virtual TArray<FName> GetMaterialSlotNames() const override;
	//~ End UMeshComponent Interface

	//~ Begin USceneComponent Interface
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	//~ End USceneComponent Interface

private:
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = StaticMesh)
	TObjectPtr<UStaticMesh> StaticMesh;
};
