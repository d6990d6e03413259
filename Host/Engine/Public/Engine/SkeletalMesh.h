#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "SkeletalMesh.generated.h"

/** A skinned mesh asset. */
UCLASS(BlueprintType)
class ENGINE_API USkeletalMesh : public UObject
{
	GENERATED_BODY()
};
