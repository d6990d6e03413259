#pragma once

#include "Alembic/Util/All.h"

#include <cstdint>

namespace Alembic::AbcCoreAbstract
{
	using index_t = std::int64_t;
	using chrono_t = double;
} // namespace Alembic::AbcCoreAbstract
