#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"

#include "Material.generated.h"

/** A material asset. */
UCLASS(BlueprintType)
class ENGINE_API UMaterial : public UMaterialInterface
{
	GENERATED_BODY()
};
