#pragma once

#include "CoreMinimal.h"

/**
 * Whether the engine renders with ray tracing. Off on this host's devices (lavapipe has none); a test
 * turns it on through FRayTracingTestControl to run the ray-tracing paths, whose builds are recorded.
 */
RENDERCORE_API bool IsRayTracingEnabled();
