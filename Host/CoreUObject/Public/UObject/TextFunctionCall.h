#pragma once

#include "CoreMinimal.h"
#include "UObject/StructOnScope.h"

class FProperty;
class UFunction;
class UObject;

/**
 * One call of a reflected function whose inputs are given as text in the engine's import-text form,
 * as a script or a command line gives them: each input is imported into a parameter block in
 * declaration order, the function runs through ProcessEvent, and its outputs can be read back as
 * text. The block lives as long as this object, so inputs and outputs stay readable after the call.
 * Game thread.
 */
class COREUOBJECT_API FTextFunctionCall
{
public:
	explicit FTextFunctionCall(UFunction* InFunction);

	/** The parameters a caller gives, in order: all but the return value and the outputs (non-const references not marked UPARAM(ref)). */
	static TArray<FProperty*> GetInputParameters(const UFunction* Function);
	/** What the function gives back: the parameters it may change (non-const references), then the return value. */
	static TArray<FProperty*> GetOutputParameters(const UFunction* Function);
	/** How many inputs a call must give: trailing inputs with a default (the function's CPP_Default_<Name> metadata) may be left out. */
	static int32 GetNumRequiredInputs(const UFunction* Function);
	/** The inputs as a usage line: "<Name: Type> ... [<Name: Type> = Default]". */
	static FString DescribeInputs(const UFunction* Function);

	/**
	 * Imports Arguments, one per input in order; an input left out takes its default. False with
	 * OutError, naming the argument, on a wrong number of arguments or a text that is not a value of
	 * its parameter (an object path must name an existing object of the parameter's class).
	 */
	bool ImportArguments(const TArray<FString>& Arguments, FString& OutError);

	/** Runs the function on Object, a static function's being its class's default object. Needs imported arguments. */
	void Invoke(UObject* Object);

	/** A parameter's value in the block, and the same as text in the engine's export form. */
	const void* GetValue(const FProperty* Parameter) const;
	FString ExportValue(const FProperty* Parameter) const;

	UFunction* GetFunction() const { return Function; }

private:
	UFunction* Function;
	FStructOnScope Parms;
	bool bArgumentsImported = false;
};
