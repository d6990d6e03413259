/*
 * Validates ray-tracing geometry and tracks its acceleration-structure builds. FRayTracingGeometry
 * creates an FRHIRayTracingGeometry only while ray tracing is enabled and its initializer
 * validates, then queues it for a first build. ProcessRayTracingGeometryBuildRequests drains that
 * queue on the render thread into BuildAccelerationStructures. That function refuses bad builds
 * and refits, raises the structure's build or update count, and records each accepted entry in the
 * build log. Refusals are logged and counted in the same log, which FRayTracingTestControl reads
 * and resets. The queue has its own mutex, and a structure leaves it in its destructor.
 */
#include "RayTracingGeometry.h"

#include "RHICommandList.h"
#include "Tests/RayTracingTestControl.h"

#include <atomic>
#include <mutex>

DEFINE_LOG_CATEGORY(LogRayTracingGeometry)

namespace
{
	// False until the test control sets it; while false, CreateRayTracingGeometry only releases
	// the old structure.
	std::atomic<bool> GRayTracingEnabled{false};

	/** What the RHI built, for tests. Written on the render thread, read after a flush. */
	struct FBuildLog
	{
		std::mutex Mutex;
		TArray<FRayTracingTestControl::FBuildRecord> Records;
		// Counts every refusal, including build entries that have no geometry.
		int32 NumRefused = 0;
	};

	FBuildLog& GetBuildLog()
	{
		static FBuildLog Log;
		return Log;
	}

	/** Structures waiting for their first build, in request order. Structures die on any thread. */
	struct FBuildRequests
	{
		std::mutex Mutex;
		TArray<FRHIRayTracingGeometry*> Pending;
	};

	FBuildRequests& GetBuildRequests()
	{
		// Never destroyed, so a structure destroyed during static destruction can still remove
		// itself.
		static FBuildRequests* Requests = new FBuildRequests();
		return *Requests;
	}

	void RecordRefusal(const FString& Reason)
	{
		UE_LOG(LogRayTracingGeometry, Error, TEXT("%s"), *Reason);
		FBuildLog& Log = GetBuildLog();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		++Log.NumRefused;
	}

	/** Why Segment cannot be read with the geometry's index buffer, or empty. */
	FString ValidateSegment(const FRayTracingGeometryInitializer& Initializer, const FRayTracingGeometrySegment& Segment, int32 SegmentIndex)
	{
		if (!Segment.VertexBuffer)
		{
			return FString::Printf(TEXT("segment %d has no vertex buffer"), SegmentIndex);
		}
		const uint32 ElementSize = GetVertexElementTypeSize(Segment.VertexBufferElementType);
		// A size of zero stands for a type with no known size. Example: a 12-byte position type
		// with a stride of 8 is refused.
		if (ElementSize == 0 || Segment.VertexBufferStride < ElementSize)
		{
			return FString::Printf(TEXT("segment %d: a stride of %u bytes cannot hold its %u-byte positions"), SegmentIndex, Segment.VertexBufferStride, ElementSize);
		}
		if (Segment.NumPrimitives > 0 && Segment.MaxVertices == 0)
		{
			return FString::Printf(TEXT("segment %d has %u triangles and no vertices"), SegmentIndex, Segment.NumPrimitives);
		}
		if (Segment.MaxVertices > 0)
		{
			// Ends at the last vertex's position, not at its full stride. Example: offset 0, 4
			// vertices, stride 16 and 12-byte positions give 0 + 3*16 + 12 = 60 bytes. The
			// MaxVertices > 0 test stops MaxVertices - 1 from wrapping.
			const uint64 VertexEnd = uint64(Segment.VertexBufferOffset) + uint64(Segment.MaxVertices - 1) * Segment.VertexBufferStride + ElementSize;
			if (VertexEnd > Segment.VertexBuffer->GetSize())
			{
				return FString::Printf(TEXT("segment %d: vertices [%u, %llu) lie outside its %u-byte vertex buffer '%s'"), SegmentIndex,
					Segment.VertexBufferOffset, (unsigned long long)VertexEnd, Segment.VertexBuffer->GetSize(), *Segment.VertexBuffer->GetName());
			}
		}
		// One index past the segment's last triangle, at three indices per triangle. Example:
		// FirstPrimitive 10 and NumPrimitives 5 give 45.
		const uint64 IndexEnd = (uint64(Segment.FirstPrimitive) + Segment.NumPrimitives) * 3;
		if (Initializer.IndexBuffer)
		{
			const uint32 IndexStride = Initializer.IndexBuffer->GetStride();
			if (IndexStride != 2 && IndexStride != 4)
			{
				return FString::Printf(TEXT("index buffer '%s' has a stride of %u bytes, not 2 or 4"), *Initializer.IndexBuffer->GetName(), IndexStride);
			}
			// Example: 45 indices of stride 2 at an offset of 16 need 16 + 90 = 106 bytes.
			const uint64 ByteEnd = Initializer.IndexBufferOffset + IndexEnd * IndexStride;
			if (ByteEnd > Initializer.IndexBuffer->GetSize())
			{
				return FString::Printf(TEXT("segment %d: triangles [%u, %llu) lie outside the %u-byte index buffer '%s'"), SegmentIndex,
					Segment.FirstPrimitive, (unsigned long long)(Segment.FirstPrimitive + uint64(Segment.NumPrimitives)),
					Initializer.IndexBuffer->GetSize(), *Initializer.IndexBuffer->GetName());
			}
		}
		else if (IndexEnd > Segment.MaxVertices)
		{
			// Without an index buffer the indices are the vertex numbers, so 45 of them need at
			// least 45 vertices.
			return FString::Printf(TEXT("segment %d: unindexed triangles [%u, %llu) need more than its %u vertices"), SegmentIndex,
				Segment.FirstPrimitive, (unsigned long long)(Segment.FirstPrimitive + uint64(Segment.NumPrimitives)), Segment.MaxVertices);
		}
		return FString();
	}

