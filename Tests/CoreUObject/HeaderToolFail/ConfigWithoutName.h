// expect: error: config needs the name of a configuration file
#pragma once

#include "UObject/Object.h"

#include "ConfigWithoutName.generated.h"

UCLASS(config)
class UConfigWithoutName : public UObject
{
	GENERATED_BODY()
};
