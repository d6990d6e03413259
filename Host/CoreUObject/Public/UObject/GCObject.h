#pragma once

// FGCObject is declared beside the collector that asks it for references.
#include "UObject/GarbageCollection.h"
