#pragma once

#include "CoreMinimal.h"
#include "SubdivStage.h"

class USubdivInfo;

/** What to play of an Alembic-cooked asset, and where its images go. */
struct FPlaybackRequest
{
	int32 Level = 0;
	/** First and last frame played, in the cache's own numbering, both included. */
	int32 FirstFrame = 0;
	int32 LastFrame = 0;
	FIntPoint Size = FIntPoint(640, 480);
	/** Folder, made when missing, the frames ("<asset>.<frame>.png") and the contact sheet ("<asset>.contact.png") are written into. */
	FString OutDir;
};

/** What a playback did. */
struct FPlaybackResult
{
	TArray<int32> FrameNumbers;
	/** One per frame played. */
	TArray<FStageFrameTimes> FrameTimes;
	TArray<FString> FramePaths;
	FString ContactSheetPath;
	/** The component's stream at the end: successful archive reads and requests its cache served. */
	int32 ArchiveReadCount = 0;
	int32 CacheHitCount = 0;

	/**
	 * Frames per second of playing (decode, tick, GPU evaluation, draw), images written or not, from the
	 * second frame on when there is one: the first also opens the stream and makes the pipelines.
	 */
	double GetFramesPerSecond() const;
};

/**
 * Plays FirstFrame to LastFrame of Info's cache at Level on a component in a game world, one world tick and
 * one rendered frame each, through a camera that holds still on the bounds of every played cage, and writes
 * each frame and a contact sheet of them all as PNG. False with the reason in OutError (a frame written
 * before the failure stays). Game thread, with the RHI and the render thread up.
 */
bool PlayAlembicAsset(USubdivInfo& Info, const FPlaybackRequest& Request, FPlaybackResult& OutResult, FString& OutError);

/**
 * Decodes frames FirstFrame to LastFrame of Info's cache (the cache's own numbering) through a stream of its own and
 * gives the box of every decoded cage. False with the reason in OutError when the cache cannot be opened or a frame
 * cannot be decoded, such as one whose topology differs from the cooked cage's. Game thread.
 */
bool DecodeCacheFrames(const USubdivInfo& Info, int32 FirstFrame, int32 LastFrame, FBox& OutBox, FString& OutError);

/** Loads what drawing Level of Info needs from its payloads; false with the reason in OutError when any of it stays unloaded. Game thread. */
bool LoadLevelPayloads(USubdivInfo& Info, int32 Level, FString& OutError);

/** The middle value of Values (the mean of the two middle ones for an even count); 0 when empty. */
double GetMedian(TArray<double> Values);

/** Prints Result on stdout: a line of times per frame, then frames per second, the stream's counts and the contact sheet. */
void PrintPlaybackResult(const USubdivInfo& Info, const FPlaybackRequest& Request, const FPlaybackResult& Result);
