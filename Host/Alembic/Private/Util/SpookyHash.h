#pragma once

#include "Alembic/Util/Digest.h"
#include "Alembic/Util/Export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Alembic::Util
{
	// SpookyHash V2 (Bob Jenkins), 128-bit, the hash behind object and property hashes.
	class ALEMBIC_API SpookyHash
	{
	public:
		// Hashes iSize bytes at iData with the seeds in ioHash1/ioHash2; the result replaces them.
		static void Hash128(const void* iData, std::size_t iSize, std::uint64_t* ioHash1, std::uint64_t* ioHash2);

		// The final mixing of short messages on four words; samples of a property are folded into a
		// running hash with it (the first two words are the result).
		static void ShortEnd(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3);

		// Accumulates a message in pieces; the digest equals the hash of the concatenation, seeds (0, 0).
		void update(const void* iData, std::size_t iSize);
		void update(const Digest& iDigest) { update(iDigest.d, sizeof(iDigest.d)); }
		Digest final() const;

	private:
		std::vector<std::uint8_t> m_message;
	};

	// SpookyHash V2 with seeds (0, 0), stored as the first word then the second, little-endian.
	ALEMBIC_API Digest SpookyHash128(const void* iData, std::size_t iSize);
} // namespace Alembic::Util
