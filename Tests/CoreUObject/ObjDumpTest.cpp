#include "CoreUObject.h"
#include "Misc/SelfRegisteringExec.h"
#include "ReflectionTestTypes.h"

#include <gtest/gtest.h>

namespace
{
	FString RunCommand(const TCHAR* Command)
	{
		FStringOutputDevice Out;
		EXPECT_TRUE(FSelfRegisteringExec::StaticExec(nullptr, Command, Out));
		return Out;
	}
}

TEST(ObjDump, PrintsEveryPropertyInTextExportFormByCategory)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/Dump"));
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>(Package, TEXT("Dumped"));
	Object->Numbers = {4, 5};
	Object->Label = TEXT("plain");
	Object->Names = {TEXT("quoted")};
	Object->Box += FVector3f(-1, 0, 0.5f);
	Object->Entries.Add_GetRef(FReflectionTestEntry()).Target = Object;

	const FString Output = RunCommand(TEXT("obj dump /Game/Tests/Dump.Dumped"));
	TArray<FString> Lines;
	Output.ParseIntoArrayLines(Lines);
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
	ASSERT_GE(Lines.Num(), static_cast<int32>(UE_ARRAY_COUNT(Expected)));
	for (int32 Index = 0; Index < static_cast<int32>(UE_ARRAY_COUNT(Expected)); ++Index)
	{
		EXPECT_TRUE(Lines[Index].Equals(Expected[Index], ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Lines[Index]);
	}
	EXPECT_TRUE(Output.Contains(TEXT("=== Links properties ===\n  Entries=((Label=\"\",Target=\"ReflectionTestObject'/Game/Tests/Dump.Dumped'\"))"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Output.Contains(TEXT("  Soft=None"), ESearchCase::CaseSensitive));
}

TEST(ObjDump, FindsClassDefaultObjectsAndReportsUnknownPaths)
{
	const FString Dump = RunCommand(TEXT("obj dump /Script/CoreUObjectTestTypes.Default__ReflectionTestObject"));
	EXPECT_TRUE(Dump.StartsWith(TEXT("*** Property dump for object 'ReflectionTestObject /Script/CoreUObjectTestTypes.Default__ReflectionTestObject' ***")));
	EXPECT_TRUE(Dump.Contains(TEXT("  TransientCounter=3")));
	EXPECT_TRUE(RunCommand(TEXT("obj dump /Game/Nowhere.Nothing")).Contains(TEXT("Object /Game/Nowhere.Nothing not found")));
}
