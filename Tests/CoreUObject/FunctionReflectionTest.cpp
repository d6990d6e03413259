/*
 * Checks the reflection data made for UFunctionTestLibrary's functions: lookup by name and path,
 * function flags, parameters as properties with their flags and offsets, metadata, and calls
 * through ProcessEvent. A call builds a parameter block with FStructOnScope over the UFunction,
 * fills its fields through ParameterValue, runs ProcessEvent on an object, and reads the return
 * value and out parameters back from the same block.
 */
#include "CoreUObject.h"
#include "FunctionTestTypes.h"
#include "UObject/StructOnScope.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// Converting to a UTF-8 std::string lets gtest print readable values when a comparison fails.
	std::string Exact(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	// Returns null for an unknown name; callers that dereference the result depend on the name
	// being declared.
	UFunction* TestFunction(const TCHAR* Name)
	{
		return UFunctionTestLibrary::StaticClass()->FindFunctionByName(FName(Name));
	}

	template <typename T>
	T& ParameterValue(FStructOnScope& Parms, const TCHAR* Name)
	{
		// A block made from a UFunction has that function as its struct, so the parameter is found
		// as one of its properties, and ContainerPtrToValuePtr adds the property's offset to the
		// start of the block. check stops on an unknown name, and T must match the property's real
		// type because nothing here verifies it.
		FProperty* Property = static_cast<const UFunction*>(Parms.GetStruct())->FindPropertyByName(FName(Name));
		check(Property);
		return *Property->ContainerPtrToValuePtr<T>(Parms.GetStructMemory());
	}
}

TEST(FunctionReflection, FunctionsAreObjectsInsideTheirClassFoundByName)
{
	UClass* Class = UFunctionTestLibrary::StaticClass();
	UFunction* Add = Class->FindFunctionByName(TEXT("Add"));
	ASSERT_NE(Add, nullptr);
	EXPECT_EQ(Add->GetClass(), UFunction::StaticClass());
	EXPECT_EQ(Add->GetOuterUClass(), Class);
	EXPECT_EQ(Exact(Add->GetPathName()), "/Script/CoreUObjectTestTypes.FunctionTestLibrary:Add");
	// FindObject with a null outer resolves the full path to the same function object.
	EXPECT_EQ(FindObject<UFunction>(nullptr, TEXT("/Script/CoreUObjectTestTypes.FunctionTestLibrary:Add")), Add);
	EXPECT_EQ(Class->FindFunctionByName(TEXT("add")), Add) << "names ignore case, as FName does";
	EXPECT_EQ(Class->FindFunctionByName(TEXT("Missing")), nullptr);
	// FindFunction on an instance reaches the same UFunction as the lookup on its class.
	EXPECT_EQ(NewObject<UFunctionTestLibrary>()->FindFunction(TEXT("Bump")), Class->FindFunctionByName(TEXT("Bump")));
	// Lookup on the base class does not see functions declared in a subclass.
	EXPECT_EQ(UObject::StaticClass()->FindFunctionByName(TEXT("Add")), nullptr);

	TArray<FString> Names;
	// The field iterator's order must match declaration order, because the joined strings are
	// compared whole.
	for (TFieldIterator<UFunction> It(Class); It; ++It)
	{
		Names.Add(It->GetName());
	}
	const TArray<FString> Declared = {TEXT("Add"), TEXT("Describe"), TEXT("Split"), TEXT("AppendValue"), TEXT("LabelOf"), TEXT("Sum"), TEXT("Bump"),
		TEXT("Reset"), TEXT("GetCounter")};
	EXPECT_EQ(Exact(FString::Join(Names, TEXT(","))), Exact(FString::Join(Declared, TEXT(","))));
}

