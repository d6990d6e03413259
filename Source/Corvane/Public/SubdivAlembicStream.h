#pragma once

#include "CoreMinimal.h"
#include "SubdivAlembicTime.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

class USubdivInfo;
struct SubdivAlembicStreamImpl;

/**
 * Serves the cage positions of an Alembic-cooked asset's cache, sample by sample: decodes on request,
 * keeps the most recently used frames, decodes the next frames ahead on worker tasks, and blends two
 * neighbouring samples. Every member is called on the game thread; decoding ahead runs on task threads.
 */
class CORVANE_API FSubdivAlembicStream
{
public:
	/** A decoded frame: one position per cage vertex, in cage order and engine cage space; never modified once made. */
	using FFramePtr = TSharedPtr<const TArray<FVector3f>, ESPMode::ThreadSafe>;

	/** Closed and empty. */
	FSubdivAlembicStream();
	/** Waits for the decodes in flight, then closes. */
	~FSubdivAlembicStream();
	FSubdivAlembicStream(const FSubdivAlembicStream&) = delete;
	FSubdivAlembicStream& operator=(const FSubdivAlembicStream&) = delete;

	/**
	 * Binds the stream to the cache Info was cooked from, dropping the previous cache, its frames and its
	 * decodes in flight. True when open; false with a one-line reason in OutError, and the stream closed.
	 * Never logs.
	 */
	bool Open(const USubdivInfo& Info, FString& OutError);

	/**
	 * The frame of Sample, clamped to the cache's samples: from the cache, or decoded now (a failed decode
	 * is logged, once per sample until it decodes, and gives null). Null while closed. The caller may keep the frame as long as it likes.
	 */
	FFramePtr GetFrame(int32 Sample);

	/** The frame of Time.Sample at Alpha 0 (the cached array itself), else a new blend towards the next sample. */
	FFramePtr GetFrameInterpolated(SubdivAlembicTime::FSampleTime Time);

	/**
	 * Queues decodes of up to r.Corvane.Alembic.PrefetchFrames samples after Sample that are neither cached nor queued.
	 * A decode that fails ahead logs nothing and caches nothing: GetFrame of that sample reports it.
	 */
	void Prefetch(int32 Sample);

	/** Blocks until every queued decode has finished. */
	void WaitForPrefetch();

	/** Samples the stream serves: the most of any bound mesh and its transforms. */
	int32 GetNumSamples() const;

	/** Decodes that read the archive successfully since the last Open; any thread. */
	int32 GetArchiveReadCount() const;

	/** Requests GetFrame served from the cache without a decode since the last Open; any thread. */
	int32 GetCacheHitCount() const;

	bool IsOpen() const;

private:
	/** Owned; replaced by every Open. Prefetch tasks point at it, so it is replaced only after they finish. */
	TUniquePtr<SubdivAlembicStreamImpl> Impl;
};
