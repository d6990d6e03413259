#pragma once

/** Routes changes of render-thread-safe console variables through the render command queue. */
void RegisterConsoleVariablePropagation();
/** The rendering thread's copies change at once again. */
void UnregisterConsoleVariablePropagation();