TEST(FunctionReflection, FunctionFlagsFollowTheDeclarationAndItsSpecifiers)
{
	struct FCase
	{
		const TCHAR* Name;
		EFunctionFlags Flags;
	};
	// The flags shared by all the static functions; Describe adds BlueprintPure, the two with out
	// parameters add HasOutParms, and the member functions drop Static.
	const EFunctionFlags StaticCallable = FUNC_Final | FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable;
	const FCase Cases[] = {
		{TEXT("Add"), StaticCallable},
		{TEXT("Describe"), StaticCallable | FUNC_BlueprintPure},
		{TEXT("Split"), StaticCallable | FUNC_HasOutParms},
		{TEXT("AppendValue"), StaticCallable | FUNC_HasOutParms},
		{TEXT("Bump"), FUNC_Final | FUNC_Native | FUNC_Public | FUNC_BlueprintCallable},
		{TEXT("Reset"), FUNC_Final | FUNC_Native | FUNC_Public | FUNC_Exec},
		{TEXT("GetCounter"), FUNC_Final | FUNC_Native | FUNC_Protected | FUNC_Const},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(Case.Name));
		UFunction* Function = TestFunction(Case.Name);
		ASSERT_NE(Function, nullptr);
		EXPECT_EQ(Function->FunctionFlags, Case.Flags);
	}
}

TEST(FunctionReflection, ParametersArePropertiesInDeclarationOrderWithTheReturnValueLast)
{
	UFunction* Describe = TestFunction(TEXT("Describe"));
	ASSERT_NE(Describe, nullptr);
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* CppType;
		EPropertyFlags Flags;
	};
	// The const FString& parameters carry OutParm, ReferenceParm and ConstParm although they are
	// only read, by-value parameters carry just Parm, and the return value is OutParm plus
	// ReturnParm.
	const FCase Expected[] = {
		{TEXT("Text"), TEXT("FString"), CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_ConstParm},
		{TEXT("Name"), TEXT("FName"), CPF_Parm},
		{TEXT("bLoud"), TEXT("bool"), CPF_Parm},
		{TEXT("Separator"), TEXT("FString"), CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_ConstParm},
		{TEXT("Scale"), TEXT("float"), CPF_Parm},
		{TEXT("ReturnValue"), TEXT("FString"), CPF_Parm | CPF_OutParm | CPF_ReturnParm},
	};
	// A function's own properties are its parameters with the return value included, which makes
	// six here, matching NumParms.
	const TArray<FProperty*>& Parameters = Describe->GetOwnProperties();
	ASSERT_EQ(Parameters.Num(), static_cast<int32>(UE_ARRAY_COUNT(Expected)));
	EXPECT_EQ(Describe->NumParms, Parameters.Num());
	for (int32 Index = 0; Index < Parameters.Num(); ++Index)
	{
		SCOPED_TRACE(Exact(Expected[Index].Name));
		EXPECT_EQ(Exact(Parameters[Index]->GetName()), Exact(Expected[Index].Name));
		EXPECT_EQ(Exact(Parameters[Index]->GetCPPType()), Exact(Expected[Index].CppType));
		EXPECT_EQ(Parameters[Index]->PropertyFlags, Expected[Index].Flags);
		// Each parameter must end inside the block: offset plus size lies between 1 and ParmsSize.
		EXPECT_GE(Parameters[Index]->GetOffset_ForInternal() + Parameters[Index]->GetSize(), 1);
		EXPECT_LE(Parameters[Index]->GetOffset_ForInternal() + Parameters[Index]->GetSize(), Describe->ParmsSize);
	}
	EXPECT_EQ(Describe->GetReturnProperty(), Parameters.Last());
	EXPECT_EQ(Describe->ReturnValueOffset, Parameters.Last()->GetOffset_ForInternal());

	struct FOtherCase
	{
		const TCHAR* Function;
		const TCHAR* Parameter;
		const TCHAR* CppType;
		EPropertyFlags Flags;
	};
	// A non-const reference array is expected as OutParm alone for Split but with ReferenceParm as
	// well for AppendValue, and a const struct reference gets the same flags as a const FString
	// reference.
	const FOtherCase Others[] = {
		{TEXT("Split"), TEXT("OutParts"), TEXT("TArray<FString>"), CPF_Parm | CPF_OutParm},
		{TEXT("AppendValue"), TEXT("Values"), TEXT("TArray<int32>"), CPF_Parm | CPF_OutParm | CPF_ReferenceParm},
		{TEXT("LabelOf"), TEXT("Object"), TEXT("UReflectionTestObject*"), CPF_Parm},
		{TEXT("Sum"), TEXT("Entry"), TEXT("FReflectionTestEntry"), CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_ConstParm},
		{TEXT("Sum"), TEXT("Offset"), TEXT("uint8"), CPF_Parm},
	};
	for (const FOtherCase& Case : Others)
	{
		SCOPED_TRACE(Exact(FString(Case.Function) + TEXT(".") + Case.Parameter));
		FProperty* Parameter = TestFunction(Case.Function)->FindPropertyByName(FName(Case.Parameter));
		ASSERT_NE(Parameter, nullptr);
		EXPECT_EQ(Exact(Parameter->GetCPPType()), Exact(Case.CppType));
		EXPECT_EQ(Parameter->PropertyFlags, Case.Flags);
	}
	UFunction* Reset = TestFunction(TEXT("Reset"));
	EXPECT_EQ(Reset->NumParms, 0);
	EXPECT_EQ(Reset->GetReturnProperty(), nullptr);
	// A function with no return value reports 0xFFFF as its return offset.
	EXPECT_EQ(Reset->ReturnValueOffset, 0xFFFF);
}

