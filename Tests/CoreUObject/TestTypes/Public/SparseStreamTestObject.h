#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "SparseStreamTestObject.generated.h"

/**
 * An object that writes Tail at stream offset TailOffset, after its tagged properties, leaving the
 * bytes between unwritten: a stream past 2 GiB that costs address space but almost no memory, so
 * tests reach the 2 GiB limits of archives cheaply. TailOffset must lie past the tagged properties.
 */
UCLASS()
class COREUOBJECTTESTTYPES_API USparseStreamTestObject : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	int32 Value = 0;

	UPROPERTY()
	int64 TailOffset = 0;

	int32 Tail = 0;

	//~ Begin UObject Interface
	virtual void Serialize(FArchive& Ar) override;
	//~ End UObject Interface
};
