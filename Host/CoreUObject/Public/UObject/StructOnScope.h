#pragma once

#include "CoreMinimal.h"

class UStruct;

/**
 * Memory for one value of a reflected struct, or for the parameter block of a function, built with
 * every property at its default when made and destroyed with the scope. Not copyable.
 */
class COREUOBJECT_API FStructOnScope
{
public:
	FStructOnScope() = default;
	explicit FStructOnScope(const UStruct* InStruct);
	~FStructOnScope();
	FStructOnScope(const FStructOnScope&) = delete;
	FStructOnScope& operator=(const FStructOnScope&) = delete;

	const UStruct* GetStruct() const { return Struct; }
	uint8* GetStructMemory() { return Memory; }
	const uint8* GetStructMemory() const { return Memory; }
	bool IsValid() const { return Struct && Memory; }

private:
	const UStruct* Struct = nullptr;
	uint8* Memory = nullptr;
};
