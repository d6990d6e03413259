/*
 * Tests a text front end to reflected function calls: each function of UFunctionTestLibrary is
 * looked up by name, its arguments imported from strings, the call invoked, and every output
 * exported back to text. CallWithText drives that path in order and stops at ImportArguments, so a
 * refused argument list never reaches Invoke. Static functions run on the class default object,
 * and a member function runs on whatever object is passed. The tests pin argument counting,
 * defaults, object lookup by path, parse errors and which parameters count as inputs or outputs.
 */
#include "CoreUObject.h"
#include "FunctionTestTypes.h"
#include "UObject/TextFunctionCall.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// Converts to UTF-8 so gtest compares and prints against plain char literals.
	std::string Exact(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	UFunction* TestFunction(const TCHAR* Name)
	{
		return UFunctionTestLibrary::StaticClass()->FindFunctionByName(FName(Name));
	}

	/** The outputs of a call as "Name=Value" lines, or "error: <text>" when the arguments were refused. */
	std::string CallWithText(const TCHAR* FunctionName, const TArray<FString>& Arguments, UObject* Object = nullptr)
	{
		UFunction* Function = TestFunction(FunctionName);
		FTextFunctionCall Call(Function);
		FString Error;
		if (!Call.ImportArguments(Arguments, Error))
		{
			return "error: " + Exact(Error);
		}
		// Static functions still need an object to run on, so the class default object stands in
		// when none is given; Bump relies on receiving the caller's object instead.
		Call.Invoke(Object ? Object : UFunctionTestLibrary::StaticClass()->GetDefaultObject());
		std::string Outputs;
		// Outputs come in the order GetOutputParameters returns them, so out parameters are listed
		// before ReturnValue, as the Split case expects.
		for (const FProperty* Output : FTextFunctionCall::GetOutputParameters(Function))
		{
			Outputs += Exact(Output->GetName() + TEXT("=") + Call.ExportValue(Output)) + "\n";
		}
		return Outputs;
	}
}

TEST(TextFunctionCall, InputsAreImportedInOrderAndOutputsExportedAfterTheCall)
{
	struct FCase
	{
		const TCHAR* Function;
		TArray<FString> Arguments;
		const char* Outputs;
	};
	// Worked cases: -0x10 plus +1 is -16 + 1 = -15, so hex and signs parse; bLoud upper-cases Text
	// and Name; Split drops the empty field in a,b,,c and reports 3; Sum is (1+2+3) * 0.5 = 3,
	// plus 10, plus 4 for the length of four, giving 17.
	const FCase Cases[] = {
		{TEXT("Add"), {TEXT("40"), TEXT("2")}, "ReturnValue=42\n"},
		{TEXT("Add"), {TEXT("-0x10"), TEXT("+1")}, "ReturnValue=-15\n"},
		{TEXT("Describe"), {TEXT("cage"), TEXT("lvl"), TEXT("True"), TEXT(" : "), TEXT("0.25")}, "ReturnValue=CAGE : LVL : 0.25\n"},
		{TEXT("Split"), {TEXT("a,b,,c")}, "OutParts=(\"a\",\"b\",\"c\")\nReturnValue=3\n"},
		{TEXT("AppendValue"), {TEXT("(1,2)"), TEXT("3")}, "Values=(1,2,3)\n"},
		{TEXT("Sum"), {TEXT("(1,2,3)"), TEXT("0.5"), TEXT("10"), TEXT("(Label=\"four\")")}, "ReturnValue=17.000000\n"},
		{TEXT("Reset"), {}, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(Case.Function));
		EXPECT_EQ(CallWithText(Case.Function, Case.Arguments), Case.Outputs);
	}
}

TEST(TextFunctionCall, TrailingInputsLeftOutTakeTheirDefaults)
{
	// With only the two required inputs, bLoud is false, Separator is / and Scale is 1.5; a third
	// argument yes is read as true.
	EXPECT_EQ(CallWithText(TEXT("Describe"), {TEXT("cage"), TEXT("lvl")}), "ReturnValue=cage/lvl/1.5\n");
	EXPECT_EQ(CallWithText(TEXT("Describe"), {TEXT("cage"), TEXT("lvl"), TEXT("yes")}), "ReturnValue=CAGE/LVL/1.5\n");
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {}), "ReturnValue=none\n");
	// Text and Name have no default, so two inputs are required; the bracketed entries below are
	// the optional ones with their defaults.
	EXPECT_EQ(FTextFunctionCall::GetNumRequiredInputs(TestFunction(TEXT("Describe"))), 2);
	EXPECT_EQ(Exact(FTextFunctionCall::DescribeInputs(TestFunction(TEXT("Describe")))),
		"<Text: FString> <Name: FName> [<bLoud: bool> = false] [<Separator: FString> = \"/\"] [<Scale: float> = 1.500000]");
	EXPECT_EQ(Exact(FTextFunctionCall::DescribeInputs(TestFunction(TEXT("Split")))), "<Text: FString>");
}

