/*
 * Plays a range of an Alembic-cooked asset on a stage and records how long each frame took.
 * PlayAlembicAsset loads the level's payloads, then decodes the whole range once through
 * DecodeCacheFrames to find a fixed camera box. For each frame it plays, draws, places the frame
 * on a contact sheet and writes a PNG, stopping at the first failure. GetMedian and
 * GetFramesPerSecond summarise the times, and PrintPlaybackResult prints them.
 */
#include "Playback.h"

#include "ContactSheet.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "SceneViewFraming.h"
#include "SubdivAlembicStream.h"
#include "SubdivAlembicTime.h"
#include "SubdivComponent.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"

#include <cstdio>

bool DecodeCacheFrames(const USubdivInfo& Info, const int32 FirstFrame, const int32 LastFrame, FBox& OutBox, FString& OutError)
{
	FSubdivAlembicStream Stream;
	if (!Stream.Open(Info, OutError))
	{
		return false;
	}
	// ForceInit makes an empty box, so the first point added sets it. With FirstFrame after
	// LastFrame no frame is decoded, and the box stays empty while the call still succeeds.
	OutBox = FBox(ForceInit);
	for (int32 Frame = FirstFrame; Frame <= LastFrame; ++Frame)
	{
		// Each frame number is mapped to the stream's sample index relative to the asset's start
		// frame and the stream's sample count.
		const int32 Sample = SubdivAlembicTime::SampleForFrame(float(Frame), Info.AlembicStartFrame, Stream.GetNumSamples());
		const FSubdivAlembicStream::FFramePtr Cage = Stream.GetFrame(Sample);
		if (!Cage)
		{
			OutError = FString::Printf(TEXT("frame %d of %s could not be decoded (the log says why)"), Frame, *Info.GetPathName());
			return false;
		}
		for (const FVector3f& Point : *Cage)
		{
			OutBox += FVector(Point.X, Point.Y, Point.Z);
		}
	}
	return true;
}

bool LoadLevelPayloads(USubdivInfo& Info, const int32 Level, FString& OutError)
{
	Info.EnsureLevelsLoaded(Level);
	if (!Info.AreLevelsLoaded(Level))
	{
		OutError = FString::Printf(TEXT("level %d of %s could not be loaded from its bulk data (the log says why)"), Level, *Info.GetPathName());
		return false;
	}
	return true;
}

double GetMedian(TArray<double> Values)
{
	if (Values.IsEmpty())
	{
		return 0.0;
	}
	Values.Sort();
	const int32 Middle = Values.Num() / 2;
	// Example: sorted {1, 3, 8} gives 3, and {1, 3, 8, 10} gives the mean of 3 and 8, which is
	// 5.5.
	return Values.Num() % 2 == 1 ? Values[Middle] : 0.5 * (Values[Middle - 1] + Values[Middle]);
}

double FPlaybackResult::GetFramesPerSecond() const
{
	// The first frame also opens the stream and makes the draw's pipelines, once per playback.
	const int32 First = FrameTimes.Num() > 1 ? 1 : 0;
	double Milliseconds = 0.0;
	for (int32 Index = First; Index < FrameTimes.Num(); ++Index)
	{
		Milliseconds += FrameTimes[Index].GetTotalMilliseconds();
	}
	// With frames of 50, 10 and 10 ms the first is skipped, and 2*1000/20 gives 100 frames per
	// second. A single frame is counted alone.
	return Milliseconds > 0.0 ? (FrameTimes.Num() - First) * 1000.0 / Milliseconds : 0.0;
}

