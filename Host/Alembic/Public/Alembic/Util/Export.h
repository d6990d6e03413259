#pragma once

// Same spelling as the engine's CoreTypes.h, so either header may come first.
#ifndef DLLEXPORT
#define DLLEXPORT __attribute__((visibility("default")))
#endif
#ifndef ALEMBIC_API
#define ALEMBIC_API DLLEXPORT
#endif
