#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

class FLogErrorWatch;
class FOffscreenRenderTarget;
class FStageClockExtension;
class USubdivComponent;
class USubdivInfo;
class UWorld;
struct FSceneViewFraming;

/** What the program's images show where nothing is drawn: a near-black blue, so a dark surface still stands out. */
inline const FLinearColor SubdivBackgroundColor(0.02f, 0.03f, 0.06f, 1.0f);

/** Seconds between two frames of Info's cache: its frame rate's, 24 fps when it has none. */
float GetFrameSeconds(const USubdivInfo& Info);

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
 * A world drawn into an offscreen target: one subdivision asset placed at the origin on a USubdivComponent of
 * an actor in a new game world, or a world someone else made (a map). Everything the program draws goes
 * through a stage. A stage's world made here is destroyed with it; the target is released with it. An error
 * logged on the game or the render thread while the stage lives fails its next draw. Game thread, with the RHI
 * and the render thread up.
 */
class FSubdivStage
{
public:
	/** Places Info at Level in a world of the stage's own; Size is the target's in pixels. */
	FSubdivStage(USubdivInfo& Info, int32 Level, FIntPoint Size);
	/** Draws InWorld, made with a scene, as it stands; the world stays when the stage goes. */
	FSubdivStage(UWorld& InWorld, FIntPoint Size);
	~FSubdivStage();
	FSubdivStage(const FSubdivStage&) = delete;
	FSubdivStage& operator=(const FSubdivStage&) = delete;

	/** Whether the placed asset's component made a proxy that draws: the level is cooked and has points. */
	bool IsDrawn() const;

	/** The placed asset's component; only for a stage that placed one. */
	USubdivComponent& GetComponent() const;

	/**
	 * One game frame: the component's Frame set to Frame (the cache's own numbering) and refreshed, as an
	 * edit of Frame does, so the fetch is timed on its own, then the world ticks by FrameSeconds.
	 */
	void PlayFrame(float Frame, float FrameSeconds, FStageFrameTimes& OutTimes);

	/** A world tick alone: components play their caches, or an asset not played keeps its bind pose. */
	void Tick(float FrameSeconds, FStageFrameTimes& OutTimes);

	/** The bounds of every primitive the world draws now, so a camera on them shows all of it. */
	FBoxSphereBounds GetDrawnBounds() const;

	/** The program's camera on Bounds for the target: from the front left and above, so three sides of a box show. */
	FSceneViewFraming FrameBounds(const FBoxSphereBounds& Bounds) const;

	/**
	 * Draws one view family through Framing and reads its pixels (rows from the top). False with the reason in
	 * OutError when they could not be read, or when an error was logged since the stage was made.
	 */
	bool Draw(const FSceneViewFraming& Framing, TArray<FColor>& OutPixels, FStageFrameTimes& OutTimes, FString& OutError);

private:
	/** Made first, so it sees what placing the asset and making its render state log. */
	TUniquePtr<FLogErrorWatch> LoggedErrors;
	UWorld* World = nullptr;
	bool bOwnsWorld = false;
	USubdivComponent* Component = nullptr;
	TUniquePtr<FOffscreenRenderTarget> Target;
	/** Registered for the stage's life, so it sees the families drawn here. */
	TSharedPtr<FStageClockExtension, ESPMode::ThreadSafe> Clock;

	void MakeTarget(FIntPoint Size);
};
