/*
 * Implements 128-bit SpookyHash V2. Messages shorter than two 96-byte blocks go through hashShort
 * on a four-word state. Longer ones are mixed block by block into a twelve-word state, and the
 * tail is padded into one last block before three endPartial rounds. Hash128 takes the two seeds
 * and overwrites them with the result, and SpookyHash128 runs it with seeds 0 and stores the words
 * little-endian. The SpookyHash object only buffers bytes, so final hashes the whole concatenation
 * in one call.
 */
#include "Util/SpookyHash.h"

#include <cstring>

namespace Alembic::Util
{
	namespace
	{
		constexpr std::uint64_t SpookyConst = 0xdeadbeefdeadbeefULL;
		constexpr std::size_t NumVars = 12;
		constexpr std::size_t BlockSize = NumVars * 8;
		// Messages shorter than two blocks take the cheaper four-word path.
		constexpr std::size_t ShortLimit = 2 * BlockSize;

		std::uint64_t rotl(std::uint64_t iValue, int iBits)
		{
			return (iValue << iBits) | (iValue >> (64 - iBits));
		}

		std::uint64_t readLittleEndian(const std::uint8_t* iBytes, std::size_t iCount)
		{
			std::uint64_t Value = 0;
			for (std::size_t i = 0; i < iCount; ++i)
			{
				Value |= static_cast<std::uint64_t>(iBytes[i]) << (8 * i);
			}
			return Value;
		}

		void shortMix(std::uint64_t (&h)[4])
		{
			static constexpr int Rotations[12] = {50, 52, 30, 41, 54, 48, 38, 37, 62, 34, 5, 36};
			for (int Step = 0; Step < 12; ++Step)
			{
				const int t = (2 + Step) % 4;
				h[t] = rotl(h[t], Rotations[Step]);
				h[t] += h[(t + 1) % 4];
				h[(t + 2) % 4] ^= h[t];
			}
		}

		void shortEnd(std::uint64_t (&h)[4])
		{
			static constexpr int Rotations[11] = {15, 52, 26, 51, 28, 9, 47, 54, 32, 25, 63};
			for (int Step = 0; Step < 11; ++Step)
			{
				const int t = (3 + Step) % 4;
				const int s = (2 + Step) % 4;
				h[t] ^= h[s];
				h[s] = rotl(h[s], Rotations[Step]);
				h[t] += h[s];
			}
		}

		void hashShort(const std::uint8_t* iBytes, std::size_t iSize, std::uint64_t* ioHash1, std::uint64_t* ioHash2)
		{
			std::uint64_t h[4] = {*ioHash1, *ioHash2, SpookyConst, SpookyConst};
			// Whole 32-byte chunks go through shortMix, then one 16-byte half-chunk if one is
			// left, and the last 0 to 15 bytes are added as partial words: 50 bytes give one
			// chunk, one half-chunk and a 2-byte word into h[2].
			std::size_t Remainder = iSize % 32;
			const std::uint8_t* At = iBytes;
			// Under 16 bytes nothing is chunked and Remainder is the whole size: 12 bytes become
			// an 8-byte word in h[2] and a 4-byte word in h[3].
			if (iSize >= 16)
			{
				const std::uint8_t* End = iBytes + (iSize / 32) * 32;
				for (; At < End; At += 32)
				{
					h[2] += readLittleEndian(At, 8);
					h[3] += readLittleEndian(At + 8, 8);
					shortMix(h);
					h[0] += readLittleEndian(At + 16, 8);
					h[1] += readLittleEndian(At + 24, 8);
				}
				if (Remainder >= 16)
				{
					h[2] += readLittleEndian(At, 8);
					h[3] += readLittleEndian(At + 8, 8);
					shortMix(h);
					At += 16;
					Remainder -= 16;
				}
			}

			// The length lands in the top byte of h[3]; lengths on this path are below 192, so it
			// fits.
			h[3] += static_cast<std::uint64_t>(iSize) << 56;
			// With no bytes left over, both words get the constant instead, and iData is not read
			// at all.
			if (Remainder == 0)
			{
				h[2] += SpookyConst;
				h[3] += SpookyConst;
			}
			else
			{
				h[2] += readLittleEndian(At, Remainder < 8 ? Remainder : 8);
				if (Remainder > 8)
				{
					h[3] += readLittleEndian(At + 8, Remainder - 8);
				}
			}
			shortEnd(h);
			*ioHash1 = h[0];
			*ioHash2 = h[1];
		}