	FString ValidateSegments(const FRayTracingGeometryInitializer& Initializer, const TArray<FRayTracingGeometrySegment>& Segments)
	{
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			FString Reason = ValidateSegment(Initializer, Segments[Index], Index);
			if (!Reason.IsEmpty())
			{
				return Reason;
			}
		}
		return FString();
	}
}

bool IsRayTracingEnabled()
{
	return GRayTracingEnabled.load();
}

FString ValidateRayTracingGeometryInitializer(const FRayTracingGeometryInitializer& Initializer)
{
	// Summed in 64 bits so many large segments cannot wrap before the comparison with the 32-bit
	// total.
	uint64 SumPrimitives = 0;
	for (const FRayTracingGeometrySegment& Segment : Initializer.Segments)
	{
		SumPrimitives += Segment.NumPrimitives;
	}
	if (SumPrimitives != Initializer.TotalPrimitiveCount)
	{
		return FString::Printf(TEXT("the segments hold %llu triangles, the initialiser says %u"), (unsigned long long)SumPrimitives, Initializer.TotalPrimitiveCount);
	}
	return ValidateSegments(Initializer, Initializer.Segments);
}

void FRHICommandListImmediate::BuildAccelerationStructures(const TArray<FRayTracingGeometryBuildParams>& Params)
{
	check(IsInRenderingThread());
	for (const FRayTracingGeometryBuildParams& Entry : Params)
	{
		FRHIRayTracingGeometry* Geometry = Entry.Geometry.GetReference();
		if (!Geometry)
		{
			RecordRefusal(TEXT("BuildAccelerationStructures: an entry has no geometry"));
			continue;
		}
		const FRayTracingGeometryInitializer& Initializer = Geometry->GetInitializer();
		const FString Name = Initializer.DebugName.ToString();
		const bool bUpdate = Entry.BuildMode == EAccelerationStructureBuildMode::Update;
		if (bUpdate && !Initializer.bAllowUpdate)
		{
			RecordRefusal(FString::Printf(TEXT("BuildAccelerationStructures: '%s' was not made to allow updates and cannot be refitted"), *Name));
			continue;
		}
		// NumBuilds rises only when a full build is accepted, so a refit needs an earlier accepted
		// build.
		if (bUpdate && Geometry->NumBuilds == 0)
		{
			RecordRefusal(FString::Printf(TEXT("BuildAccelerationStructures: '%s' is refitted before it was ever built"), *Name));
			continue;
		}
		// Empty Segments in the params means building from the initializer's own segments.
		const TArray<FRayTracingGeometrySegment>& Segments = Entry.Segments.IsEmpty() ? Initializer.Segments : Entry.Segments;
		if (Segments.Num() != Initializer.Segments.Num())
		{
			RecordRefusal(FString::Printf(TEXT("BuildAccelerationStructures: '%s' has %d segments, the build gives %d"), *Name,
				Initializer.Segments.Num(), Segments.Num()));
			continue;
		}
		// A refit must keep every segment's triangles; only the vertices move.
		bool bSameTriangles = true;
		// Runs only for refits. A full build may move triangle ranges, provided the segment count
		// matches and they validate.
		for (int32 Index = 0; Index < Segments.Num() && bUpdate; ++Index)
		{
			bSameTriangles &= Segments[Index].FirstPrimitive == Initializer.Segments[Index].FirstPrimitive
				&& Segments[Index].NumPrimitives == Initializer.Segments[Index].NumPrimitives;
		}
		if (!bSameTriangles)
		{
			RecordRefusal(FString::Printf(TEXT("BuildAccelerationStructures: a refit of '%s' changes its triangles"), *Name));
			continue;
		}
		const FString Reason = ValidateSegments(Initializer, Segments);
		if (!Reason.IsEmpty())
		{
			RecordRefusal(FString::Printf(TEXT("BuildAccelerationStructures: '%s': %s"), *Name, *Reason));
			continue;
		}

		// Counts change only after every check passes, so a refused entry leaves NumBuilds and
		// NumUpdates as they were.
		if (bUpdate)
		{
			++Geometry->NumUpdates;
		}
		else
		{
			++Geometry->NumBuilds;
		}
		FBuildLog& Log = GetBuildLog();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		FRayTracingTestControl::FBuildRecord& Record = Log.Records.AddDefaulted_GetRef();
		Record.Geometry = Geometry;
		Record.DebugName = Initializer.DebugName;
		Record.BuildMode = Entry.BuildMode;
		// Stores the segments actually used, which are the initializer's own when Entry.Segments
		// is empty.
		Record.Segments = Segments;
	}
}

