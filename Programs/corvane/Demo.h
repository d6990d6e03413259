#pragma once

#include "CoreMinimal.h"

/** Cooks the demo cage to level 3 into a USubdivInfo and prints one row per level; returns the exit code. */
int32 RunDemo();
