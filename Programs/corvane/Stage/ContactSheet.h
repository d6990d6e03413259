#pragma once

#include "CoreMinimal.h"

/**
 * Played frames side by side in a grid, small: at most eight to a row, each shrunk by a whole factor to
 * at most 160 pixels wide (box-averaged), in playing order from the top left, with a thin border.
 */
class FContactSheet
{
public:
	/** A sheet with room for NumFrames frames of FrameSize pixels. */
	FContactSheet(int32 NumFrames, FIntPoint FrameSize);

	/** Puts frame Index (FrameSize pixels, rows from the top) into its cell. */
	void Place(int32 Index, const TArray<FColor>& FramePixels);

	FIntPoint GetSize() const { return Size; }
	/** Rows from the top. */
	const TArray<FColor>& GetPixels() const { return Pixels; }

private:
	FIntPoint FrameSize;
	/** Frame pixels per cell pixel along each side. */
	int32 Shrink = 1;
	FIntPoint CellSize;
	int32 NumColumns = 1;
	FIntPoint Size;
	TArray<FColor> Pixels;
};
