#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Saves a skeletal mesh asset whose subdivision user data names Asset at ShownLevel, and a map holding Asset as an older-style
 * actor (a plain actor rooted at a USubdivComponent at ShownLevel) beside a placed skeletal mesh of that asset. Opens the map
 * again as the editor does, so the older actor is converted to an ASubdivActor and the placed mesh gets its subdivision
 * component, lists it, renders one frame of it into Saved/Renders/DemoMap.png (when a Vulkan device is up), lowers every
 * subdivision component of the map to LoweredLevel and prints what the residency sweep releases. Returns the exit code.
 */
int32 RunMapDemo(USubdivInfo& Asset, int32 ShownLevel, int32 LoweredLevel);
