/*
 * Calls a reflected function from text arguments. Input parameters are parsed in declaration order
 * into a parameter block built from the function, and trailing inputs that have a default in the
 * function's metadata may be left out. After Invoke, outputs can be read back raw or as text.
 * ImportArguments must succeed before Invoke. The static helpers let usage text be built without a
 * call object.
 */
#include "UObject/TextFunctionCall.h"

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"

namespace
{
	/** A parameter's default lives in its function's metadata, as the engine keeps it. */
	FString DefaultKey(const FProperty* Parameter)
	{
		return FString(TEXT("CPP_Default_")) + Parameter->GetName();
	}

	bool IsOutput(const FProperty* Parameter)
	{
		// A parameter with CPF_OutParm and CPF_ReferenceParm but no CPF_ConstParm passes both this
		// test and IsInput. It is therefore read from the arguments and also reported as an
		// output.
		return Parameter->HasAnyPropertyFlags(CPF_ReturnParm)
			|| (Parameter->HasAnyPropertyFlags(CPF_OutParm) && !Parameter->HasAnyPropertyFlags(CPF_ConstParm));
	}

	bool IsInput(const FProperty* Parameter)
	{
		return !Parameter->HasAnyPropertyFlags(CPF_ReturnParm)
			&& (!Parameter->HasAnyPropertyFlags(CPF_OutParm) || Parameter->HasAnyPropertyFlags(CPF_ReferenceParm));
	}

	/** "3 arguments", "3 or 4 arguments", "no arguments". */
	FString DescribeCount(int32 Min, int32 Max)
	{
		if (Max == 0)
		{
			return FString(TEXT("no arguments"));
		}
		const TCHAR* Noun = Min == 1 && Max == 1 ? TEXT("argument") : TEXT("arguments");
		if (Min == Max)
		{
			return FString::Printf(TEXT("%d %s"), Max, Noun);
		}
		// Adjacent counts are joined with "or" and wider ranges with "to": (1, 2) gives "1 or 2
		// arguments", and (0, 3) gives "0 to 3 arguments".
		return FString::Printf(TEXT("%d %s %d %s"), Min, Max == Min + 1 ? TEXT("or") : TEXT("to"), Max, Noun);
	}

	bool IsTextType(const FProperty* Parameter)
	{
		// DescribeInputs puts quotes around the defaults of these types.
		return CastField<FStrProperty>(Parameter) || CastField<FNameProperty>(Parameter) || CastField<FTextProperty>(Parameter);
	}
}

FTextFunctionCall::FTextFunctionCall(UFunction* InFunction)
	: Function(InFunction), Parms(InFunction)
{
}

TArray<FProperty*> FTextFunctionCall::GetInputParameters(const UFunction* Function)
{
	TArray<FProperty*> Inputs;
	for (FProperty* Parameter : Function->GetOwnProperties())
	{
		if (IsInput(Parameter))
		{
			Inputs.Add(Parameter);
		}
	}
	return Inputs;
}

TArray<FProperty*> FTextFunctionCall::GetOutputParameters(const UFunction* Function)
{
	TArray<FProperty*> Outputs;
	for (FProperty* Parameter : Function->GetOwnProperties())
	{
		if (IsOutput(Parameter) && !Parameter->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			Outputs.Add(Parameter);
		}
	}
	// The return value goes last, after the out parameters, wherever it sits among the properties.
	if (FProperty* ReturnValue = Function->GetReturnProperty())
	{
		Outputs.Add(ReturnValue);
	}
	return Outputs;
}

int32 FTextFunctionCall::GetNumRequiredInputs(const UFunction* Function)
{
	const TArray<FProperty*> Inputs = GetInputParameters(Function);
	int32 NumRequired = Inputs.Num();
	// Only a trailing run of defaulted inputs is optional. For inputs (A, B, C) with defaults on A
	// and C, the count stops at B, so two are required.
	while (NumRequired > 0 && Function->HasMetaData(*DefaultKey(Inputs[NumRequired - 1])))
	{
		--NumRequired;
	}
	return NumRequired;
}

