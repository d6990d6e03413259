/*
 * Computes the 128-bit x64 MurmurHash3 of a byte buffer with seed 0. The input is taken in 16-byte
 * blocks; each block is split into two little-endian words that are mixed into h1 and h2. The last
 * 1 to 15 bytes are mixed in as partial words and the length is folded in. Both halves then go
 * through fmix and are stored byte by byte.
 */
#include "Util/MurmurHash3.h"

#include <cstdint>
#include <cstring>

namespace Alembic::Util
{
	namespace
	{
		constexpr std::uint64_t C1 = 0x87c37b91114253d5ULL;
		constexpr std::uint64_t C2 = 0x4cf5ad432745937fULL;

		std::uint64_t rotl(std::uint64_t iValue, int iBits)
		{
			return (iValue << iBits) | (iValue >> (64 - iBits));
		}

		std::uint64_t fmix(std::uint64_t k)
		{
			k ^= k >> 33;
			k *= 0xff51afd7ed558ccdULL;
			k ^= k >> 33;
			k *= 0xc4ceb9fe1a85ec53ULL;
			k ^= k >> 33;
			return k;
		}

		// Keys are defined on little-endian words whatever the host, so bytes are assembled explicitly.
		std::uint64_t readLittleEndian(const std::uint8_t* iBytes, std::size_t iCount)
		{
			std::uint64_t Value = 0;
			for (std::size_t i = 0; i < iCount; ++i)
			{
				Value |= static_cast<std::uint64_t>(iBytes[i]) << (8 * i);
			}
			return Value;
		}

		std::uint64_t mixK1(std::uint64_t k1)
		{
			k1 *= C1;
			k1 = rotl(k1, 31);
			return k1 * C2;
		}

		std::uint64_t mixK2(std::uint64_t k2)
		{
			k2 *= C2;
			k2 = rotl(k2, 33);
			return k2 * C1;
		}
	} // namespace

	Digest MurmurHash3_x64_128(const void* iData, std::size_t iSize)
	{
		const std::uint8_t* Bytes = static_cast<const std::uint8_t*>(iData);
		const std::size_t NumBlocks = iSize / 16;
		std::uint64_t h1 = 0;
		std::uint64_t h2 = 0;

		for (std::size_t Block = 0; Block < NumBlocks; ++Block)
		{
			const std::uint8_t* At = Bytes + Block * 16;
			h1 ^= mixK1(readLittleEndian(At, 8));
			h1 = rotl(h1, 27);
			h1 += h2;
			h1 = h1 * 5 + 0x52dce729;
			h2 ^= mixK2(readLittleEndian(At + 8, 8));
			h2 = rotl(h2, 31);
			h2 += h1;
			h2 = h2 * 5 + 0x38495ab5;
		}

		const std::size_t TailSize = iSize % 16;
		if (TailSize > 0)
		{
			const std::uint8_t* Tail = Bytes + NumBlocks * 16;
			// With 11 tail bytes, bytes 8 to 10 form a 3-byte word for h2 and bytes 0 to 7 a full
			// word for h1; with 4 tail bytes only h1 changes.
			if (TailSize > 8)
			{
				h2 ^= mixK2(readLittleEndian(Tail + 8, TailSize - 8));
			}
			h1 ^= mixK1(readLittleEndian(Tail, TailSize < 8 ? TailSize : 8));
		}

		// A short tail word reads the same as one padded with zero bytes, so folding in the length
		// is what keeps such inputs apart.
		h1 ^= iSize;
		h2 ^= iSize;
		h1 += h2;
		h2 += h1;
		h1 = fmix(h1);
		h2 = fmix(h2);
		h1 += h2;
		h2 += h1;

		Digest Result;
		// The bytes of h1 come first, lowest first, then those of h2.
		for (int i = 0; i < 8; ++i)
		{
			Result.d[i] = static_cast<std::uint8_t>(h1 >> (8 * i));
			Result.d[8 + i] = static_cast<std::uint8_t>(h2 >> (8 * i));
		}
		return Result;
	}
} // namespace Alembic::Util
