/*
 * Draws an asset on a temporary stage and writes images as PNG. RenderSubdivImage plays or ticks
 * the stage once per requested frame, refits the camera to the component's bounds and draws. It
 * keeps the last image and each frame's GPU and draw time. SavePng compresses the pixels and
 * writes them whole.
 */
#include "SubdivImage.h"

#include "ImageUtils.h"
#include "HAL/TemporaryFiles.h"
#include "SceneViewFraming.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "SubdivStage.h"

bool RenderSubdivImage(USubdivInfo& Info, const int32 Level, const TArray<float>& Frames, const FIntPoint Size, FSubdivImage& OutImage, FString& OutError)
{
	check(IsInGameThread());
	OutImage = FSubdivImage();
	OutImage.Size = Size;
	FSubdivStage Stage(Info, Level, Size);
	if (!Stage.IsDrawn())
	{
		OutError = FString::Printf(TEXT("level %d of %s makes nothing to draw"), Level, *Info.GetPathName());
		return false;
	}
	const float FrameSeconds = GetFrameSeconds(Info);
	// An empty Frames still gives one pass, which only ticks the world, so the bind pose is drawn
	// once.
	const int32 NumFrames = FMath::Max(1, Frames.Num());
	for (int32 FrameIndex = 0; FrameIndex < NumFrames; ++FrameIndex)
	{
		FStageFrameTimes Times;
		if (Frames.IsValidIndex(FrameIndex))
		{
			Stage.PlayFrame(Frames[FrameIndex], FrameSeconds, Times);
		}
		else
		{
			Stage.Tick(FrameSeconds, Times);
		}
		// The camera follows the surface as this frame left it.
		if (!Stage.Draw(Stage.FrameBounds(Stage.GetComponent().Bounds), OutImage.Pixels, Times, OutError))
		{
			return false;
		}
		// Decode and tick times are left out: only the time from submission to read-back counts.
		OutImage.FrameMilliseconds.Add(Times.GpuEvaluationMilliseconds + Times.DrawMilliseconds);
	}
	return true;
}

bool SavePng(const FString& Path, const FIntPoint Size, const TArray<FColor>& Pixels, FString& OutError)
{
	TArray<uint8> Png;
	FImageUtils::PNGCompressImageArray(Size.X, Size.Y, Pixels, Png);
	if (Png.IsEmpty())
	{
		OutError = TEXT("the image could not be compressed");
		return false;
	}
	// Written whole or not at all: a full disk or a file-size limit leaves no truncated image behind.
	return UE::FileManager::WriteFileWhole(Path, Png, OutError);
}