FString FTextFunctionCall::DescribeInputs(const UFunction* Function)
{
	const TArray<FProperty*> Inputs = GetInputParameters(Function);
	const int32 NumRequired = GetNumRequiredInputs(Function);
	TArray<FString> Parts;
	for (int32 Index = 0; Index < Inputs.Num(); ++Index)
	{
		const FProperty* Input = Inputs[Index];
		FString Part = FString::Printf(TEXT("<%s: %s>"), *Input->GetName(), *Input->GetCPPType());
		if (Index >= NumRequired)
		{
			const FString& Default = Function->GetMetaData(*DefaultKey(Input));
			// Optional inputs print as, for example, [<Name: FString> = "x"]. Required ones print
			// as plain <Name: type>.
			Part = FString::Printf(TEXT("[%s = %s]"), *Part, IsTextType(Input) ? *(FString(TEXT("\"")) + Default + TEXT("\"")) : *Default);
		}
		Parts.Add(Part);
	}
	return FString::Join(Parts, TEXT(" "));
}

bool FTextFunctionCall::ImportArguments(const TArray<FString>& Arguments, FString& OutError)
{
	// The flag is cleared first, so after a failed import Invoke is refused even if an earlier
	// import succeeded.
	bArgumentsImported = false;
	const TArray<FProperty*> Inputs = GetInputParameters(Function);
	const int32 NumRequired = GetNumRequiredInputs(Function);
	if (Arguments.Num() < NumRequired || Arguments.Num() > Inputs.Num())
	{
		TArray<FString> Names;
		for (const FProperty* Input : Inputs)
		{
			Names.Add(Input->GetName());
		}
		const FString Listed = Names.IsEmpty() ? FString() : FString::Printf(TEXT(" (%s)"), *FString::Join(Names, TEXT(", ")));
		// This produces, for example, "Foo takes 1 or 2 arguments (A, B), not 3".
		OutError = FString::Printf(TEXT("%s takes %s%s, not %d"), *Function->GetName(), *DescribeCount(NumRequired, Inputs.Num()), *Listed, Arguments.Num());
		return false;
	}
	for (int32 Index = 0; Index < Inputs.Num(); ++Index)
	{
		const FProperty* Input = Inputs[Index];
		const bool bGiven = Index < Arguments.Num();
		// Missing trailing arguments use their metadata default text, which is parsed the same way
		// as given text.
		const FString Text = bGiven ? Arguments[Index] : Function->GetMetaData(*DefaultKey(Input));
		const FString Where = bGiven ? FString::Printf(TEXT("argument %d (%s)"), Index + 1, *Input->GetName())
									 : FString::Printf(TEXT("the default of %s"), *Input->GetName());
		FStringOutputDevice Errors;
		// A null return means the text did not parse, and the messages collected in Errors become
		// the error. Inputs before this one keep the values already written into the block.
		const TCHAR* End = Input->ImportText_Direct(*Text, Input->ContainerPtrToValuePtr<void>(Parms.GetStructMemory()), nullptr, PPF_None, &Errors);
		if (!End)
		{
			OutError = FString::Printf(TEXT("%s: %s"), *Where, *Errors.TrimEnd());
			return false;
		}
		// Anything left after the parsed value, apart from whitespace, is rejected. Extra words
		// after a valid value therefore fail the argument.
		const FString Rest = FString(End).TrimStartAndEnd();
		if (!Rest.IsEmpty())
		{
			OutError = FString::Printf(TEXT("%s: unexpected '%s' after the value"), *Where, *Rest);
			return false;
		}
	}
	bArgumentsImported = true;
	return true;
}

void FTextFunctionCall::Invoke(UObject* Object)
{
	checkf(bArgumentsImported, TEXT("%s is called before its arguments were imported"), *Function->GetName());
	Object->ProcessEvent(Function, Parms.GetStructMemory());
}

const void* FTextFunctionCall::GetValue(const FProperty* Parameter) const
{
	// Only parameters of this call's own function map into its block.
	check(Parameter->GetOwnerStruct() == Function);
	return Parameter->ContainerPtrToValuePtr<void>(Parms.GetStructMemory());
}

FString FTextFunctionCall::ExportValue(const FProperty* Parameter) const
{
	FString Text;
	Parameter->ExportTextItem_Direct(Text, GetValue(Parameter), nullptr, nullptr, PPF_None);
	return Text;
}
