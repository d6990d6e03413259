/*
 * Checks the 64-bit memory archives: a writer can seek and write past the 2 GiB mark that an int32
 * offset cannot reach, and a reader over the writer's bytes reads the same values back. Any read
 * or write whose range falls outside the block sets the error flag instead, and refused reads fill
 * the destination with zeros. A writer can also hand its buffer to the caller, who then frees it
 * with FMemory::Free.
 */
#include "CoreMinimal.h"
#include "Serialization/LargeMemoryReader.h"
#include "Serialization/LargeMemoryWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	/** Just past what an int32 offset can address. */
	constexpr int64 PastTwoGiB = (int64(1) << 31) + 12;
}

TEST(FLargeMemoryArchive, OffsetsAndSizesPastTwoGiBRoundTrip)
{
	// The bytes between the head and the tail are never touched, so the block costs address space, not memory.
	FLargeMemoryWriter Writer(PastTwoGiB + 64);
	int32 Head = 7;
	uint64 Marker = 0x0123456789abcdefull;
	FString Tail(TEXT("tail"));
	Writer << Head;
	Writer.Seek(PastTwoGiB);
	Writer << Marker << Tail;
	ASSERT_FALSE(Writer.IsError());
	// 8 bytes for the marker, then the string's 4-byte length and its 5 bytes: four characters
	// plus the terminator.
	const int64 End = PastTwoGiB + 8 + 4 + 5;
	EXPECT_EQ(Writer.Tell(), End);
	EXPECT_EQ(Writer.TotalSize(), End);

	FLargeMemoryReader Reader(Writer.GetData(), Writer.TotalSize());
	EXPECT_EQ(Reader.TotalSize(), End);
	int32 OutHead = 0;
	uint64 OutMarker = 0;
	FString OutTail;
	Reader << OutHead;
	Reader.Seek(PastTwoGiB);
	Reader << OutMarker << OutTail;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_EQ(OutHead, Head);
	EXPECT_EQ(OutMarker, Marker);
	EXPECT_TRUE(OutTail.Equals(Tail, ESearchCase::CaseSensitive));

	// One byte more than the block holds is refused, with zeros.
	uint8 Beyond = 0xff;
	Reader << Beyond;
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Beyond, 0);
}

TEST(FLargeMemoryArchive, ReadsOutsideTheBlockAreRefusedWithZeros)
{
	FLargeMemoryWriter Writer;
	uint64 Value = 0x1122334455667788ull;
	Writer << Value;
	struct FCase
	{
		const char* Name;
		int64 Offset;
	};
	// With 8 bytes written, a read of 8 at offset 4 would end at 12, past the block, and one near
	// the int64 limit would overflow the end offset, so each case must be refused rather than
	// wrap.
	const FCase Cases[] = {
		{"negative offset", -1},
		{"straddling the end", 4},
		{"past the end", 9},
		{"near the int64 limit", std::numeric_limits<int64>::max() - 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLargeMemoryReader Reader(Writer.GetData(), Writer.TotalSize());
		Reader.Seek(Case.Offset);
		// Starting from 1 shows the zero comes from the refused read.
		uint64 Out = 1;
		Reader << Out;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_EQ(Out, 0u);
	}
}

TEST(FLargeMemoryArchive, AWriteThatCannotBeAddressedSetsTheErrorAndKeepsWhatWasWritten)
{
	FLargeMemoryWriter Writer;
	uint32 Value = 5;
	Writer << Value;
	Writer.Seek(std::numeric_limits<int64>::max() - 2);
	Writer << Value;
	EXPECT_TRUE(Writer.IsError());
	// The refused write leaves the size at the 4 bytes written first.
	EXPECT_EQ(Writer.TotalSize(), 4);
	uint32 Out = 0;
	FLargeMemoryReader Reader(Writer.GetData(), Writer.TotalSize());
	Reader << Out;
	EXPECT_EQ(Out, Value);
}

TEST(FLargeMemoryArchive, ReleasedBytesBelongToTheCaller)
{
	FLargeMemoryWriter Writer;
	TArray<int32> Values = {1, 2, 3};
	Writer << Values;
	const int64 Size = Writer.TotalSize();
	uint8* Bytes = Writer.ReleaseOwnership();
	// The writer resets its size and position to zero once the buffer is released.
	EXPECT_EQ(Writer.TotalSize(), 0);
	EXPECT_EQ(Writer.Tell(), 0);

	FLargeMemoryReader Reader(Bytes, Size);
	TArray<int32> OutValues;
	Reader << OutValues;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(OutValues, Values);
	FMemory::Free(Bytes);
}
