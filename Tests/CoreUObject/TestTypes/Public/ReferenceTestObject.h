#pragma once

#include "BulkTestObject.h"
#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/SoftObjectPtr.h"

#include "ReferenceTestObject.generated.h"

/** References typed to one class, in each form a property can hold one, to check what a load binds to them. */
UCLASS()
class COREUOBJECTTESTTYPES_API UReferenceTestObject : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	TObjectPtr<UBulkTestObject> Bulk;

	UPROPERTY()
	TArray<TObjectPtr<UBulkTestObject>> BulkList;

	UPROPERTY()
	TWeakObjectPtr<UBulkTestObject> WeakBulk;

	UPROPERTY()
	TSoftObjectPtr<UBulkTestObject> SoftBulk;
};
