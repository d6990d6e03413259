/*
 * Runs the "obj dump" console command through FSelfRegisteringExec and compares its text output.
 * It covers an instance's property values grouped by category, a class default object, an unknown
 * path, and a class's reflected functions with their flags and metadata.
 */
#include "CoreUObject.h"
#include "Misc/SelfRegisteringExec.h"
#include "ReflectionTestTypes.h"

#include <gtest/gtest.h>

namespace
{
	// The command must be handled without a world, and the whole output gathered by the string
	// device is returned.
	FString RunCommand(const TCHAR* Command)
	{
		FStringOutputDevice Out;
		EXPECT_TRUE(FSelfRegisteringExec::StaticExec(nullptr, Command, Out));
		return Out;
	}
}

TEST(ObjDump, PrintsEveryPropertyInTextExportFormByCategory)
{
	// The package path and the object name together form the path passed to the command.
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/Dump"));
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>(Package, TEXT("Dumped"));
	Object->Numbers = {4, 5};
	Object->Label = TEXT("plain");
	Object->Names = {TEXT("quoted")};
	// Adding one point to Box makes Min and Max that same point and marks it valid, as the
	// expected line spells out.
	Object->Box += FVector3f(-1, 0, 0.5f);
	// The entry points back at the dumped object, so its Target is printed as a quoted path
	// reference.
	Object->Entries.Add_GetRef(FReflectionTestEntry()).Target = Object;

	const FString Output = RunCommand(TEXT("obj dump /Game/Tests/Dump.Dumped"));
	TArray<FString> Lines;
	Output.ParseIntoArrayLines(Lines);
	// These lines must come first, in this order; properties not set here print their defaults,
	// such as Count=7.
	const TCHAR* Expected[] = {
		TEXT("*** Property dump for object 'ReflectionTestObject /Game/Tests/Dump.Dumped' ***"),
		TEXT("=== Counts properties ==="),
		TEXT("  Count=7"),
		TEXT("  Scale=1.500000"),
		TEXT("=== ReflectionTestObject properties ==="),
		TEXT("  Precise=0.250000"),
		TEXT("  bEnabled=True"),
		TEXT("  Label=plain"),
		TEXT("  Tag=None"),
		TEXT("  Numbers=(4,5)"),
		TEXT("  Names=(\"quoted\")"),
		TEXT("  Points=()"),
		TEXT("  Box=(Min=(X=-1.000000,Y=0.000000,Z=0.500000),Max=(X=-1.000000,Y=0.000000,Z=0.500000),IsValid=True)"),
		TEXT("  Id=00000000000000000000000000000000"),
	};
	// More lines may follow, and only this leading part is compared line by line.
	ASSERT_GE(Lines.Num(), static_cast<int32>(UE_ARRAY_COUNT(Expected)));
	for (int32 Index = 0; Index < static_cast<int32>(UE_ARRAY_COUNT(Expected)); ++Index)
	{
		EXPECT_TRUE(Lines[Index].Equals(Expected[Index], ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Lines[Index]);
	}
	// The Links section is matched as a substring because its place in the output is not fixed
	// here.
	EXPECT_TRUE(Output.Contains(TEXT("=== Links properties ===\n  Entries=((Label=\"\",Target=\"ReflectionTestObject'/Game/Tests/Dump.Dumped'\"))"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Output.Contains(TEXT("  Soft=None"), ESearchCase::CaseSensitive));
}

TEST(ObjDump, FindsClassDefaultObjectsAndReportsUnknownPaths)
{
	const FString Dump = RunCommand(TEXT("obj dump /Script/CoreUObjectTestTypes.Default__ReflectionTestObject"));
	EXPECT_TRUE(Dump.StartsWith(TEXT("*** Property dump for object 'ReflectionTestObject /Script/CoreUObjectTestTypes.Default__ReflectionTestObject' ***")));
	// The class default object prints its own default for TransientCounter.
	EXPECT_TRUE(Dump.Contains(TEXT("  TransientCounter=3")));
	EXPECT_TRUE(RunCommand(TEXT("obj dump /Game/Nowhere.Nothing")).Contains(TEXT("Object /Game/Nowhere.Nothing not found")));
}

TEST(ObjDump, ListsTheFunctionsOfAClassWithTheirFlagsAndMetadata)
{
	const FString Dump = RunCommand(TEXT("obj dump /Script/CoreUObjectTestTypes.FunctionTestLibrary"));
	TArray<FString> Lines;
	Dump.ParseIntoArrayLines(Lines);
	// Each function is printed as a declaration with its default arguments, then its flags and
	// metadata sorted by key; the line break in ToolTip is escaped as backslash n.
	const TCHAR* Expected[] = {
		TEXT("*** Property dump for object 'Class /Script/CoreUObjectTestTypes.FunctionTestLibrary' ***"),
		TEXT("=== FunctionTestLibrary functions ==="),
		TEXT("  static int32 Add(int32 A, int32 B)"),
		TEXT("    FunctionFlags=Final|Native|Static|Public|BlueprintCallable"),
		TEXT("    Category=Math"),
		TEXT("    ModuleRelativePath=Public/FunctionTestTypes.h"),
		TEXT("    ToolTip=Adds two numbers."),
		TEXT("  static FString Describe(const FString& Text, FName Name, bool bLoud = false, const FString& Separator = \"/\", float Scale = 1.500000)"),
		TEXT("    FunctionFlags=Final|Native|Static|Public|BlueprintCallable|BlueprintPure"),
		TEXT("    Category=Text"),
		TEXT("    CPP_Default_bLoud=false"),
		TEXT("    CPP_Default_Scale=1.500000"),
		TEXT("    CPP_Default_Separator=/"),
		TEXT("    Keywords=join"),
		TEXT("    ModuleRelativePath=Public/FunctionTestTypes.h"),
		TEXT("    ToolTip=Writes Text, Name and Scale joined by Separator,\\nupper-cased when bLoud."),
		TEXT("  static int32 Split(const FString& Text, TArray<FString>& OutParts)"),
		TEXT("    FunctionFlags=Final|Native|Static|Public|HasOutParms|BlueprintCallable"),
	};
	ASSERT_GE(Lines.Num(), static_cast<int32>(UE_ARRAY_COUNT(Expected)));
	for (int32 Index = 0; Index < static_cast<int32>(UE_ARRAY_COUNT(Expected)); ++Index)
	{
		EXPECT_TRUE(Lines[Index].Equals(Expected[Index], ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Lines[Index]);
	}
	// These declarations and flags need only appear somewhere in the output, each as a whole line.
	for (const TCHAR* Declaration : {TEXT("  static void AppendValue(TArray<int32>& Values, int32 Value)"),
			 TEXT("  static FString LabelOf(UReflectionTestObject* Object = None)"),
			 TEXT("  static double Sum(const TArray<int32>& Numbers, double Scale, uint8 Offset, const FReflectionTestEntry& Entry)"),
			 TEXT("  int32 Bump(int32 By)"), TEXT("  void Reset()"), TEXT("  int32 GetCounter() const"),
			 TEXT("    FunctionFlags=Final|Native|Protected|Const")})
	{
		EXPECT_TRUE(Lines.ContainsByPredicate([&](const FString& Line) { return Line.Equals(Declaration, ESearchCase::CaseSensitive); }))
			<< TCHAR_TO_UTF8(Declaration) << "\n"
			<< TCHAR_TO_UTF8(*Dump);
	}
}
