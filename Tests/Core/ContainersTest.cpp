/*
 * Tests TArray's allocation, element ownership, searching, sorting and growth when an argument
 * points into the array itself, plus the bounds check and the ensure raised when a ranged for loop
 * sees the array change. TMap and TSet lookups and the exact integer hash values are checked as
 * well.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

TEST(TArray, EmptyFreesAndResetKeeps)
{
	TArray<int32> Values;
	Values.Init(7, 100);
	// 100 int32 values take at least 400 bytes.
	EXPECT_GE(Values.GetAllocatedSize(), 400u);
	// Reset sets the count to zero but keeps the capacity; Empty then releases the allocation.
	Values.Reset();
	EXPECT_EQ(Values.Num(), 0);
	EXPECT_GE(Values.Max(), 100);
	Values.Empty();
	EXPECT_EQ(Values.GetAllocatedSize(), 0u);
}

TEST(TArray, MoveLeavesSourceEmpty)
{
	TArray<FString> Source = {TEXT("a"), TEXT("b")};
	TArray<FString> Target = MoveTemp(Source);
	EXPECT_EQ(Source.Num(), 0);
	EXPECT_EQ(Target.Num(), 2);
	EXPECT_EQ(Target[1], FString(TEXT("b")));
}

TEST(TArray, InsertRemoveAndOwnership)
{
	// Shared pointers count their owners, so a leaked or doubly destroyed element shows.
	auto Tracked = std::make_shared<int>(1);
	{
		TArray<std::shared_ptr<int>> Values;
		for (int32 I = 0; I < 10; ++I)
		{
			Values.Add(Tracked);
		}
		// Trace of owners: 10 added, the insert makes 11, RemoveAt(0, 4) leaves 7, and
		// RemoveAtSwap leaves 6. The count is 6 plus Tracked itself, which makes 7. SetNum(2) then
		// destroys four copies, leaving 3.
		Values.Insert(Tracked, 3);
		Values.RemoveAt(0, 4);
		Values.RemoveAtSwap(0);
		EXPECT_EQ(Values.Num(), 6);
		EXPECT_EQ(Tracked.use_count(), 7);
		Values.SetNum(2);
		EXPECT_EQ(Tracked.use_count(), 3);
	}
	EXPECT_EQ(Tracked.use_count(), 1);
}

TEST(TArray, SearchesSortsAndCompares)
{
	TArray<int32> Values = {5, 3, 9, 3};
	EXPECT_EQ(Values.Find(3), 1);
	EXPECT_EQ(Values.FindLast(3), 3);
	EXPECT_EQ(Values.Find(4), INDEX_NONE);
	EXPECT_EQ(Values.IndexOfByPredicate([](int32 V) { return V > 6; }), 2);
	// Remove deletes every match and returns how many it removed: both 3s, leaving {5, 9}.
	EXPECT_EQ(Values.Remove(3), 2);
	Values.Sort();
	EXPECT_EQ(Values, (TArray<int32>{5, 9}));
	EXPECT_EQ(Values.AddUnique(5), 0);
	// AddUnique returns the index of an existing equal element (5 at 0), or else appends and
	// returns the new index (1 at 2).
	EXPECT_EQ(Values.AddUnique(1), 2);
}

TEST(TArray, RangedForReportsAChangeOfSize)
{
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	TArray<int32> Values = {1, 2, 3};
	int32 Visited = 0;
	// Adding during a ranged for loop ends the iteration after the current element and raises one
	// ensure, so only the first element is visited.
	for (int32 Value : Values)
	{
		++Visited;
		if (Value == 1)
		{
			Values.Add(4);
		}
	}
	EXPECT_EQ(Visited, 1);
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
}

TEST(TArrayDeathTest, OutOfRangeIndexStops)
{
	TArray<int32> Values = {1};
	// The death message must name both the index and the size.
	EXPECT_DEATH((void)Values[1], "Array index out of bounds: 1 into an array of size 1");
}

TEST(TMap, AddsFindsAndRemoves)
{
	TMap<int32, FString> Map;
	Map.Add(1, TEXT("one"));
	Map.Add(2, TEXT("two"));
	Map.Add(3, TEXT("three"));
	// Adding an existing key replaces its value rather than adding a second entry, so Num stays 3.
	Map.Add(2, TEXT("TWO"));
	EXPECT_EQ(Map.Num(), 3);
	ASSERT_NE(Map.Find(2), nullptr);
	EXPECT_TRUE(Map.Find(2)->Equals(TEXT("TWO"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Map.Remove(1), 1);
	EXPECT_EQ(Map.Remove(1), 0);
	EXPECT_EQ(Map.Find(1), nullptr);
	EXPECT_EQ(Map.FindRef(3), FString(TEXT("three")));
	int32 KeySum = 0;
	for (const TPair<int32, FString>& Pair : Map)
	{
		KeySum += Pair.Key;
	}
	// Only keys 2 and 3 remain after key 1 is removed, so the sum is 5.
	EXPECT_EQ(KeySum, 5);
}

TEST(TSet, KeepsOneOfEachIgnoringCaseForStrings)
{
	TSet<FString> Names;
	bool bAlreadyThere = false;
	// FString keys in a TSet compare without regard to case, so "SKIN" is reported as already
	// present, and removing "skin" finds it.
	Names.Add(TEXT("Skin"), &bAlreadyThere);
	EXPECT_FALSE(bAlreadyThere);
	Names.Add(TEXT("SKIN"), &bAlreadyThere);
	EXPECT_TRUE(bAlreadyThere);
	Names.Add(TEXT("Cloth"));
	EXPECT_EQ(Names.Num(), 2);
	EXPECT_EQ(Names.Remove(TEXT("skin")), 1);
	EXPECT_TRUE(Names.Contains(TEXT("cloth")));
	EXPECT_FALSE(Names.Contains(TEXT("Skin")));
}

TEST(TArray, GetRefAddsSurviveTheGrowthTheyCause)
{
	TArray<FString> Values;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		// The references returned by Add_GetRef and AddDefaulted_GetRef point at the new element
		// after any growth the add caused. Each loop adds two elements, so Values[78] is the first
		// add of Index 39.
		Values.Add_GetRef(FString()) = FString::FromInt(Index);
		Values.AddDefaulted_GetRef() = TEXT("x");
	}
	EXPECT_EQ(Values.Num(), 80);
	EXPECT_EQ(Values[78], FString(TEXT("39")));
}

TEST(TArray, AThrowingConstructorLeavesTheArrayAsItWas)
{
	struct FThrowsOnNegative
	{
		explicit FThrowsOnNegative(int32 InValue)
			: Value(InValue)
		{
			if (InValue < 0)
			{
				throw std::runtime_error("negative");
			}
		}
		int32 Value;
	};
	TArray<FThrowsOnNegative> Values;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		// Emplace(-1) throws inside the element's constructor; the count must stay at Index + 1,
		// with no half-built element counted.
		Values.Emplace(Index);
		EXPECT_THROW(Values.Emplace(-1), std::runtime_error);
		EXPECT_EQ(Values.Num(), Index + 1);
	}
	EXPECT_EQ(Values.Last().Value, 9);
}

TEST(TArray, AddingAnElementOfTheSameArrayWhileItGrowsCopiesItFirst)
{
	TArray<FString> Values = {TEXT("first")};
	// After Shrink the capacity equals the count, so the first Add must grow while its argument
	// still refers into the old storage.
	Values.Shrink();
	for (int32 Index = 0; Index < 20; ++Index)
	{
		Values.Add(Values[0]);
	}
	EXPECT_EQ(Values.Num(), 21);
	EXPECT_EQ(Values.Last(), FString(TEXT("first")));
}

TEST(TypeHashTest, IntegersHashAsTheEngineDoes)
{
	// Stored keys and hash-combined structures depend on these exact values.
	EXPECT_EQ(GetTypeHash(uint64(0x0000000200000003ull)), 3u + 2u * 23u);
	// The test expects a 64-bit value to hash as its low half plus 23 times its high half, in
	// uint32 arithmetic. For 0x0000000200000003 that is 3 + 2 * 23 = 49. Signed values hash by
	// their bit pattern, so int32 -1 gives 0xFFFFFFFF.
	EXPECT_EQ(GetTypeHash(int32(-1)), 0xFFFFFFFFu);
	EXPECT_EQ(GetTypeHash(uint32(77)), 77u);
	EXPECT_EQ(GetTypeHash(int64(-1)), 0xFFFFFFFFu + 0xFFFFFFFFu * 23u);
}