TEST(FunctionReflection, MetadataComesFromSpecifiersDocCommentsAndDefaultArguments)
{
	UFunction* Describe = TestFunction(TEXT("Describe"));
	struct FCase
	{
		const TCHAR* Function;
		const TCHAR* Key;
		const TCHAR* Value;
	};
	// ToolTip comes from the doc comment with its line break kept, each CPP_Default_ key holds a
	// default argument's text with floats written to six decimals, and a null object default is
	// written as None.
	const FCase Cases[] = {
		{TEXT("Add"), TEXT("Category"), TEXT("Math")},
		{TEXT("Add"), TEXT("ToolTip"), TEXT("Adds two numbers.")},
		{TEXT("Add"), TEXT("ModuleRelativePath"), TEXT("Public/FunctionTestTypes.h")},
		{TEXT("Describe"), TEXT("ToolTip"), TEXT("Writes Text, Name and Scale joined by Separator,\nupper-cased when bLoud.")},
		{TEXT("Describe"), TEXT("Keywords"), TEXT("join")},
		{TEXT("Describe"), TEXT("CPP_Default_bLoud"), TEXT("false")},
		{TEXT("Describe"), TEXT("CPP_Default_Separator"), TEXT("/")},
		{TEXT("Describe"), TEXT("CPP_Default_Scale"), TEXT("1.500000")},
		{TEXT("LabelOf"), TEXT("CPP_Default_Object"), TEXT("None")},
		{TEXT("Bump"), TEXT("CallInEditor"), TEXT("true")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(FString(Case.Function) + TEXT(" ") + Case.Key));
		UFunction* Function = TestFunction(Case.Function);
		ASSERT_TRUE(Function->HasMetaData(Case.Key));
		EXPECT_EQ(Exact(Function->GetMetaData(Case.Key)), Exact(Case.Value));
	}
	// Text has no default argument, so there is no key for it.
	EXPECT_FALSE(Describe->HasMetaData(TEXT("CPP_Default_Text")));
	EXPECT_FALSE(TestFunction(TEXT("Reset"))->HasMetaData(TEXT("ToolTip")));
	EXPECT_EQ(Exact(UFunctionTestLibrary::StaticClass()->GetMetaData(TEXT("ModuleRelativePath"))), "Public/FunctionTestTypes.h");
}

