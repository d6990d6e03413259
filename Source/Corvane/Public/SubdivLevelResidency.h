#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

class USubdivComponent;
class USubdivInfo;

/**
 * Releases the levels no component displays. Component hooks request a sweep; requests push a
 * 10-second quiet period that a one-second core ticker watches, and the sweep then keeps, for every
 * asset, the highest level a registered component displays and releases the levels above it. Only
 * in the editor, never in commandlets; Corvane.ReleaseUnusedLevels sweeps at once anywhere.
 */
class CORVANE_API FSubdivLevelResidency
{
public:
	/** Quiet period after the last request before a sweep runs. */
	static constexpr double SweepDelaySeconds = 10.0;
	/** How often the pending sweep's ticker looks at the deadline. */
	static constexpr float SweepTickSeconds = 1.0f;

	/**
	 * Pushes the deadline of the pending sweep, starting its ticker when none runs; only in the editor,
	 * outside commandlets, with r.Corvane.AutoReleaseLevels non-zero and before Shutdown. Any thread.
	 */
	static void RequestSweep();

	/** The ticker body: keeps ticking until the deadline has passed, then sweeps once and ends. Game thread. */
	static bool SweepTick(float DeltaTime);

	/** A sweep's ticker is registered. */
	static bool IsSweepPending();

	/** Whether the component hooks may request: always, except during automation tests outside an FSubdivSweepHookTestScope. */
	static bool ShouldHooksRequestSweep();

	/** Removes the pending ticker and ignores every later request, for the rest of the process. Game thread. */
	static void Shutdown();

	/** As Shutdown, but requests are accepted again afterwards. */
	static void ResetForTests();

	/** Sweeps every live registered component and live asset now; returns the bytes released. Game thread (0 elsewhere). */
	static int64 Sweep();

	/** OutKeep (replaced) = per asset, the highest level any valid component of Components displays. */
	static void ComputeKeepLevels(const TArray<USubdivComponent*>& Components, TMap<USubdivInfo*, int32>& OutKeep);

	/**
	 * Releases, in every valid asset of Assets, the levels above the one Components keep (0 for an asset
	 * none shows). FlushRendering runs once, before the first release, and not at all when nothing is
	 * released. Returns the bytes released. Game thread.
	 */
	static int64 SweepAssets(const TArray<USubdivComponent*>& Components, const TArray<USubdivInfo*>& Assets, TFunctionRef<void()> FlushRendering);

	/** Corvane.ReleaseUnusedLevels: sweeps and logs the mebibytes released. */
	static void ReleaseUnusedLevelsCommand();
};

/** While one exists, the component hooks request sweeps even during automation tests. Not nestable. */
struct CORVANE_API FSubdivSweepHookTestScope
{
	FSubdivSweepHookTestScope();
	~FSubdivSweepHookTestScope();
	FSubdivSweepHookTestScope(const FSubdivSweepHookTestScope&) = delete;
	FSubdivSweepHookTestScope& operator=(const FSubdivSweepHookTestScope&) = delete;
};
