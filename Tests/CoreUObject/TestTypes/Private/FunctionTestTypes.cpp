/*
 * Native bodies of UFunctionTestLibrary's functions, each giving a small predictable result from
 * its arguments. Bump and Reset share Counter.
 */
#include "FunctionTestTypes.h"

int32 UFunctionTestLibrary::Add(int32 A, int32 B)
{
	return A + B;
}

FString UFunctionTestLibrary::Describe(const FString& Text, FName Name, bool bLoud, const FString& Separator, float Scale)
{
	// For example, ("a", "b", false, "-", 1.5f) gives "a-b-1.5".
	const FString Joined = Text + Separator + Name.ToString() + Separator + FString::SanitizeFloat(Scale);
	return bLoud ? Joined.ToUpper() : Joined;
}

int32 UFunctionTestLibrary::Split(const FString& Text, TArray<FString>& OutParts)
{
	// The true argument culls empty parts, so "a,,b" yields 2 parts.
	return Text.ParseIntoArray(OutParts, TEXT(","), true);
}

void UFunctionTestLibrary::AppendValue(TArray<int32>& Values, int32 Value)
{
	Values.Add(Value);
}

FString UFunctionTestLibrary::LabelOf(UReflectionTestObject* Object)
{
	return Object ? Object->Label : FString(TEXT("none"));
}

double UFunctionTestLibrary::Sum(const TArray<int32>& Numbers, double Scale, uint8 Offset, const FReflectionTestEntry& Entry)
{
	double Total = 0.0;
	for (const int32 Number : Numbers)
	{
		Total += Number;
	}
	// For example, {1,2}, 2.0, 3 and Label "ab" give 3*2+3+2 = 11.
	return Total * Scale + Offset + Entry.Label.Len();
}

int32 UFunctionTestLibrary::Bump(int32 By)
{
	// Counter keeps its sum between calls until Reset sets it back to 0.
	Counter += By;
	return Counter;
}

void UFunctionTestLibrary::Reset()
{
	Counter = 0;
}