		void mix(const std::uint64_t (&w)[NumVars], std::uint64_t (&h)[NumVars])
		{
			static constexpr int Rotations[NumVars] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
			for (std::size_t i = 0; i < NumVars; ++i)
			{
				h[i] += w[i];
				h[(i + 2) % NumVars] ^= h[(i + 10) % NumVars];
				h[(i + 11) % NumVars] ^= h[i];
				h[i] = rotl(h[i], Rotations[i]);
				h[(i + 11) % NumVars] += h[(i + 1) % NumVars];
			}
		}

		void endPartial(std::uint64_t (&h)[NumVars])
		{
			static constexpr int Rotations[NumVars] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
			for (std::size_t i = 0; i < NumVars; ++i)
			{
				h[(i + 11) % NumVars] += h[(i + 1) % NumVars];
				h[(i + 2) % NumVars] ^= h[(i + 11) % NumVars];
				h[(i + 1) % NumVars] = rotl(h[(i + 1) % NumVars], Rotations[i]);
			}
		}

		void loadBlock(const std::uint8_t* iBytes, std::uint64_t (&oWords)[NumVars])
		{
			for (std::size_t i = 0; i < NumVars; ++i)
			{
				oWords[i] = readLittleEndian(iBytes + 8 * i, 8);
			}
		}
	} // namespace

	void SpookyHash::Hash128(const void* iData, std::size_t iSize, std::uint64_t* ioHash1, std::uint64_t* ioHash2)
	{
		const std::uint8_t* Bytes = static_cast<const std::uint8_t*>(iData);
		if (iSize < ShortLimit)
		{
			hashShort(Bytes, iSize, ioHash1, ioHash2);
			return;
		}

		std::uint64_t h[NumVars];
		// The seeds are laid out as seed1, seed2, constant, repeated four times across the twelve
		// words.
		for (std::size_t i = 0; i < NumVars; i += 3)
		{
			h[i] = *ioHash1;
			h[i + 1] = *ioHash2;
			h[i + 2] = SpookyConst;
		}
		std::uint64_t Words[NumVars];
		const std::size_t WholeBytes = (iSize / BlockSize) * BlockSize;
		for (std::size_t Offset = 0; Offset < WholeBytes; Offset += BlockSize)
		{
			loadBlock(Bytes + Offset, Words);
			mix(Words, h);
		}

		// The tail is zero-padded to a block whose last byte records its length.
		std::uint8_t Last[BlockSize] = {};
		// Remainder is below 96, so it fits in the length byte: 200 bytes give two whole blocks, 8
		// leftover bytes and Last[95] = 8. An exact multiple of 96 still adds a final all-zero
		// block with length 0.
		const std::size_t Remainder = iSize - WholeBytes;
		if (Remainder > 0)
		{
			std::memcpy(Last, Bytes + WholeBytes, Remainder);
		}
		Last[BlockSize - 1] = static_cast<std::uint8_t>(Remainder);
		// The padded block is added to the state, not passed through mix, and three endPartial
		// rounds then finish it.
		loadBlock(Last, Words);
		for (std::size_t i = 0; i < NumVars; ++i)
		{
			h[i] += Words[i];
		}
		endPartial(h);
		endPartial(h);
		endPartial(h);
		*ioHash1 = h[0];
		*ioHash2 = h[1];
	}

	void SpookyHash::ShortEnd(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3)
	{
		// Copies through a local array so that the four separate references go through the same
		// shortEnd that hashShort uses.
		std::uint64_t h[4] = {h0, h1, h2, h3};
		shortEnd(h);
		h0 = h[0];
		h1 = h[1];
		h2 = h[2];
		h3 = h[3];
	}

	void SpookyHash::update(const void* iData, std::size_t iSize)
	{
		// Skipping zero sizes keeps a null iData from reaching insert.
		if (iSize > 0)
		{
			const std::uint8_t* Bytes = static_cast<const std::uint8_t*>(iData);
			m_message.insert(m_message.end(), Bytes, Bytes + iSize);
		}
	}

	Digest SpookyHash::final() const
	{
		// final leaves the buffer intact, so more updates may follow and each later final hashes
		// everything so far.
		return SpookyHash128(m_message.data(), m_message.size());
	}

	Digest SpookyHash128(const void* iData, std::size_t iSize)
	{
		std::uint64_t Hash1 = 0;
		std::uint64_t Hash2 = 0;
		SpookyHash::Hash128(iData, iSize, &Hash1, &Hash2);
		Digest Result;
		// Hash1 fills bytes 0 to 7, lowest first, and Hash2 fills bytes 8 to 15.
		for (int i = 0; i < 8; ++i)
		{
			Result.d[i] = static_cast<std::uint8_t>(Hash1 >> (8 * i));
			Result.d[8 + i] = static_cast<std::uint8_t>(Hash2 >> (8 * i));
		}
		return Result;
	}
} // namespace Alembic::Util
