#pragma once

#include "CoreMinimal.h"
#include "ReflectionTestTypes.h"
#include "UObject/Object.h"

#include "FunctionTestTypes.generated.h"

/**
 * Reflected functions with every kind of parameter the header tool reflects: by value, by const
 * reference, outputs, a UPARAM(ref) in-out array, objects, structs, defaults, and a member function.
 */
UCLASS()
class COREUOBJECTTESTTYPES_API UFunctionTestLibrary : public UObject
{
	GENERATED_BODY()

public:
	/** Adds two numbers. */
	UFUNCTION(BlueprintCallable, Category = "Math")
	static int32 Add(int32 A, int32 B);

	/**
	 * Writes Text, Name and Scale joined by Separator,
	 * upper-cased when bLoud.
	 */
	UFUNCTION(BlueprintPure, Category = "Text", meta = (Keywords = "join"))
	static FString Describe(const FString& Text, FName Name, bool bLoud = false, const FString& Separator = TEXT("/"), float Scale = 1.5f);

	/** Splits Text at commas into OutParts; returns how many there are. */
	UFUNCTION(BlueprintCallable)
	static int32 Split(const FString& Text, TArray<FString>& OutParts);

	/** Appends Value to Values, which it changes in place. */
	UFUNCTION(BlueprintCallable)
	static void AppendValue(UPARAM(ref) TArray<int32>& Values, int32 Value);

	/** The Label of Object, or "none" without one. */
	UFUNCTION(BlueprintCallable)
	static FString LabelOf(UReflectionTestObject* Object = nullptr);

	/** Sum of Numbers times Scale, plus Offset and the Entry's label length. */
	UFUNCTION(BlueprintCallable)
	static double Sum(const TArray<int32>& Numbers, double Scale, uint8 Offset, const FReflectionTestEntry& Entry);

	/** Adds By to Counter and returns the new count. */
	UFUNCTION(BlueprintCallable, CallInEditor)
	int32 Bump(int32 By);

	UFUNCTION(Exec)
	void Reset();

	UPROPERTY()
	int32 Counter = 0;

protected:
	UFUNCTION()
	int32 GetCounter() const { return Counter; }
};
