#pragma once

#include "Alembic/AbcCoreAbstract/ArraySample.h"
#include "Alembic/AbcCoreAbstract/DataType.h"
#include "Alembic/AbcCoreAbstract/Foundation.h"
#include "Alembic/AbcCoreAbstract/MetaData.h"
#include "Alembic/AbcCoreAbstract/ObjectHeader.h"
#include "Alembic/AbcCoreAbstract/PropertyHeader.h"
#include "Alembic/AbcCoreAbstract/ReadInterfaces.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"
#include "Alembic/AbcCoreAbstract/TimeSamplingType.h"
#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"
