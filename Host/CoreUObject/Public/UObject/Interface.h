#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/**
 * The class side of a native interface: a UINTERFACE UFoo derives from it, and its I-class IFoo is what
 * implementing classes inherit. Cast<IFoo> finds IFoo inside an object through its class's interface list.
 */
class COREUOBJECT_API UInterface : public UObject
{
	DECLARE_CLASS_INTRINSIC(UInterface, UObject, COREUOBJECT_API)

public:
	UInterface() = default;
};
