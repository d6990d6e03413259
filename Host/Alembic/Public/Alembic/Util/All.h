#pragma once

#include "Alembic/Util/Digest.h"
#include "Alembic/Util/Dimensions.h"
#include "Alembic/Util/Exception.h"
#include "Alembic/Util/Export.h"
#include "Alembic/Util/PlainOldDataType.h"
