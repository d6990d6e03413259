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

	/**
	 * Warns, naming Caller, when Name (of an object inside Outer, not a package) holds '.' or ':', the
	 * characters that separate a path's objects: no path finds such an object, so a reference saved to it is lost.
	 */
	void WarnOfNameNoPathFinds(const TCHAR* Caller, const UObject* Outer, FName Name);
}
