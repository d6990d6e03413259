// expect: error: UOverloaded::Scale is reflected twice; reflected functions cannot be overloaded
#pragma once

#include "UObject/Object.h"

#include "OverloadedFunction.generated.h"

UCLASS()
class UOverloaded : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable)
	static int32 Scale(int32 Value);

	UFUNCTION(BlueprintCallable)
	static float Scale(float Value);
};
