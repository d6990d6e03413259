#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Places Asset in a new map as an older-style actor (a plain actor rooted at a USubdivComponent at
 * ShownLevel), saves the map, opens it again and lists it, converts the older actor to an
 * ASubdivActor, lowers its level to LoweredLevel and prints what the residency sweep releases.
 * Returns the exit code.
 */
int32 RunMapDemo(USubdivInfo& Asset, int32 ShownLevel, int32 LoweredLevel);
