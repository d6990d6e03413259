// expect: error: OnCooked: 'BlueprintNativeEvent' functions are not supported by this header tool
#pragma once

#include "UObject/Object.h"

#include "EventFunction.generated.h"

UCLASS()
class UEventFunction : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintNativeEvent)
	void OnCooked();
};
