#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/Script.h"
#include "UObject/UnrealType.h"

/**
 * One call of a reflected function as its native thunk sees it: the object it runs on, the function,
 * and Locals, the caller's parameter block laid out by the function's parameter properties. The
 * thunk reads the parameters in declaration order, each once. Made by ProcessEvent for the length of
 * the call.
 */
struct COREUOBJECT_API FFrame
{
public:
	FFrame(UObject* InObject, UFunction* InNode, void* InLocals);
	FFrame(const FFrame&) = delete;
	FFrame& operator=(const FFrame&) = delete;

	UFunction* Node;
	UObject* Object;
	uint8* Locals;

	/** The parameter the last step read, and where its value lies in Locals. */
	FProperty* MostRecentProperty = nullptr;
	uint8* MostRecentPropertyAddress = nullptr;

	/** Copies the next parameter, which must be a TProperty, into Result (a value of its C++ type). */
	template <typename TProperty>
	void StepCompiledIn(void* Result)
	{
		FProperty* Property = StepToNextParameter();
		checkf(CastField<TProperty>(Property), TEXT("%s: parameter %s is read as the wrong property type"), *GetFunctionName(), *Property->GetName());
		Property->CopyValue(Result, MostRecentPropertyAddress);
	}

	/** The next parameter's value where it lies in Locals, for a reference the function may change. */
	template <typename TProperty, typename TNativeType>
	TNativeType& StepCompiledInRef(void* TemporaryBuffer)
	{
		(void)TemporaryBuffer;
		FProperty* Property = StepToNextParameter();
		checkf(CastField<TProperty>(Property), TEXT("%s: parameter %s is read as the wrong property type"), *GetFunctionName(), *Property->GetName());
		return *reinterpret_cast<TNativeType*>(MostRecentPropertyAddress);
	}

	/** Ends the reading of parameters; every parameter but the return value must have been read. */
	void Finish() const;

private:
	FProperty* StepToNextParameter();
	FString GetFunctionName() const;

	int32 NextPropertyIndex = 0;
};
