// expect: error: Use: parameter Target: object parameters are raw pointers, not TObjectPtr
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "ObjectPtrParameter.generated.h"

UCLASS()
class UObjectPtrParameter : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable)
	static void Use(TObjectPtr<UObject> Target);
};
