// expect: error: Pick: parameters with defaults must come last
#pragma once

#include "UObject/Object.h"

#include "DefaultBeforeRequired.generated.h"

UCLASS()
class UDefaultBeforeRequired : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable)
	static int32 Pick(int32 First = 1, int32 Second);
};
