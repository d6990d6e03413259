/*
 * Renders every level of an asset into one wide strip and saves it as a PNG. All levels are loaded
 * up front, and up to eight frames are taken from the start of the Alembic range. Each level is
 * drawn by RenderSubdivImage into a 400x300 image, whose last frame's pixels are copied into that
 * level's column of the sheet.
 */
#include "RenderDemo.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Playback.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"

#include <cstdio>

namespace
{
	const FIntPoint LevelImageSize(400, 300);
	/** Frames drawn per level; the first of them also compiles the pipeline. */
	constexpr int32 FramesPerLevel = 8;
}

int32 RunRenderDemo(USubdivInfo& Info)
{
	const int32 NumLevels = Info.Levels.Num();
	Info.EnsureLevelsLoaded(NumLevels - 1);
	const FIntPoint SheetSize(LevelImageSize.X * NumLevels, LevelImageSize.Y);
	TArray<FColor> Sheet;
	Sheet.SetNumZeroed(SheetSize.X * SheetSize.Y);
	TArray<double> FrameMilliseconds;
	TArray<float> Frames;
	// The loop stops at the cache's end frame or after eight frames. With an end before the start
	// it gives no frames, and RenderSubdivImage then draws one bind-pose frame, which is why the
	// summary prints at least 1.
	for (int32 Frame = Info.AlembicStartFrame; Frame <= Info.AlembicEndFrame && Frames.Num() < FramesPerLevel; ++Frame)
	{
		Frames.Add(float(Frame));
	}
	for (int32 Level = 0; Level < NumLevels; ++Level)
	{
		FSubdivImage Image;
		FString Error;
		if (!RenderSubdivImage(Info, Level, Frames, LevelImageSize, Image, Error))
		{
			std::fprintf(stderr, "Could not render level %d of %s: %s\n", Level, TCHAR_TO_UTF8(*Info.GetPathName()), TCHAR_TO_UTF8(*Error));
			return 1;
		}
		FrameMilliseconds.Append(Image.FrameMilliseconds);
		for (int32 Y = 0; Y < LevelImageSize.Y; ++Y)
		{
			for (int32 X = 0; X < LevelImageSize.X; ++X)
			{
				// Example: with three levels the sheet is 1200 wide, so pixel (10, 5) of level 2
				// lands at index 5*1200 + 800 + 10.
				Sheet[Y * SheetSize.X + Level * LevelImageSize.X + X] = Image.Pixels[Y * LevelImageSize.X + X];
			}
		}
	}
	const FString Path = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("Renders") / (Info.GetName() + TEXT("Levels.png")));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	FString Error;
	if (!SavePng(Path, SheetSize, Sheet, Error))
	{
		std::fprintf(stderr, "Could not save the rendered levels: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::printf("\nRendered levels 0 to %d of %s side by side (%d frames each, %dx%d, one directional light): %s\n", NumLevels - 1,
		TCHAR_TO_UTF8(*Info.GetPathName()), FMath::Max(1, Frames.Num()), LevelImageSize.X, LevelImageSize.Y, TCHAR_TO_UTF8(*Path));
	std::printf("render ms per frame: %.3f\n", GetMedian(FrameMilliseconds));
	return 0;
}
