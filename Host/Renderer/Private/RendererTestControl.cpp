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
		bool bReadBackVertexStreams = false;
	};

	FRendererRecords& GetRecords()
	{
		static FRendererRecords Records;
		return Records;
	}
}

void FRendererTestControl::Reset()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	Records.DrawnBatches.Reset();
	Records.VisiblePrimitives.Reset();
	Records.NumFamilies = 0;
	Records.NumFrames = 0;
	Records.bReadBackVertexStreams = false;
}

void FRendererTestControl::SetReadBackVertexStreams(const bool bReadBack)
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	Records.bReadBackVertexStreams = bReadBack;
}

TArray<FRendererDrawnBatch> FRendererTestControl::GetDrawnBatches()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.DrawnBatches;
}

TArray<FRendererVisiblePrimitive> FRendererTestControl::GetVisiblePrimitives()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.VisiblePrimitives;
}

int32 FRendererTestControl::GetNumFamiliesRendered()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.NumFamilies;
}

int32 FRendererTestControl::GetNumFramesBegun()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.NumFrames;
}

int32 RendererRecording::BeginFamily()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.NumFamilies++;
}

void RendererRecording::BeginFrame()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	++Records.NumFrames;
}

bool RendererRecording::ShouldReadBackVertexStreams()
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	return Records.bReadBackVertexStreams;
}

void RendererRecording::AddDrawnBatch(FRendererDrawnBatch&& Batch)
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	Records.DrawnBatches.Add(MoveTemp(Batch));
}

void RendererRecording::AddVisiblePrimitive(const FRendererVisiblePrimitive& Primitive)
{
	FRendererRecords& Records = GetRecords();
	FScopeLock Lock(&Records.Lock);
	Records.VisiblePrimitives.Add(Primitive);
}
