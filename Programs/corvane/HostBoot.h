#pragma once

#include "CoreMinimal.h"

/**
 * Starts the headless editor as the engine loop would before and around plug-in start-up: the platform
 * (a write past the file-size limit fails instead of ending the process; an interrupt removes the
 * temporaries being written), the game thread, the project directory, the RHI, the render thread, the plug-in's modules loaded phase by
 * phase through its descriptor, then the post-engine-init event. A machine without a usable GPU
 * still boots: GPU work is reported unavailable on stderr with the RHI's reason. With
 * bEditorInterface, the editor's engine, menus and details panels come up around the plug-in as in
 * the interactive editor. Returns false, with the reason logged, when the plug-in cannot be started.
 */
bool BootHost(const FString& ProjectDir, bool bEditorInterface = false);

/**
 * Shuts the modules down in reverse order while the render thread and the RHI still run, destroys
 * the remaining objects, then stops the render thread and the RHI.
 */
void ShutdownHost();
