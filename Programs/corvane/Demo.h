#pragma once

#include "CoreMinimal.h"

/**
 * Cooks the demo cage to level 3 into "/Game/Demo/DemoCage", saves it, collects it, loads it back,
 * releases and reloads its upper levels, printing sizes at each step; returns the exit code.
 */
int32 RunDemo();

/** The project the demo saves into when none is given: Saved/DemoProject under the plug-in. */
FString GetDefaultDemoProjectDir();
