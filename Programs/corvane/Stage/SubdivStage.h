#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

class FOffscreenRenderTarget;
class FStageClockExtension;
class USubdivComponent;
class USubdivInfo;
class UWorld;
struct FSceneViewFraming;

/** Milliseconds of one played frame, stage by stage. */
struct FStageFrameTimes
{
	/** The component fetching the frame's cage from its stream: a cache hit or a decode, and the push to its proxy. */
	double DecodeMilliseconds = 0.0;
	/** The world's tick, with the render state it sends at its end. */
	double TickMilliseconds = 0.0;
	/** From the view family's submission to the GPU finishing the proxies' evaluation passes. */
	double GpuEvaluationMilliseconds = 0.0;
	/** From there to the drawn image being on the CPU. */
	double DrawMilliseconds = 0.0;

	double GetTotalMilliseconds() const { return DecodeMilliseconds + TickMilliseconds + GpuEvaluationMilliseconds + DrawMilliseconds; }
};

/**
 * One subdivision asset placed at the origin on a USubdivComponent of an actor in a new game world, with
 * an offscreen target to draw it into. The world is destroyed and the target released with the stage.
 * Game thread, with the RHI and the render thread up.
 */
class FSubdivStage
{
public:
	/** Places Info at Level; Size is the target's in pixels. */
	FSubdivStage(USubdivInfo& Info, int32 Level, FIntPoint Size);
	~FSubdivStage();
	FSubdivStage(const FSubdivStage&) = delete;
	FSubdivStage& operator=(const FSubdivStage&) = delete;

	/** Whether the component made a proxy that draws: the level is cooked and has points. */
	bool IsDrawn() const;

	USubdivComponent& GetComponent() const { return *Component; }

	/**
	 * One game frame: the component's Frame set to Frame (the cache's own numbering) and refreshed, as an
	 * edit of Frame does, so the fetch is timed on its own, then the world ticks by FrameSeconds.
	 */
	void PlayFrame(float Frame, float FrameSeconds, FStageFrameTimes& OutTimes);

	/** A world tick alone: the bind pose of an asset that is not played. */
	void Tick(float FrameSeconds, FStageFrameTimes& OutTimes);

	/** Draws one view family through Framing and reads its pixels (rows from the top); false when they could not be read. */
	bool Draw(const FSceneViewFraming& Framing, TArray<FColor>& OutPixels, FStageFrameTimes& OutTimes);

private:
	UWorld* World = nullptr;
	USubdivComponent* Component = nullptr;
	TUniquePtr<FOffscreenRenderTarget> Target;
	/** Registered for the stage's life, so it sees the families drawn here. */
	TSharedPtr<FStageClockExtension, ESPMode::ThreadSafe> Clock;
};
