#pragma once

#include "CoreMinimal.h"

/** A primitive component's identity in the scene: a number given once, never reused. 0 is none. */
class FPrimitiveComponentId
{
public:
	FPrimitiveComponentId() = default;

	bool IsValid() const { return PrimIDValue > 0; }
	bool operator==(FPrimitiveComponentId OtherId) const { return PrimIDValue == OtherId.PrimIDValue; }
	bool operator!=(FPrimitiveComponentId OtherId) const { return PrimIDValue != OtherId.PrimIDValue; }
	friend uint32 GetTypeHash(FPrimitiveComponentId Id) { return Id.PrimIDValue; }

	uint32 PrimIDValue = 0;
};
