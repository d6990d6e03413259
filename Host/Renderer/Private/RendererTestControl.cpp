/*
 * Keeps the renderer's test records in one process-wide, lock-guarded struct. The render thread
 * adds families, frames, visible primitives and drawn batches through RendererRecording, and
 * FRendererTestControl resets, configures and copies them out on the game thread. Reset turns
 * recording on and read-back off, and the counts keep rising whether or not recording is on.
 */
#include "Tests/RendererTestControl.h"

#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"
#include "RendererRecording.h"

namespace
{
	/** The render thread writes, the game thread reads after a flush; the lock guards every member. */
	struct FRendererRecords
	{
		FCriticalSection Lock;
		TArray<FRendererDrawnBatch> DrawnBatches;
		TArray<FRendererVisiblePrimitive> VisiblePrimitives;
		int32 NumFamilies = 0;
		int32 NumFrames = 0;
		/** Draws and visible primitives are kept only once a test has reset the records, so a program's never grow. */
		bool bRecording = false;
		bool bReadBackVertexStreams = false;
	};

	FRendererRecords& GetRecords()
	{
		// A function-local static, created on first use by either thread.
		static FRendererRecords Records;
		return Records;
	}

	/** Runs Body on the records under their lock and returns what it returns. */
	template <typename BodyType>
	auto WithRecords(BodyType&& Body)
	{
		FRendererRecords& Records = GetRecords();
		FScopeLock Lock(&Records.Lock);
		return Body(Records);
	}
}

void FRendererTestControl::Reset()
{
	WithRecords([](FRendererRecords& Records) {
		Records.DrawnBatches.Reset();
		Records.VisiblePrimitives.Reset();
		Records.NumFamilies = 0;
		Records.NumFrames = 0;
		// Recording starts with the first Reset and stays on afterwards; nothing here turns it
		// off.
		Records.bRecording = true;
		Records.bReadBackVertexStreams = false;
	});
}

void FRendererTestControl::SetReadBackVertexStreams(const bool bReadBack)
{
	WithRecords([bReadBack](FRendererRecords& Records) { Records.bReadBackVertexStreams = bReadBack; });
}

TArray<FRendererDrawnBatch> FRendererTestControl::GetDrawnBatches()
{
	// Returns a copy taken under the lock, so the caller's array is unaffected by later draws.
	return WithRecords([](FRendererRecords& Records) { return Records.DrawnBatches; });
}

TArray<FRendererVisiblePrimitive> FRendererTestControl::GetVisiblePrimitives()
{
	return WithRecords([](FRendererRecords& Records) { return Records.VisiblePrimitives; });
}

int32 FRendererTestControl::GetNumFamiliesRendered()
{
	return WithRecords([](FRendererRecords& Records) { return Records.NumFamilies; });
}

int32 FRendererTestControl::GetNumFramesBegun()
{
	return WithRecords([](FRendererRecords& Records) { return Records.NumFrames; });
}

int32 RendererRecording::BeginFamily()
{
	// Post-increment: the first family after Reset gets index 0, the next gets 1.
	return WithRecords([](FRendererRecords& Records) { return Records.NumFamilies++; });
}

void RendererRecording::BeginFrame()
{
	WithRecords([](FRendererRecords& Records) { ++Records.NumFrames; });
}

bool RendererRecording::ShouldReadBackVertexStreams()
{
	return WithRecords([](FRendererRecords& Records) { return Records.bReadBackVertexStreams; });
}

void RendererRecording::AddDrawnBatch(FRendererDrawnBatch&& Batch)
{
	WithRecords([&Batch](FRendererRecords& Records) {
		// When not recording, Batch is left untouched for the caller to discard.
		if (Records.bRecording)
		{
			Records.DrawnBatches.Add(MoveTemp(Batch));
		}
	});
}

void RendererRecording::AddVisiblePrimitive(const FRendererVisiblePrimitive& Primitive)
{
	WithRecords([&Primitive](FRendererRecords& Records) {
		if (Records.bRecording)
		{
			Records.VisiblePrimitives.Add(Primitive);
		}
	});
}
