/*
 * Defines the module's console variables and one console command. They cover the Alembic cache and
 * prefetch sizes, the buffer pool's wait time, the normal-flip, ray-tracing refit and culling
 * overrides, legacy actor conversion and level release. Variables flagged render-thread safe may
 * be read from the render thread. The prefetch count carries a change handler that replaces any
 * negative value with zero.
 */
#include "SubdivConsoleVariables.h"

#include "SubdivLevelResidency.h"

TAutoConsoleVariable<int32> CVarCorvaneAlembicCacheFrames(
	TEXT("r.Corvane.Alembic.CacheFrames"),
	8,
	TEXT("Corvane: number of decoded Alembic cage frames kept in memory (LRU)."),
	ECVF_Default);

namespace
{
	/** A count of frames to decode ahead cannot be negative: such a value is refused, and prefetch is left off. */
	void RefuseNegativePrefetchFrames(IConsoleVariable* Variable)
	{
		// The handler runs after every change, so it checks the value the variable holds now.
		const int32 NumFrames = Variable->GetInt();
		if (NumFrames < 0)
		{
			UE_LOG(LogTemp, Error, TEXT("r.Corvane.Alembic.PrefetchFrames takes 0 or more frames, not %d; it is set to 0 (off)."), NumFrames);
			// The reset reuses the set-by priority of the refused value, so it is accepted at that
			// same priority. When the handler runs again with 0, it passes the check and does
			// nothing.
			Variable->Set(0, EConsoleVariableFlags(Variable->GetFlags() & ECVF_SetByMask));
		}
	}
}

// The delegate attaches RefuseNegativePrefetchFrames, so every later change to this value passes
// through it.
TAutoConsoleVariable<int32> CVarCorvaneAlembicPrefetchFrames(
	TEXT("r.Corvane.Alembic.PrefetchFrames"),
	2,
	TEXT("Corvane: number of Alembic cage frames decoded ahead during playback (0 = off)."),
	FConsoleVariableDelegate::CreateStatic(&RefuseNegativePrefetchFrames),
	ECVF_Default);

TAutoConsoleVariable<float> CVarCorvaneBufferPoolSeconds(
	TEXT("r.Corvane.BufferPoolSeconds"),
	30.0f,
	TEXT("Corvane: seconds a destroyed proxy's GPU buffers wait for the same component's next proxy before being released. Engine visibility changes rebuild proxies constantly (a render-layer modifier does it around every render); reusing the buffers skips ~66 ms of setup each time. 0 = off."),
	ECVF_Default);

TAutoConsoleVariable<int32> CVarCorvaneFlipNormals(
	TEXT("r.Corvane.FlipNormals"),
	-1,
	TEXT("Override subdiv normal flip: -1=use cook flag, 0=force off, 1=force on."),
	ECVF_RenderThreadSafe);

// The proxy reads this value when its ray-tracing geometry is initialised, not on every build. A
// change therefore applies only after the next initialisation.
TAutoConsoleVariable<int32> CVarCorvaneRayTracingRefit(
	TEXT("r.Corvane.RayTracingRefit"),
	0,
	TEXT("Corvane ray-tracing BLAS: 0=full rebuild each frame (default), 1=refit/update each frame."),
	ECVF_RenderThreadSafe);

TAutoConsoleVariable<int32> CVarCorvaneReverseCulling(
	TEXT("r.Corvane.ReverseCulling"),
	0,
	TEXT("Corvane subdiv culling: -1=legacy determinant, 0=off (default), 1=on."),
	ECVF_RenderThreadSafe);

TAutoConsoleVariable<int32> CVarCorvaneAutoConvertLegacyActors(
	TEXT("r.Corvane.AutoConvertLegacyActors"),
	1,
	TEXT("1 (default): on map open, upgrade Alembic subdiv actors placed before ASubdivActor existed.\n")
		TEXT("0: leave them alone; use the Outliner's 'Convert to Subdiv Actor' action instead.\n")
			TEXT("Converting spawns and destroys actors, so it marks the map dirty the moment it opens."),
	ECVF_Default);

TAutoConsoleVariable<int32> CVarCorvaneAutoReleaseLevels(
	TEXT("r.Corvane.AutoReleaseLevels"),
	1,
	TEXT("1 = ko'rsatilmayotgan subdiv levellari avtomatik bo'shatiladi (10 s debounce); 0 = faqat Corvane.ReleaseUnusedLevels komandasi bilan."),
	ECVF_Default);

// The command runs the level release on demand, whatever the automatic release setting is.
FAutoConsoleCommand CCmdCorvaneReleaseUnusedLevels(
	TEXT("Corvane.ReleaseUnusedLevels"),
	TEXT("Hech qaysi komponent ko'rsatmayotgan subdiv levellarini xotiradan bo'shatadi."),
	FConsoleCommandDelegate::CreateStatic(&FSubdivLevelResidency::ReleaseUnusedLevelsCommand),
	ECVF_Default);