void FRayTracingGeometry::CreateRayTracingGeometry(FRHICommandListBase& RHICmdList, ERTAccelerationStructureBuildPriority InBuildPriority)
{
	check(IsInRenderingThread());
	// The old structure goes first, so a disabled feature or a refusal leaves the resource with
	// none.
	RayTracingGeometryRHI.SafeRelease();
	if (!IsRayTracingEnabled())
	{
		return;
	}
	const FString Reason = ValidateRayTracingGeometryInitializer(Initializer);
	if (!Reason.IsEmpty())
	{
		RecordRefusal(FString::Printf(TEXT("Ray-tracing geometry '%s' refused: %s"), *Initializer.DebugName.ToString(), *Reason));
		return;
	}
	(void)RHICmdList;
	RayTracingGeometryRHI = new FRHIRayTracingGeometry(Initializer);
	bEvicted = false;
	// With Skip or zero triangles the structure is created but never queued for a build.
	if (InBuildPriority != ERTAccelerationStructureBuildPriority::Skip && Initializer.TotalPrimitiveCount > 0)
	{
		FBuildRequests& Requests = GetBuildRequests();
		std::lock_guard<std::mutex> Lock(Requests.Mutex);
		// The queue holds a raw pointer and no reference; the structure's destructor takes it out
		// again.
		Requests.Pending.Add(RayTracingGeometryRHI.GetReference());
	}
}

FRHIRayTracingGeometry::~FRHIRayTracingGeometry()
{
	FBuildRequests& Requests = GetBuildRequests();
	std::lock_guard<std::mutex> Lock(Requests.Mutex);
	// Remove drops every occurrence, so a queued pointer never outlives its structure.
	Requests.Pending.Remove(this);
}

void ProcessRayTracingGeometryBuildRequests(FRHICommandListBase& RHICmdList)
{
	check(IsInRenderingThread());
	// Owners release their structures on the render thread, so none can reach a count of zero while this
	// runs; one already at zero waits for deferred deletion and is not built.
	TArray<FRayTracingGeometryBuildParams> Params;
	{
		FBuildRequests& Requests = GetBuildRequests();
		std::lock_guard<std::mutex> Lock(Requests.Mutex);
		for (FRHIRayTracingGeometry* Geometry : Requests.Pending)
		{
			// A structure whose count is zero is still dropped from the queue by the Reset below,
			// so it is never built.
			if (Geometry->GetRefCount() == 0)
			{
				continue;
			}
			FRayTracingGeometryBuildParams& Entry = Params.AddDefaulted_GetRef();
			Entry.Geometry = Geometry;
		}
		// Cleared under the same lock, so requests added after this point wait for the next call.
		Requests.Pending.Reset();
	}
	// The immediate list is the only one here.
	static_cast<FRHICommandListImmediate&>(RHICmdList).BuildAccelerationStructures(Params);
}

void FRayTracingGeometry::Evict()
{
	check(IsInRenderingThread());
	if (RayTracingGeometryRHI)
	{
		// bEvicted is set only when there was a structure to drop; InitRHI and
		// CreateRayTracingGeometry clear it again.
		RayTracingGeometryRHI.SafeRelease();
		bEvicted = true;
	}
}

void FRayTracingGeometry::InitRHI(FRHICommandListBase& RHICmdList)
{
	bEvicted = false;
	// Geometry with no triangles gets no structure at all here, not just an empty one.
	if (IsRayTracingEnabled() && Initializer.TotalPrimitiveCount > 0)
	{
		CreateRayTracingGeometry(RHICmdList, ERTAccelerationStructureBuildPriority::Normal);
	}
}

void FRayTracingGeometry::ReleaseRHI()
{
	RayTracingGeometryRHI.SafeRelease();
}

void FRayTracingTestControl::SetRayTracingEnabled(bool bEnabled)
{
	GRayTracingEnabled.store(bEnabled);
}

TArray<FRayTracingTestControl::FBuildRecord> FRayTracingTestControl::GetBuildLog()
{
	FBuildLog& Log = ::GetBuildLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	// Returns a copy, so callers read the records without holding the lock.
	return Log.Records;
}

int32 FRayTracingTestControl::GetNumRefused()
{
	FBuildLog& Log = ::GetBuildLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	return Log.NumRefused;
}

void FRayTracingTestControl::Reset()
{
	FBuildLog& Log = ::GetBuildLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	Log.Records.Reset();
	Log.NumRefused = 0;
}
