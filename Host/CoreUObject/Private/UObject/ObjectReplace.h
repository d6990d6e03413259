#pragma once

#include "UObject/Object.h"

namespace UE::CoreUObject::Private
{
	/**
	 * Makes Existing again as a new object of its class with Flags, at the same address and with the
	 * same index and serial number, so pointers and weak pointers to it stay good; it stays rooted if
	 * it was. The engine does this when an object is made under the name of one of the same class.
	 */
	UObject* ReconstructInPlace(UObject* Existing, EObjectFlags Flags);
} // namespace UE::CoreUObject::Private
