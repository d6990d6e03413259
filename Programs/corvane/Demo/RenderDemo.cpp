#include "RenderDemo.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Playback.h"
#include "SampleCache.h"
#include "SubdivAlembicPath.h"
#include "SubdivCookBPF.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"
#include "SubdivStage.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	const FIntPoint LevelImageSize(400, 300);
	/** Frames drawn per level; the first of them also compiles the pipeline. */
	constexpr int32 FramesPerLevel = 8;
	/** The coarse cage is cooked to this level: each level quarters its faces, so four columns show the surface take shape. */
	constexpr int32 CoarseCageLevel = 3;
	const TCHAR* const CoarseCageFileName = TEXT("OpenBox.abc");

	/** The sheet of level images: one row per asset, one column per level, level 0 on the left. */
	struct FLevelSheet
	{
		FIntPoint Size;
		TArray<FColor> Pixels;
		TArray<double> FrameMilliseconds;

		FLevelSheet(int32 NumColumns, int32 NumRows)
			: Size(LevelImageSize.X * NumColumns, LevelImageSize.Y * NumRows)
		{
			// A cell with no level to show stays background, as the drawn ones are around their surfaces.
			Pixels.Init(SubdivBackgroundColor.ToFColor(false), Size.X * Size.Y);
		}

		void Place(int32 Column, int32 Row, const TArray<FColor>& Image)
		{
			for (int32 Y = 0; Y < LevelImageSize.Y; ++Y)
			{
				for (int32 X = 0; X < LevelImageSize.X; ++X)
				{
					Pixels[(Row * LevelImageSize.Y + Y) * Size.X + Column * LevelImageSize.X + X] = Image[Y * LevelImageSize.X + X];
				}
			}
		}
	};

	/** The first frames of Info's cache, up to FramesPerLevel of them. */
	TArray<float> GetFirstFrames(const USubdivInfo& Info)
	{
		TArray<float> Frames;
		for (int32 Frame = Info.AlembicStartFrame; Frame <= Info.AlembicEndFrame && Frames.Num() < FramesPerLevel; ++Frame)
		{
			Frames.Add(float(Frame));
		}
		return Frames;
	}

	/** Draws every level of Info into row Row of Sheet; false with the reason on stderr. */
	bool DrawLevelsRow(USubdivInfo& Info, const int32 Row, FLevelSheet& Sheet)
	{
		Info.EnsureLevelsLoaded(Info.Levels.Num() - 1);
		const TArray<float> Frames = GetFirstFrames(Info);
		for (int32 Level = 0; Level < Info.Levels.Num(); ++Level)
		{
			FSubdivImage Image;
			FString Error;
			if (!RenderSubdivImage(Info, Level, Frames, LevelImageSize, Image, Error))
			{
				std::fprintf(stderr, "Could not render level %d of %s: %s\n", Level, TCHAR_TO_UTF8(*Info.GetPathName()), TCHAR_TO_UTF8(*Error));
				return false;
			}
			Sheet.FrameMilliseconds.Append(Image.FrameMilliseconds);
			Sheet.Place(Level, Row, Image.Pixels);
		}
		return true;
	}

	/** The coarse cage written into the project's Alembic folder and cooked into a transient asset; null with the reason on stderr. */
	USubdivInfo* CookCoarseCage()
	{
		const FString CachePath = SubdivAlembicPath::GetDefaultSourceDir() / CoarseCageFileName;
		FString Error;
		if (!WriteOpenBoxAlembicCache(CachePath, Error))
		{
			std::fprintf(stderr, "Could not write the coarse cage %s: %s\n", TCHAR_TO_UTF8(*CachePath), TCHAR_TO_UTF8(*Error));
			return nullptr;
		}
		USubdivInfo* Cage = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("OpenBox"));
		// The entry point logs why it refused.
		if (!USubdivCookBPF::CookFromAlembic(CachePath, CoarseCageLevel, Cage))
		{
			std::fprintf(stderr, "Could not cook the coarse cage %s\n", TCHAR_TO_UTF8(*CachePath));
			return nullptr;
		}
		return Cage;
	}
}

int32 RunRenderDemo(USubdivInfo& Info)
{
	USubdivInfo* Cage = CookCoarseCage();
	if (!Cage)
	{
		return 1;
	}
	// Drawing destroys worlds, which may collect garbage; nothing else holds the transient asset.
	Cage->AddToRoot();
	FLevelSheet Sheet(FMath::Max(Cage->Levels.Num(), Info.Levels.Num()), 2);
	const bool bDrawn = DrawLevelsRow(*Cage, 0, Sheet) && DrawLevelsRow(Info, 1, Sheet);
	Cage->RemoveFromRoot();
	if (!bDrawn)
	{
		return 1;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("Renders") / (Info.GetName() + TEXT("Levels.png")));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	FString Error;
	if (!SavePng(Path, Sheet.Size, Sheet.Pixels, Error))
	{
		std::fprintf(stderr, "Could not save the rendered levels: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::printf("\nRendered levels side by side, level 0 on the left (%dx%d each, one directional light): top, levels 0 to %d of a coarse cage, "
				"an open box of 5 quads; below, levels 0 to %d of %s (%d frames each): %s\n",
		LevelImageSize.X, LevelImageSize.Y, Cage->Levels.Num() - 1, Info.Levels.Num() - 1, TCHAR_TO_UTF8(*Info.GetPathName()),
		GetFirstFrames(Info).Num(), TCHAR_TO_UTF8(*Path));
	std::printf("render ms per frame: %.3f\n", GetMedian(Sheet.FrameMilliseconds));
	return 0;
}