bool PlayAlembicAsset(USubdivInfo& Info, const FPlaybackRequest& Request, FPlaybackResult& OutResult, FString& OutError)
{
	check(IsInGameThread());
	// Cleared first, so a failure leaves only what the frames played before it recorded.
	OutResult = FPlaybackResult();
	// The camera holds still on the box of every played cage, read through a stream of its own so that the component's starts cold.
	FBox PlayedBox;
	// The short-circuit loads the payloads before decoding and before any stage exists, so a level
	// that cannot be loaded fails without building a world.
	if (!LoadLevelPayloads(Info, Request.Level, OutError) || !DecodeCacheFrames(Info, Request.FirstFrame, Request.LastFrame, PlayedBox, OutError))
	{
		return false;
	}
	FSubdivStage Stage(Info, Request.Level, Request.Size);
	// The framing is computed once here and reused for every frame drawn below.
	const FSceneViewFraming Framing = Stage.FrameBounds(FBoxSphereBounds(PlayedBox));
	if (!Stage.IsDrawn())
	{
		OutError = FString::Printf(TEXT("level %d of %s makes nothing to draw"), Request.Level, *Info.GetPathName());
		return false;
	}
	if (!IFileManager::Get().MakeDirectory(*Request.OutDir, true))
	{
		OutError = FString::Printf(TEXT("the folder %s could not be made"), *Request.OutDir);
		return false;
	}
	// FirstFrame after LastFrame gives zero or fewer frames: nothing is played, and the sheet is
	// still sized for one cell.
	const int32 NumFrames = Request.LastFrame - Request.FirstFrame + 1;
	FContactSheet Sheet(NumFrames, Request.Size);
	const float FrameSeconds = GetFrameSeconds(Info);
	TArray<FColor> Pixels;
	for (int32 Index = 0; Index < NumFrames; ++Index)
	{
		const int32 Frame = Request.FirstFrame + Index;
		FStageFrameTimes Times;
		Stage.PlayFrame(float(Frame), FrameSeconds, Times);
		FString DrawError;
		if (!Stage.Draw(Framing, Pixels, Times, DrawError))
		{
			OutError = FString::Printf(TEXT("frame %d: %s"), Frame, *DrawError);
			return false;
		}
		OutResult.FrameNumbers.Add(Frame);
		OutResult.FrameTimes.Add(Times);
		// Pixels is reused across frames; Draw fills it again before Place and SavePng read it.
		Sheet.Place(Index, Pixels);
		const FString Path = Request.OutDir / FString::Printf(TEXT("%s.%04d.png"), *Info.GetName(), Frame);
		if (!SavePng(Path, Request.Size, Pixels, OutError))
		{
			// SavePng left its reason in OutError, which is formatted into the new message before
			// being replaced.
			OutError = FString::Printf(TEXT("cannot write %s: %s"), *Path, *OutError);
			return false;
		}
		OutResult.FramePaths.Add(Path);
	}
	const USubdivComponent& Component = Stage.GetComponent();
	// The stream finishes what it queued before its counts are read, so they hold every decode it made.
	Component.Stream->WaitForPrefetch();
	OutResult.ArchiveReadCount = Component.Stream->GetArchiveReadCount();
	OutResult.CacheHitCount = Component.Stream->GetCacheHitCount();
	const FString SheetPath = Request.OutDir / (Info.GetName() + TEXT(".contact.png"));
	if (!SavePng(SheetPath, Sheet.GetSize(), Sheet.GetPixels(), OutError))
	{
		OutError = FString::Printf(TEXT("cannot write %s: %s"), *SheetPath, *OutError);
		return false;
	}
	OutResult.ContactSheetPath = SheetPath;
	return true;
}

void PrintPlaybackResult(const USubdivInfo& Info, const FPlaybackRequest& Request, const FPlaybackResult& Result)
{
	std::printf("%8s %10s %10s %10s %10s\n", "frame", "decode ms", "tick ms", "gpu ms", "draw ms");
	TArray<double> Decode;
	TArray<double> Tick;
	TArray<double> Gpu;
	TArray<double> Draw;
	for (int32 Index = 0; Index < Result.FrameTimes.Num(); ++Index)
	{
		const FStageFrameTimes& Times = Result.FrameTimes[Index];
		// FrameNumbers and FrameTimes are added together, one per played frame, so the same index
		// pairs them.
		std::printf("%8d %10.3f %10.3f %10.3f %10.3f\n", Result.FrameNumbers[Index], Times.DecodeMilliseconds, Times.TickMilliseconds,
			Times.GpuEvaluationMilliseconds, Times.DrawMilliseconds);
		Decode.Add(Times.DecodeMilliseconds);
		Tick.Add(Times.TickMilliseconds);
		Gpu.Add(Times.GpuEvaluationMilliseconds);
		Draw.Add(Times.DrawMilliseconds);
	}
	std::printf("median ms per frame: decode %.3f, tick %.3f, gpu evaluation %.3f, draw %.3f\n", GetMedian(Decode), GetMedian(Tick), GetMedian(Gpu), GetMedian(Draw));
	std::printf("played %d frames (%d to %d) of %s at level %d, %dx%d: %.1f frames per second\n", Result.FrameTimes.Num(), Request.FirstFrame,
		Request.LastFrame, TCHAR_TO_UTF8(*Info.GetPathName()), Request.Level, Request.Size.X, Request.Size.Y, Result.GetFramesPerSecond());
	std::printf("stream: %d archive reads, %d cache hits\n", Result.ArchiveReadCount, Result.CacheHitCount);
	std::printf("contact sheet: %s\n", TCHAR_TO_UTF8(*Result.ContactSheetPath));
}
