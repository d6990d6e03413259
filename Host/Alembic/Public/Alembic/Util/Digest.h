/*
 * A 16-byte hash held in a union, so it can be read as bytes or as two 64-bit words. The
 * constructor zeroes it through the words. Equality and ordering compare the bytes with memcmp,
 * which lets it key ordered containers, and str() renders it as 32 hex characters.
 */
#pragma once

#include "Alembic/Util/Export.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace Alembic::Util
{
	// A 16-byte hash: sample keys and object/property hashes.
	struct Digest
	{
		union
		{
			std::uint8_t d[16];
			std::uint64_t words[2];
		};

		Digest() { words[0] = words[1] = 0; }

		std::uint8_t& operator[](std::size_t i) { return d[i]; }
		const std::uint8_t& operator[](std::size_t i) const { return d[i]; }

		// Lower-case hex of the 16 bytes in stored order.
		std::string str() const
		{
			static const char Hex[] = "0123456789abcdef";
			std::string Text(32, '0');
			for (int i = 0; i < 16; ++i)
			{
				// The high nibble comes first, so byte 0x3c becomes "3c".
				Text[2 * i] = Hex[d[i] >> 4];
				Text[2 * i + 1] = Hex[d[i] & 15];
			}
			return Text;
		}

		bool operator==(const Digest& iOther) const { return std::memcmp(d, iOther.d, 16) == 0; }
		bool operator!=(const Digest& iOther) const { return !(*this == iOther); }
		bool operator<(const Digest& iOther) const { return std::memcmp(d, iOther.d, 16) < 0; }
	};
} // namespace Alembic::Util
