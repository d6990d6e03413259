// expect: error: IInterfaceWithProperty: an interface's I-class has no reflected members here
#pragma once

#include "UObject/Interface.h"

#include "InterfaceWithProperty.generated.h"

UINTERFACE()
class UInterfaceWithProperty : public UInterface
{
	GENERATED_BODY()
};

class IInterfaceWithProperty
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Count = 0;
};
