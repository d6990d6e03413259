/*
 * Runs reflected functions against a parameter block. ProcessEvent checks the call, wraps the
 * object, function and block in an FFrame, and passes that frame to the function's Invoke. The
 * frame steps through the function's own properties in declaration order and records each
 * property's address in the block. Finish then checks that every input was read.
 */
#include "UObject/Stack.h"

#include "UObject/Class.h"
#include "UObject/Object.h"

// FFrame

FFrame::FFrame(UObject* InObject, UFunction* InNode, void* InLocals)
	: Node(InNode), Object(InObject), Locals(static_cast<uint8*>(InLocals))
{
}

FProperty* FFrame::StepToNextParameter()
{
	const TArray<FProperty*>& Parameters = Node->GetOwnProperties();
	// Reading beyond the declared inputs, or reaching the return value, fails here instead of
	// handing out an address outside the inputs.
	checkf(NextPropertyIndex < Parameters.Num() && !Parameters[NextPropertyIndex]->HasAnyPropertyFlags(CPF_ReturnParm),
		TEXT("%s reads more parameters than it declares"), *GetFunctionName());
	FProperty* Property = Parameters[NextPropertyIndex++];
	MostRecentProperty = Property;
	MostRecentPropertyAddress = Property->ContainerPtrToValuePtr<uint8>(Locals);
	return Property;
}

void FFrame::Finish() const
{
	// The return value counts in NumParms but is never stepped to. So a function with NumParms 3
	// and a return value must end with NextPropertyIndex at 2.
	const int32 NumInputs = Node->GetReturnProperty() ? Node->NumParms - 1 : Node->NumParms;
	checkf(NextPropertyIndex == NumInputs, TEXT("%s read %d of its %d parameters"), *GetFunctionName(), NextPropertyIndex, NumInputs);
}

FString FFrame::GetFunctionName() const
{
	return Node->GetPathName();
}

// UObject

UFunction* UObject::FindFunction(FName InName) const
{
	return GetClass()->FindFunctionByName(InName);
}

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Function = FindFunction(InName);
	checkf(Function, TEXT("%s has no function %s"), *GetClass()->GetName(), *InName.ToString());
	return Function;
}

void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	check(IsInGameThread());
	check(Function);
	checkf(IsA(Function->GetOuterUClass()), TEXT("%s is not a %s, whose function %s it was asked to run"), *GetFullName(),
		*Function->GetOuterUClass()->GetName(), *Function->GetName());
	checkf(Function->ParmsSize == 0 || Parms, TEXT("%s needs a parameter block"), *Function->GetName());
	FFrame Stack(this, Function, Parms);
	// An offset of 0xFFFF marks a function without a return value, which then gets a null return
	// address.
	uint8* ReturnValueAddress = Function->ReturnValueOffset != 0xFFFF ? static_cast<uint8*>(Parms) + Function->ReturnValueOffset : nullptr;
	Function->Invoke(this, Stack, ReturnValueAddress);
}