TEST(FunctionReflection, ProcessEventRunsTheNativeFunctionOverAParameterBlock)
{
	// The static functions are run on the class default object.
	UObject* Defaults = UFunctionTestLibrary::StaticClass()->GetDefaultObject();
	{
		FStructOnScope Parms(TestFunction(TEXT("Add")));
		ParameterValue<int32>(Parms, TEXT("A")) = 40;
		ParameterValue<int32>(Parms, TEXT("B")) = 2;
		Defaults->ProcessEvent(TestFunction(TEXT("Add")), Parms.GetStructMemory());
		EXPECT_EQ(ParameterValue<int32>(Parms, TEXT("ReturnValue")), 42);
	}
	{
		FStructOnScope Parms(TestFunction(TEXT("Describe")));
		ParameterValue<FString>(Parms, TEXT("Text")) = TEXT("cage");
		ParameterValue<FName>(Parms, TEXT("Name")) = FName(TEXT("lvl"));
		ParameterValue<bool>(Parms, TEXT("bLoud")) = true;
		ParameterValue<FString>(Parms, TEXT("Separator")) = TEXT("-");
		ParameterValue<float>(Parms, TEXT("Scale")) = 2.0f;
		Defaults->ProcessEvent(TestFunction(TEXT("Describe")), Parms.GetStructMemory());
		// Text, Name and Scale are joined by the separator and upper-cased because bLoud is true.
		EXPECT_EQ(Exact(ParameterValue<FString>(Parms, TEXT("ReturnValue"))), "CAGE-LVL-2.0");
	}
	{
		FStructOnScope Parms(TestFunction(TEXT("Split")));
		ParameterValue<FString>(Parms, TEXT("Text")) = TEXT("a,b,,c");
		Defaults->ProcessEvent(TestFunction(TEXT("Split")), Parms.GetStructMemory());
		// "a,b,,c" gives three parts: the empty piece between the two commas is dropped.
		EXPECT_EQ(ParameterValue<int32>(Parms, TEXT("ReturnValue")), 3);
		EXPECT_EQ(ParameterValue<TArray<FString>>(Parms, TEXT("OutParts")), (TArray<FString>{TEXT("a"), TEXT("b"), TEXT("c")}));
	}
	{
		FStructOnScope Parms(TestFunction(TEXT("AppendValue")));
		ParameterValue<TArray<int32>>(Parms, TEXT("Values")) = {1, 2};
		ParameterValue<int32>(Parms, TEXT("Value")) = 3;
		Defaults->ProcessEvent(TestFunction(TEXT("AppendValue")), Parms.GetStructMemory());
		// Values is passed by reference, so the function appends to the array held in the block.
		EXPECT_EQ(ParameterValue<TArray<int32>>(Parms, TEXT("Values")), (TArray<int32>{1, 2, 3}));
	}
	{
		FStructOnScope Parms(TestFunction(TEXT("Sum")));
		ParameterValue<TArray<int32>>(Parms, TEXT("Numbers")) = {1, 2, 3};
		ParameterValue<double>(Parms, TEXT("Scale")) = 0.5;
		ParameterValue<uint8>(Parms, TEXT("Offset")) = 10;
		ParameterValue<FReflectionTestEntry>(Parms, TEXT("Entry")).Label = TEXT("four");
		Defaults->ProcessEvent(TestFunction(TEXT("Sum")), Parms.GetStructMemory());
		EXPECT_EQ(ParameterValue<double>(Parms, TEXT("ReturnValue")), 17.0);
	}
}

TEST(FunctionReflection, MemberFunctionsRunOnTheObjectTheyAreCalledOn)
{
	UFunctionTestLibrary* First = NewObject<UFunctionTestLibrary>();
	UFunctionTestLibrary* Second = NewObject<UFunctionTestLibrary>();
	FStructOnScope Parms(TestFunction(TEXT("Bump")));
	ParameterValue<int32>(Parms, TEXT("By")) = 5;
	// Both calls share one block in which By stays 5, so Counter goes 5 then 10 and ReturnValue
	// holds the second call's result, while Second is left untouched.
	First->ProcessEvent(TestFunction(TEXT("Bump")), Parms.GetStructMemory());
	First->ProcessEvent(TestFunction(TEXT("Bump")), Parms.GetStructMemory());
	EXPECT_EQ(ParameterValue<int32>(Parms, TEXT("ReturnValue")), 10);
	EXPECT_EQ(First->Counter, 10);
	EXPECT_EQ(Second->Counter, 0);

	FStructOnScope CounterParms(TestFunction(TEXT("GetCounter")));
	// GetCounter is protected but can still be called through ProcessEvent.
	First->ProcessEvent(TestFunction(TEXT("GetCounter")), CounterParms.GetStructMemory());
	EXPECT_EQ(ParameterValue<int32>(CounterParms, TEXT("ReturnValue")), 10);

	FStructOnScope NoParms(TestFunction(TEXT("Reset")));
	// Reset has no parameters, so its block is empty and only the side effect on Counter is
	// checked.
	First->ProcessEvent(TestFunction(TEXT("Reset")), NoParms.GetStructMemory());
	EXPECT_EQ(First->Counter, 0);
}
