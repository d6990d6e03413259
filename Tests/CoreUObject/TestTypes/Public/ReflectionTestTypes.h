#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/SoftObjectPtr.h"

#include "ReflectionTestTypes.generated.h"

/** A struct holding an object reference, to check that references inside structs are followed. */
USTRUCT()
struct FReflectionTestEntry
{
	GENERATED_BODY()

	UPROPERTY()
	FString Label;

	UPROPERTY()
	TObjectPtr<UObject> Target;
};

/**
 * Every kind of reflected member the object system supports, each with the specifiers the
 * editor and serialisation react to.
 */
UCLASS(BlueprintType)
class COREUOBJECTTESTTYPES_API UReflectionTestObject : public UObject
{
	GENERATED_BODY()

public:
	/** A count shown read-only. */
	UPROPERTY(VisibleAnywhere, Category = "Counts")
	int32 Count = 7;

	// Scale the artist may edit.
	UPROPERTY(EditAnywhere, Category = "Counts", meta = (ClampMin = "0", DisplayName = "Scale Factor"))
	float Scale = 1.5f;

	UPROPERTY()
	double Precise = 0.25;

	UPROPERTY()
	bool bEnabled = true;

	UPROPERTY()
	FString Label = TEXT("default");

	UPROPERTY()
	FName Tag;

	UPROPERTY()
	TArray<int32> Numbers;

	UPROPERTY()
	TArray<FString> Names;

	UPROPERTY()
	TArray<FVector3f> Points;

	UPROPERTY()
	FBox3f Box = FBox3f(ForceInit);

	UPROPERTY()
	FGuid Id;

	UPROPERTY(EditAnywhere, EditFixedSize, Category = "Links")
	TArray<FReflectionTestEntry> Entries;

	UPROPERTY()
	TObjectPtr<UObject> Strong;

	UPROPERTY()
	TArray<TObjectPtr<UObject>> StrongList;

	UPROPERTY()
	TWeakObjectPtr<UObject> Weak;

	UPROPERTY()
	TSoftObjectPtr<UObject> Soft;

	UPROPERTY(Transient)
	int32 TransientCounter = 3;

	/** Not reflected: invisible to serialisation and to the collector. */
	int32 NativeOnly = 0;
};
