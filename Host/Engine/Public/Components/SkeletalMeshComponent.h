#pragma once

#include "Components/SkinnedMeshComponent.h"
#include "CoreMinimal.h"

#include "SkeletalMeshComponent.generated.h"

class USkeletalMesh;

/** Draws a skeletal mesh asset, skinned on the GPU. */
UCLASS(BlueprintType)
class ENGINE_API USkeletalMeshComponent : public USkinnedMeshComponent
{
	GENERATED_BODY()

public:
	USkeletalMeshComponent();

	USkeletalMesh* GetSkeletalMeshAsset() const { return GetSkinnedAsset(); }
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SetSkeletalMesh(NewMesh, true); }
	/** Changes the drawn mesh and recreates the render state. */
	void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true) { SetSkinnedAssetAndUpdate(NewMesh, bReinitPose); }
};
