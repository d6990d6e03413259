#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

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
 * empty. The stage goes before returning. False with the reason in OutError, an error logged while drawing
 * among them. Game thread, with the RHI and the render thread up.
 */
bool RenderSubdivImage(USubdivInfo& Info, int32 Level, const TArray<float>& Frames, FIntPoint Size, FSubdivImage& OutImage, FString& OutError);

/**
 * Writes Pixels (Size, rows from the top) to Path as PNG, whole or not at all; false with the reason in
 * OutError (the system's, such as "No space left on device"), Path then as it was.
 */
bool SavePng(const FString& Path, FIntPoint Size, const TArray<FColor>& Pixels, FString& OutError);
