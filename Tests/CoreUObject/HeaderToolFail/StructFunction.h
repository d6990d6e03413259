// expect: error: FStructFunction: only classes have reflected functions
#pragma once

#include "UObject/ObjectMacros.h"

#include "StructFunction.generated.h"

USTRUCT()
struct FStructFunction
{
	GENERATED_BODY()

	UFUNCTION()
	void Tick();
};
