/*
 * Plays the asset's Alembic frame range twice through PlayAlembicAsset: first with the prefetch
 * console variable at 0, then at PrefetchOnFrames. Each run writes into its own folder. The frame
 * files of the two runs are then compared byte for byte, and both runs' speed and stream counters
 * are printed. PlayWithPrefetch sets the shared console variable and the output folder for one
 * run. RunPlayDemo saves the variable's prior value and restores it after both runs. The exit code
 * is 1 if either run fails or any frame differs.
 */
#include "PlayDemo.h"

#include "HAL/FileManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Playback.h"
#include "SubdivInfo.h"

#include <cstdio>

namespace
{
	const FIntPoint PlayImageSize(320, 240);
	// The variable is found by name and dereferenced unchecked, so it must be registered before
	// this runs.
	const TCHAR* const PrefetchVariableName = TEXT("r.Corvane.Alembic.PrefetchFrames");
	/** Frames decoded ahead in the run with prefetch on: the variable's default. */
	constexpr int32 PrefetchOnFrames = 2;

	/** Plays Request with PrefetchFrames decoded ahead, into its own folder; false with the reason on stderr. */
	bool PlayWithPrefetch(USubdivInfo& Info, FPlaybackRequest Request, const int32 PrefetchFrames, FPlaybackResult& OutResult)
	{
		// The console variable is process-wide state, so the value set here governs the whole
		// playback that follows.
		IConsoleManager::Get().FindConsoleVariable(PrefetchVariableName)->Set(PrefetchFrames);
		// For example, PrefetchFrames 2 gives an absolute path ending in Saved/Play/Prefetch2.
		// Separate folders keep the second run from overwriting the frames that HaveSameImages
		// compares.
		Request.OutDir = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("Play") / FString::Printf(TEXT("Prefetch%d"), PrefetchFrames));
		IFileManager::Get().MakeDirectory(*Request.OutDir, true);
		FString Error;
		if (!PlayAlembicAsset(Info, Request, OutResult, Error))
		{
			std::fprintf(stderr, "Could not play %s: %s\n", TCHAR_TO_UTF8(*Info.GetPathName()), TCHAR_TO_UTF8(*Error));
			return false;
		}
		return true;
	}

	/** Whether the two runs wrote the same bytes for every frame. */
	bool HaveSameImages(const FPlaybackResult& A, const FPlaybackResult& B)
	{
		// Differing frame counts return false without reading any file. The loop stops at the
		// first unreadable or differing pair, and an unreadable file counts as different. Two runs
		// with no frames compare as the same.
		bool bSame = A.FramePaths.Num() == B.FramePaths.Num();
		for (int32 Index = 0; bSame && Index < A.FramePaths.Num(); ++Index)
		{
			TArray<uint8> BytesA;
			TArray<uint8> BytesB;
			bSame = FFileHelper::LoadFileToArray(BytesA, *A.FramePaths[Index]) && FFileHelper::LoadFileToArray(BytesB, *B.FramePaths[Index]) && BytesA == BytesB;
		}
		return bSame;
	}
}

int32 RunPlayDemo(USubdivInfo& Info)
{
	FPlaybackRequest Request;
	// Plays the highest cooked level, so Levels must not be empty.
	Request.Level = Info.Levels.Num() - 1;
	Request.FirstFrame = Info.AlembicStartFrame;
	Request.LastFrame = Info.AlembicEndFrame;
	Request.Size = PlayImageSize;
	Info.EnsureLevelsLoaded(Request.Level);

	IConsoleVariable* Prefetch = IConsoleManager::Get().FindConsoleVariable(PrefetchVariableName);
	const int32 PrefetchBefore = Prefetch->GetInt();
	FPlaybackResult Off;
	FPlaybackResult On;
	// The second run is skipped when the first fails.
	const bool bPlayed = PlayWithPrefetch(Info, Request, 0, Off) && PlayWithPrefetch(Info, Request, PrefetchOnFrames, On);
	// The variable is restored whether or not the runs succeeded.
	Prefetch->Set(PrefetchBefore);
	if (!bPlayed)
	{
		return 1;
	}
	const bool bSame = HaveSameImages(Off, On);
	std::printf("\nPlayed frames %d to %d of %s at level %d through the component (world tick, decode, GPU evaluation, draw), %dx%d:\n",
		Request.FirstFrame, Request.LastFrame, TCHAR_TO_UTF8(*Info.GetPathName()), Request.Level, Request.Size.X, Request.Size.Y);
	std::printf("contact sheet: %s\n", TCHAR_TO_UTF8(*On.ContactSheetPath));
	std::printf("playback fps with prefetch off: %.1f (%d archive reads, %d cache hits)\n", Off.GetFramesPerSecond(), Off.ArchiveReadCount, Off.CacheHitCount);
	std::printf("playback fps with prefetch on (%d frames ahead): %.1f (%d archive reads, %d cache hits)\n", PrefetchOnFrames, On.GetFramesPerSecond(),
		On.ArchiveReadCount, On.CacheHitCount);
	std::printf("frames with prefetch on and off: %s\n", bSame ? "identical" : "DIFFERENT");
	return bSame ? 0 : 1;
}
