// expect: error: Move: the default value 'FVector3f\(1, 2, 3\)' of parameter Offset cannot be reflected
#pragma once

#include "UObject/Object.h"

#include "UnreflectableDefault.generated.h"

UCLASS()
class UUnreflectableDefault : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable)
	static void Move(FVector3f Offset = FVector3f(1, 2, 3));
};
