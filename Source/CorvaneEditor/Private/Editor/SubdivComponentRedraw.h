#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Marks the render state of every registered subdivision component showing Asset dirty, class defaults
 * excluded, so open viewports draw the asset's new tables on the next frame. Game thread.
 */
void RedrawComponentsShowing(const USubdivInfo* Asset);
