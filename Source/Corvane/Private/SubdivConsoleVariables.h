#pragma once

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"

// The runtime's console variables, registered while the library is loaded. Variables marked render
// thread safe are read on the render thread with GetValueOnRenderThread; the others on the game thread.

/** r.Corvane.Alembic.CacheFrames: decoded cage frames kept per Alembic stream. */
extern TAutoConsoleVariable<int32> CVarCorvaneAlembicCacheFrames;
/** r.Corvane.Alembic.PrefetchFrames: frames decoded ahead during playback; 0 turns prefetch off, a negative count is refused (logged as an error, set to 0). */
extern TAutoConsoleVariable<int32> CVarCorvaneAlembicPrefetchFrames;
/** r.Corvane.BufferPoolSeconds: idle time of parked GPU buffers; read through GetSubdivBufferPoolMaxAgeSeconds. */
extern TAutoConsoleVariable<float> CVarCorvaneBufferPoolSeconds;
/** r.Corvane.FlipNormals (render thread): -1 follows the cooked flag, 0 or 1 forces it. */
extern TAutoConsoleVariable<int32> CVarCorvaneFlipNormals;
/** r.Corvane.RayTracingRefit (render thread): refit instead of rebuilding the ray-tracing geometry. */
extern TAutoConsoleVariable<int32> CVarCorvaneRayTracingRefit;
/** r.Corvane.ReverseCulling (render thread): culling of the mesh batches. */
extern TAutoConsoleVariable<int32> CVarCorvaneReverseCulling;
/** r.Corvane.AutoConvertLegacyActors: upgrade older Alembic actors when an editor map opens. */
extern TAutoConsoleVariable<int32> CVarCorvaneAutoConvertLegacyActors;
/** r.Corvane.AutoReleaseLevels: automatic release of levels no component displays (editor). */
extern TAutoConsoleVariable<int32> CVarCorvaneAutoReleaseLevels;
