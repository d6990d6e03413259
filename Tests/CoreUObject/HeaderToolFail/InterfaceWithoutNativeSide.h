// expect: error: UINTERFACE UInterfaceWithoutNativeSide is not followed by class IInterfaceWithoutNativeSide
#pragma once

#include "UObject/Interface.h"

#include "InterfaceWithoutNativeSide.generated.h"

UINTERFACE()
class UInterfaceWithoutNativeSide : public UInterface
{
	GENERATED_BODY()
};

class INamedOtherwise
{
	GENERATED_BODY()
};