TEST(TextFunctionCall, ObjectInputsNameObjectsOfTheParameterClass)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/TextCall"));
	UReflectionTestObject* Labelled = NewObject<UReflectionTestObject>(Package, TEXT("Labelled"), RF_Public | RF_Standalone);
	Labelled->Label = TEXT("the label");
	// An object of the wrong class at a valid path, for the class check below.
	NewObject<UFunctionTestLibrary>(Package, TEXT("Library"), RF_Public | RF_Standalone);
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {TEXT("/Game/Tests/TextCall.Labelled")}), "ReturnValue=the label\n");
	// A class-qualified path resolves to the same object as the bare path, and None binds null.
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {TEXT("ReflectionTestObject'/Game/Tests/TextCall.Labelled'")}), "ReturnValue=the label\n");
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {TEXT("None")}), "ReturnValue=none\n");
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {TEXT("/Game/Tests/TextCall.Library")}),
		"error: argument 1 (Object): '/Game/Tests/TextCall.Library' is a FunctionTestLibrary, not a ReflectionTestObject");
	EXPECT_EQ(CallWithText(TEXT("LabelOf"), {TEXT("/Game/Tests/TextCall.Missing")}),
		"error: argument 1 (Object): no object '/Game/Tests/TextCall.Missing', in memory or in a saved package");
}

TEST(TextFunctionCall, AWrongNumberOfArgumentsOrATextOfTheWrongTypeIsRefusedBeforeTheCall)
{
	struct FCase
	{
		const TCHAR* Function;
		TArray<FString> Arguments;
		const char* Error;
	};
	// Arity messages follow the counts: a fixed count, a range when defaults exist, 0 or 1, no
	// arguments, and singular for one; Split refuses a second argument because OutParts is not an
	// input; 4294967296 is 2^32, past int32, and 300 is past the uint8 maximum of 255.
	const FCase Cases[] = {
		{TEXT("Add"), {TEXT("1")}, "error: Add takes 2 arguments (A, B), not 1"},
		{TEXT("Add"), {TEXT("1"), TEXT("2"), TEXT("3")}, "error: Add takes 2 arguments (A, B), not 3"},
		{TEXT("Describe"), {TEXT("x")}, "error: Describe takes 2 to 5 arguments (Text, Name, bLoud, Separator, Scale), not 1"},
		{TEXT("LabelOf"), {TEXT("None"), TEXT("None")}, "error: LabelOf takes 0 or 1 arguments (Object), not 2"},
		{TEXT("Reset"), {TEXT("now")}, "error: Reset takes no arguments, not 1"},
		{TEXT("Split"), {TEXT("a"), TEXT("(x)")}, "error: Split takes 1 argument (Text), not 2"},
		{TEXT("Add"), {TEXT("one"), TEXT("2")}, "error: argument 1 (A): 'one' is not a whole number"},
		{TEXT("Add"), {TEXT("1"), TEXT("2 3")}, "error: argument 2 (B): unexpected '3' after the value"},
		{TEXT("Add"), {TEXT("1"), TEXT("4294967296")}, "error: argument 2 (B): '4294967296' is out of range for int32"},
		{TEXT("Describe"), {TEXT("x"), TEXT("y"), TEXT("perhaps")}, "error: argument 3 (bLoud): 'perhaps' is not a boolean (True or False)"},
		{TEXT("Sum"), {TEXT("1,2"), TEXT("1"), TEXT("0"), TEXT("()")}, "error: argument 1 (Numbers): '1,2' is not a TArray<int32>: it must be written in parentheses"},
		{TEXT("Sum"), {TEXT("()"), TEXT("1"), TEXT("300"), TEXT("()")}, "error: argument 3 (Offset): '300' is out of range for uint8"},
		{TEXT("Sum"), {TEXT("()"), TEXT("1"), TEXT("0"), TEXT("(Name=\"x\")")}, "error: argument 4 (Entry): ReflectionTestEntry has no member 'Name'"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(FString(Case.Function) + TEXT(" ") + FString::Join(Case.Arguments, TEXT(" | "))));
		EXPECT_EQ(CallWithText(Case.Function, Case.Arguments), Case.Error);
	}
}

TEST(TextFunctionCall, OutputsAreNotInputsAndReferenceInputsAreBoth)
{
	const auto Names = [](const TArray<FProperty*>& Parameters) {
		TArray<FString> Result;
		for (const FProperty* Parameter : Parameters)
		{
			Result.Add(Parameter->GetName());
		}
		return Exact(FString::Join(Result, TEXT(",")));
	};
	EXPECT_EQ(Names(FTextFunctionCall::GetInputParameters(TestFunction(TEXT("Split")))), "Text");
	EXPECT_EQ(Names(FTextFunctionCall::GetOutputParameters(TestFunction(TEXT("Split")))), "OutParts,ReturnValue");
	// The UPARAM(ref) array Values is both an input and an output, while a plain non-const
	// reference like OutParts is output only.
	EXPECT_EQ(Names(FTextFunctionCall::GetInputParameters(TestFunction(TEXT("AppendValue")))), "Values,Value");
	EXPECT_EQ(Names(FTextFunctionCall::GetOutputParameters(TestFunction(TEXT("AppendValue")))), "Values");
	EXPECT_EQ(Names(FTextFunctionCall::GetInputParameters(TestFunction(TEXT("Describe")))), "Text,Name,bLoud,Separator,Scale");
	EXPECT_EQ(Names(FTextFunctionCall::GetOutputParameters(TestFunction(TEXT("Describe")))), "ReturnValue");
}

TEST(TextFunctionCall, AMemberFunctionRunsOnTheObjectGiven)
{
	// A fresh object starts Counter at 0, so 0 + 4 = 4 then 4 + 3 = 7 shows both calls ran on it
	// rather than on the default object.
	UFunctionTestLibrary* Object = NewObject<UFunctionTestLibrary>();
	EXPECT_EQ(CallWithText(TEXT("Bump"), {TEXT("4")}, Object), "ReturnValue=4\n");
	EXPECT_EQ(CallWithText(TEXT("Bump"), {TEXT("3")}, Object), "ReturnValue=7\n");
	EXPECT_EQ(Object->Counter, 7);
}
