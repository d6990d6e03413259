/*
 * Computes MD5 digests incrementally and wraps them in a hash value that knows whether it was ever
 * set. FMD5 collects input in PendingBlock and runs TransformBlock on each full 64-byte block.
 * Final pads the data, appends its length, writes the 16-byte digest and resets the object for
 * reuse. FMD5Hash::Set consumes an FMD5 through Final, and the file helpers stream an archive
 * through Update in chunks.
 */
#include "Misc/SecureHash.h"

#include "HAL/FileManager.h"
#include "Math/UnrealMathUtility.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#include <cstring>

namespace
{
	/** The sine table: floor(|sin(i + 1)| * 2^32) for each of the 64 operations. */
	// clang-format off
	constexpr uint32 SineTable[64] = {
		0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
		0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
		0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
		0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
		0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
		0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
		0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
		0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
	};
	// clang-format on

	/** Left rotations of each round, four per round, repeated over its sixteen operations. */
	constexpr uint32 RoundShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

	constexpr int32 BlockSize = 64;
	/** The message length in bits closes the last block, in its final eight bytes. */
	constexpr int32 LengthOffset = BlockSize - 8;
	// The smallest read buffer; a larger scratch pad is used at its full size.
	constexpr int64 FileReadChunk = 64 * 1024;

	// Every count comes from RoundShifts, whose entries lie between 4 and 23.
	uint32 RotateLeft(uint32 Value, uint32 Count)
	{
		return (Value << Count) | (Value >> (32 - Count));
	}

	/** MD5 reads words and writes the digest little-endian, whatever the machine's byte order. */
	uint32 ReadWordLE(const uint8* Bytes)
	{
		return uint32(Bytes[0]) | (uint32(Bytes[1]) << 8) | (uint32(Bytes[2]) << 16) | (uint32(Bytes[3]) << 24);
	}

	void WriteWordLE(uint32 Word, uint8* Bytes)
	{
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Bytes[Index] = uint8(Word >> (8 * Index));
		}
	}
} // namespace

FMD5::FMD5()
{
	Reset();
}

void FMD5::Reset()
{
	// The four standard MD5 starting words; NumBytes counts every byte passed to Update since the
	// last reset.
	State[0] = 0x67452301;
	State[1] = 0xefcdab89;
	State[2] = 0x98badcfe;
	State[3] = 0x10325476;
	NumBytes = 0;
	std::memset(PendingBlock, 0, sizeof(PendingBlock));
}

void FMD5::TransformBlock(const uint8* Block)
{
	uint32 Words[16];
	for (int32 Index = 0; Index < 16; ++Index)
	{
		Words[Index] = ReadWordLE(Block + 4 * Index);
	}
	uint32 A = State[0];
	uint32 B = State[1];
	uint32 C = State[2];
	uint32 D = State[3];
	// Each round applies its own mixing function and word order to 16 steps; step 17, for example,
	// is in round 1, reads word (5 * 17 + 1) % 16 = 6 and rotates by 9.
	for (uint32 Step = 0; Step < 64; ++Step)
	{
		const uint32 Round = Step / 16;
		uint32 Mixed = 0;
		uint32 WordIndex = 0;
		switch (Round)
		{
		case 0:
			Mixed = (B & C) | (~B & D);
			WordIndex = Step;
			break;
		case 1:
			Mixed = (D & B) | (~D & C);
			WordIndex = (5 * Step + 1) % 16;
			break;
		case 2:
			Mixed = B ^ C ^ D;
			WordIndex = (3 * Step + 5) % 16;
			break;
		default:
			Mixed = C ^ (B | ~D);
			WordIndex = (7 * Step) % 16;
			break;
		}
		const uint32 Sum = A + Mixed + SineTable[Step] + Words[WordIndex];
		// The four registers shift one place each step, with only B taking the new value.
		A = D;
		D = C;
		C = B;
		B = B + RotateLeft(Sum, RoundShifts[Round][Step % 4]);
	}
	// Adding the block's result to the running state chains each block onto the ones before it.
	State[0] += A;
	State[1] += B;
	State[2] += C;
	State[3] += D;
}

void FMD5::Update(const uint8* Input, uint64 InputLen)
{
	// Used is taken before NumBytes grows, so bytes left over from earlier calls stay at the front
	// of PendingBlock; with 60 bytes pending and 10 new, 4 complete a block and 6 remain.
	uint64 Used = NumBytes % BlockSize;
	NumBytes += InputLen;
	while (InputLen > 0)
	{
		const uint64 Take = FMath::Min<uint64>(InputLen, BlockSize - Used);
		std::memcpy(PendingBlock + Used, Input, Take);
		Used += Take;
		Input += Take;
		InputLen -= Take;
		if (Used == BlockSize)
		{
			TransformBlock(PendingBlock);
			Used = 0;
		}
	}
}

