#pragma once

#include "CoreMinimal.h"

class USubdivInfo;
class UWorld;

/** What RenderSubdivImage drew. */
struct FSubdivImage
{
	FIntPoint Size = FIntPoint(0, 0);
	/** Rows from the top. */
	TArray<FColor> Pixels;
	/** Milliseconds of each frame, from the family's submission to its image being on the CPU. */
	TArray<double> FrameMilliseconds;
};

/**
 * Draws Info at Level on an FSubdivStage, with a camera framed on the component's bounds, one frame per
 * entry of Frames: the stage plays that frame (the cache's own numbering), then one view family is
 * rendered and its image read. An asset not cooked from Alembic draws its bind pose, once when Frames is
 * empty. The stage goes before returning. False with the reason in OutError. Game thread, with the RHI
 * and the render thread up.
 */
bool RenderSubdivImage(USubdivInfo& Info, int32 Level, const TArray<float>& Frames, FIntPoint Size, FSubdivImage& OutImage, FString& OutError);

/**
 * Draws one frame of World as it stands, after one tick of the frame time of PacedBy's cache (so its components play), with
 * a camera framed on every drawn primitive. The world stays. False with the reason in OutError. Game thread, with the RHI
 * and the render thread up, and World made with a scene.
 */
bool RenderWorldImage(UWorld& World, const USubdivInfo& PacedBy, FIntPoint Size, FSubdivImage& OutImage, FString& OutError);

/** What the program's images show where nothing is drawn: a near-black blue, so a dark surface still stands out. */
inline const FLinearColor SubdivBackgroundColor(0.02f, 0.03f, 0.06f, 1.0f);

/** The camera looks down on the asset from the front left, so three sides of a box show. */
inline const FVector SubdivViewDirection(1.0, 0.6, -0.45);

/** Half the horizontal field of view of the cameras the program draws through. */
constexpr double SubdivViewHalfFovRadians = 0.45;

/** Seconds between two frames of Info's cache: its frame rate's, 24 fps when it has none. */
float GetFrameSeconds(const USubdivInfo& Info);

/** Writes Pixels (Size, rows from the top) to Path as PNG; false with the reason in OutError. */
bool SavePng(const FString& Path, FIntPoint Size, const TArray<FColor>& Pixels, FString& OutError);
