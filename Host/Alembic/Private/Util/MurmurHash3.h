#pragma once

#include "Alembic/Util/Digest.h"
#include "Alembic/Util/Export.h"

#include <cstddef>

namespace Alembic::Util
{
	// MurmurHash3, x64 128-bit variant, seed 0, over iSize bytes at iData (iData may be null when
	// iSize is 0). The digest holds h1 then h2, each little-endian: the key every sample block
	// starts with. The empty input gives the all-zero digest.
	ALEMBIC_API Digest MurmurHash3_x64_128(const void* iData, std::size_t iSize);
} // namespace Alembic::Util
