#pragma once

#include "CoreMinimal.h"

class UObject;

/** Finds objects by outer and name, and the objects inside an outer. */
namespace UE::CoreUObject::Private
{
	void HashObject(UObject* Object);
	void UnhashObject(UObject* Object);
	UObject* FindObjectInOuter(const UObject* Outer, FName Name);
	void GetDirectInners(const UObject* Outer, TArray<UObject*>& OutInners);
}
