/*
 * Tests that FMemoryWriter and FMemoryReader carry values, strings, names and arrays through a
 * byte array, and that the reader refuses short or inconsistent input. Each test writes inside its
 * own scope, so the writer is gone before a reader opens the same bytes. Reads must follow the
 * write order exactly, because the stream carries no field tags.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

TEST(FArchive, MemoryRoundTripOfValuesStringsAndArrays)
{
	TArray<uint8> Bytes;
	int32 Count = -12;
	double Time = 1.25;
	bool bFlag = true;
	FString Narrow(TEXT("Cage"));
	FString Wide(TEXT("K\u00F6rper"));
	FString Empty;
	FName Name(TEXT("Skin_SG"));
	TArray<float> Weights = {0.25f, 0.75f};
	TArray<FString> Names = {TEXT("a"), TEXT("bb")};
	{
		FMemoryWriter Writer(Bytes);
		Writer << Count << Time << bFlag << Narrow << Wide << Empty << Name << Weights << Names;
	}
	int32 OutCount = 0;
	double OutTime = 0;
	bool bOutFlag = false;
	// OutEmpty starts as "x" so that reading the empty string has to overwrite it; a read that
	// skipped the empty string would leave the "x" visible.
	FString OutNarrow, OutWide, OutEmpty(TEXT("x"));
	FName OutName;
	TArray<float> OutWeights;
	TArray<FString> OutNames;
	FMemoryReader Reader(Bytes);
	Reader << OutCount << OutTime << bOutFlag << OutNarrow << OutWide << OutEmpty << OutName << OutWeights << OutNames;
	EXPECT_FALSE(Reader.IsError());
	// AtEnd shows that the reader used exactly the bytes the writer produced, no fewer and no
	// more.
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_EQ(OutCount, Count);
	EXPECT_EQ(OutTime, Time);
	EXPECT_TRUE(bOutFlag);
	EXPECT_TRUE(OutNarrow.Equals(Narrow, ESearchCase::CaseSensitive));
	EXPECT_TRUE(OutWide.Equals(Wide, ESearchCase::CaseSensitive));
	EXPECT_TRUE(OutEmpty.IsEmpty());
	EXPECT_EQ(OutName, Name);
	EXPECT_EQ(OutWeights, Weights);
	EXPECT_EQ(OutNames, Names);
}

TEST(FArchive, EveryTruncationFailsCleanly)
{
	TArray<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes);
		FString Text(TEXT("payload"));
		TArray<int32> Values = {1, 2, 3};
		Writer << Text << Values;
	}
	// Every prefix from zero bytes up to one short of the full stream is tried. Each cut point
	// therefore must set the error: inside the string's length, its characters, the array's count
	// and its elements.
	for (int32 Length = 0; Length < Bytes.Num(); ++Length)
	{
		SCOPED_TRACE(Length);
		const TArray<uint8> Truncated(Bytes.GetData(), Length);
		FMemoryReader Reader(Truncated);
		FString Text;
		TArray<int32> Values;
		Reader << Text << Values;
		EXPECT_TRUE(Reader.IsError());
		// A cut inside the elements may leave some of them read, but never more than the three
		// that were written.
		EXPECT_LE(Values.Num(), 3);
	}
}

TEST(FArchive, RefusesACountLargerThanTheStream)
{
	TArray<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes);
		int32 HugeCount = 0x7fffffff;
		// The value is written as a bare int32 and read back as the element count of a
		// TArray<int32>. No elements follow it, so the count claims far more than the stream
		// holds.
		Writer << HugeCount;
	}
	FMemoryReader Reader(Bytes);
	TArray<int32> Values;
	Reader << Values;
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Values.Num(), 0);
	// Max of 0 shows that no storage was reserved for the claimed count before the reader refused
	// it.
	EXPECT_EQ(Values.Max(), 0);
}
