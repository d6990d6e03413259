#pragma once

#include "CoreMinimal.h"

/**
 * Starts the headless editor: the game thread, the project directory, and the plug-in's modules
 * loaded phase by phase through its descriptor. Returns false with the reason logged.
 */
bool BootHost(const FString& ProjectDir);

/** Shuts the modules down in reverse order. */
void ShutdownHost();
