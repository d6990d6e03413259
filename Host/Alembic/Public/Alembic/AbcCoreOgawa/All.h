#pragma once

#include "Alembic/AbcCoreOgawa/WriteArchive.h"
