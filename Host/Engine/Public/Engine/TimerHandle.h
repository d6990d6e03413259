#pragma once

#include "CoreMinimal.h"

/** Names one timer of a timer manager; invalid until a timer is set through it. */
struct ENGINE_API FTimerHandle
{
	FTimerHandle() = default;

	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& Other) const { return Handle == Other.Handle; }
	bool operator!=(const FTimerHandle& Other) const { return Handle != Other.Handle; }

private:
	friend class FTimerManager;

	uint64 Handle = 0;
};
