#pragma once

#include "CoreMinimal.h"
#include "Serialization/BulkData.h"
#include "UObject/Object.h"

#include "BulkTestObject.generated.h"

/** An object with a bulk payload after its properties, under a custom version of its own. */
UCLASS()
class COREUOBJECTTESTTYPES_API UBulkTestObject : public UObject
{
	GENERATED_BODY()

public:
	static const FGuid CustomVersionKey;

	UPROPERTY()
	int32 Value = 0;

	FByteBulkData Payload;

	/** The stream's version of the custom version, as the last load saw it. */
	int32 LoadedCustomVersion = -2;

	/** When set, called as each object's payload has been saved, with the save still under way. */
	static void (*OnPayloadSaved)(const UBulkTestObject& Object);

	//~ Begin UObject Interface
	virtual void Serialize(FArchive& Ar) override;
	//~ End UObject Interface

	void SetPayload(const TArray<uint8>& Bytes);
	/** The payload's bytes through GetCopy; empty when it cannot be had. */
	TArray<uint8> CopyPayload(bool bDiscardInternalCopy);
};