void FMD5::Final(uint8* Digest)
{
	const uint64 LengthInBits = NumBytes * 8;
	uint64 Used = NumBytes % BlockSize;
	// The 0x80 marker always fits, because a full block was already transformed in Update.
	PendingBlock[Used++] = 0x80;
	// With 56 bytes pending, the marker makes 57, which leaves no room for the length, so an extra
	// block of padding is hashed first; with 55 pending the marker ends exactly at 56 and one
	// block suffices.
	if (Used > LengthOffset)
	{
		std::memset(PendingBlock + Used, 0, BlockSize - Used);
		TransformBlock(PendingBlock);
		Used = 0;
	}
	std::memset(PendingBlock + Used, 0, LengthOffset - Used);
	// The bit count is stored little-endian in the last eight bytes.
	for (int32 Index = 0; Index < 8; ++Index)
	{
		PendingBlock[LengthOffset + Index] = uint8(LengthInBits >> (8 * Index));
	}
	TransformBlock(PendingBlock);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		WriteWordLE(State[Index], Digest + 4 * Index);
	}
	// Resetting lets the object start a new message; calling Final again without new input hashes
	// an empty message.
	Reset();
}

// Returns the digest as 32 lower-case hex digits.
FString FMD5::HashBytes(const uint8* Input, uint64 InputLen)
{
	FMD5 MD5;
	MD5.Update(Input, InputLen);
	FMD5Hash Hash;
	Hash.Set(MD5);
	return LexToString(Hash);
}

// Consumes the accumulated input, since Final resets MD5.
void FMD5Hash::Set(FMD5& MD5)
{
	MD5.Final(Bytes);
	bIsValid = true;
}

bool operator==(const FMD5Hash& A, const FMD5Hash& B)
{
	// Two unset hashes compare equal, and digest bytes are compared only when both are set.
	return A.bIsValid == B.bIsValid && (!A.bIsValid || std::memcmp(A.Bytes, B.Bytes, FMD5Hash::DigestSize) == 0);
}

FMD5Hash FMD5Hash::HashFile(const TCHAR* InFilename, TArray<uint8>* Buffer)
{
	// The reader is destroyed on return; a null reader gives an unset hash.
	TUniquePtr<FArchive> Ar(IFileManager::Get().CreateFileReader(InFilename, FILEREAD_Silent));
	return HashFileFromArchive(Ar.Get(), Buffer);
}

FMD5Hash FMD5Hash::HashFileFromArchive(FArchive* Ar, TArray<uint8>* ScratchPad)
{
	FMD5Hash Hash;
	if (!Ar || Ar->IsError())
	{
		return Hash;
	}
	TArray<uint8> LocalBuffer;
	TArray<uint8>& Buffer = ScratchPad ? *ScratchPad : LocalBuffer;
	// A caller's scratch pad is grown to at least FileReadChunk and reused; its existing size sets
	// the chunk length.
	if (Buffer.Num() < FileReadChunk)
	{
		Buffer.SetNumUninitialized(FileReadChunk);
	}
	FMD5 MD5;
	// Hashes from the archive's current position to its end; an archive already at its end gives
	// the valid hash of empty data.
	int64 Remaining = Ar->TotalSize() - Ar->Tell();
	while (Remaining > 0)
	{
		const int64 Chunk = FMath::Min<int64>(Remaining, Buffer.Num());
		Ar->Serialize(Buffer.GetData(), Chunk);
		// A read error returns the still-unset hash rather than a digest of partial data.
		if (Ar->IsError())
		{
			return Hash;
		}
		MD5.Update(Buffer.GetData(), static_cast<uint64>(Chunk));
		Remaining -= Chunk;
	}
	Hash.Set(MD5);
	return Hash;
}

FString LexToString(const FMD5Hash& Hash)
{
	// An unset hash prints as an empty string, so it is never mistaken for a real digest.
	if (!Hash.IsValid())
	{
		return FString();
	}
	FString Text;
	for (int32 Index = 0; Index < Hash.GetSize(); ++Index)
	{
		Text += FString::Printf(TEXT("%02x"), static_cast<uint32>(Hash.GetBytes()[Index]));
	}
	return Text;
}
