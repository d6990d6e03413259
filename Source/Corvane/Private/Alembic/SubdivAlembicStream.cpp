#include "SubdivAlembicStream.h"

#include "Alembic/SubdivAlembicObjects.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformFileManager.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "Misc/ScopeLock.h"
#include "SubdivAlembicPath.h"
#include "SubdivConsoleVariables.h"
#include "SubdivInfo.h"
#include "Tasks/Task.h"

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"

#include <atomic>
#include <exception>
#include <limits>
#include <string>

using FFramePtr = FSubdivAlembicStream::FFramePtr;

/** One open cache: its archive, bound meshes and decoded frames. Prefetch tasks decode through it. */
struct SubdivAlembicStreamImpl
{
	FString Path;
	Alembic::Abc::IArchive Archive;
	/** In the asset's AlembicMeshObjects order. */
	TArray<Alembic::AbcGeom::IPolyMesh> Meshes;
	/** Point count of each bound mesh at sample 0. */
	TArray<int32> MeshRawCounts;
	TArray<int32> PointRemap;
	int32 NumRawPoints = 0;
	int32 NumSamples = 0;
	bool bOpen = false;
	std::atomic<int32> ArchiveReadCount{0};
	std::atomic<int32> CacheHitCount{0};
	TMap<int32, FFramePtr> Frames;
	/** Cached samples, least recently used first. */
	TArray<int32> LruOrder;
	/** Guards Archive and Meshes during a decode: the library's objects are not used from two threads at once. */
	FCriticalSection ArchiveLock;
	/** Guards Frames, LruOrder, InFlightSamples and LoggedFailures; never held during a decode. */
	FCriticalSection CacheLock;
	/** Prefetch tasks launched and not yet dropped; touched by the game thread only. */
	TArray<UE::Tasks::FTask> InFlightTasks;
	TSet<int32> InFlightSamples;
	/** Requested samples whose decode failure was logged: a failure that retries every tick is reported once. */
	TSet<int32> LoggedFailures;

	/**
	 * Decodes Sample and caches the frame; any thread. On failure null with the reason in OutError, nothing cached
	 * (so it is tried again) and its in-flight mark cleared. Never logs.
	 */
	FFramePtr DecodeSample(int32 Sample, FString& OutError);
	bool ReadRawSample(int32 Sample, TArray<FVector3f>& OutRaw, FString& OutError);
	/** The cage's positions picked from a sample's raw points; false with OutError for a remap entry outside them. */
	bool RemapPoints(const TArray<FVector3f>& Raw, TArray<FVector3f>& OutPositions, FString& OutError) const;
	void InsertFrameAndEvict(int32 Sample, const FFramePtr& Frame);
	void TouchLruEntry(int32 Sample);
	/** Logs the failed decode of a requested sample, once per sample until it decodes. Game thread. */
	void ReportFailure(int32 Sample, const FString& Error);
};

namespace
{
	using namespace Alembic::AbcGeom;

	void PrefetchTaskBody(SubdivAlembicStreamImpl* Impl, const int32 Sample)
	{
		// A frame decoded ahead may never be shown, so its failure is no error yet: the request for it
		// decodes it again and reports why it fails.
		FString Error;
		Impl->DecodeSample(Sample, Error);
	}

	/** Everything of Open after the path checks; lets the library's exceptions through. */
	bool OpenArchive(SubdivAlembicStreamImpl& Impl, const USubdivInfo& Info, FString& OutError)
	{
		const FString& Path = Impl.Path;
		Impl.Archive = Alembic::AbcCoreFactory::IFactory().getArchive(std::string(TCHAR_TO_UTF8(*Path)));
		if (!Impl.Archive.valid())
		{
			OutError = FString::Printf(TEXT("%s: archive could not be opened"), *Path);
			return false;
		}

		TArray<IPolyMesh> AllMeshes;
		int32 NumSubDs = 0;
		SubdivAlembic::CollectPolyMeshes(Impl.Archive.getTop(), AllMeshes, NumSubDs);

		int64 RawSum = 0;
		SubdivAlembic::FSampleCount Frames;
		for (const FString& StoredPath : Info.AlembicMeshObjects)
		{
			// Alembic object paths are case-sensitive: "/Body" and "/body" are two objects.
			const std::string StoredPathUtf8(TCHAR_TO_UTF8(*StoredPath));
			const int32 Found = AllMeshes.IndexOfByPredicate([&StoredPathUtf8](const IPolyMesh& Candidate) { return Candidate.getFullName() == StoredPathUtf8; });
			if (Found == INDEX_NONE)
			{
				OutError = FString::Printf(TEXT("%s: mesh object '%s' is not in the archive (re-exported?)"), *Path, *StoredPath);
				return false;
			}
			const IPolyMesh& Mesh = AllMeshes[Found];
			const IPolyMeshSchema::Sample First = Mesh.getSchema().getValue(ISampleSelector(index_t(0)));
			if (!First.getPositions())
			{
				OutError = FString::Printf(TEXT("%s: mesh '%s' has no positions"), *Path, *StoredPath);
				return false;
			}
			const int64 NumPoints = int64(First.getPositions()->size());
			Impl.Meshes.Add(Mesh);
			Impl.MeshRawCounts.Add(int32(FMath::Min<int64>(NumPoints, std::numeric_limits<int32>::max())));
			RawSum += NumPoints;
			// The same rule as the cook's, so the asset and the stream agree on the sample count.
			SubdivAlembic::KeepMostSamples(Frames, SubdivAlembic::FindMeshSampleCount(Mesh));
		}

		if (RawSum != int64(Info.AlembicNumRawPoints))
		{
			OutError = FString::Printf(TEXT("%s: expected %d raw points but the file holds %lld (the cache was re-exported; re-cook it)"), *Path,
				Info.AlembicNumRawPoints, RawSum);
			return false;
		}
		if (Info.AlembicPointRemap.Num() != Info.CageVertices.Num())
		{
			OutError = FString::Printf(TEXT("%s: point remap has %d entries but the cage has %d vertices (asset is inconsistent; re-cook it)"), *Path,
				Info.AlembicPointRemap.Num(), Info.CageVertices.Num());
			return false;
		}

		Impl.NumRawPoints = int32(RawSum);
		Impl.PointRemap = Info.AlembicPointRemap;
		Impl.NumSamples = int32(FMath::Min<int64>(Frames.NumSamples, std::numeric_limits<int32>::max()));
		if (Impl.NumSamples < 1)
		{
			Impl.NumSamples = Info.AlembicNumSamples;
		}
		Impl.bOpen = true;
		return true;
	}
}

FFramePtr SubdivAlembicStreamImpl::DecodeSample(const int32 Sample, FString& OutError)
{
	TArray<FVector3f> Raw;
	bool bRead = false;
	{
		FScopeLock Lock(&ArchiveLock);
		bRead = ReadRawSample(Sample, Raw, OutError);
		if (bRead)
		{
			ArchiveReadCount.fetch_add(1);
		}
	}
	// ArchiveLock is released here: the two locks are never held together.
	TArray<FVector3f> Positions;
	const bool bDecoded = bRead && RemapPoints(Raw, Positions, OutError);
	const FFramePtr Frame = bDecoded ? MakeShared<const TArray<FVector3f>, ESPMode::ThreadSafe>(MoveTemp(Positions)) : FFramePtr();
	FScopeLock Lock(&CacheLock);
	InFlightSamples.Remove(Sample);
	if (Frame)
	{
		InsertFrameAndEvict(Sample, Frame);
		LoggedFailures.Remove(Sample);
	}
	return Frame;
}

bool SubdivAlembicStreamImpl::RemapPoints(const TArray<FVector3f>& Raw, TArray<FVector3f>& OutPositions, FString& OutError) const
{
	OutPositions.SetNumUninitialized(PointRemap.Num());
	for (int32 Index = 0; Index < PointRemap.Num(); ++Index)
	{
		const int32 RawIndex = PointRemap[Index];
		if (RawIndex < 0 || RawIndex >= Raw.Num())
		{
			OutError = FString::Printf(TEXT("%s: point remap entry %d references raw point %d, outside the %d-point array"), *Path, Index, RawIndex, Raw.Num());
			return false;
		}
		OutPositions[Index] = Raw[RawIndex];
	}
	return true;
}

void SubdivAlembicStreamImpl::ReportFailure(const int32 Sample, const FString& Error)
{
	bool bFirstFailure = false;
	{
		FScopeLock Lock(&CacheLock);
		bool bAlreadyLogged = false;
		LoggedFailures.Add(Sample, &bAlreadyLogged);
		bFirstFailure = !bAlreadyLogged;
	}
	if (bFirstFailure)
	{
		UE_LOG(LogTemp, Error, TEXT("Corvane: %s"), *Error);
	}
}

bool SubdivAlembicStreamImpl::ReadRawSample(const int32 Sample, TArray<FVector3f>& OutRaw, FString& OutError)
{
	try
	{
		OutRaw.SetNumUninitialized(NumRawPoints);
		int32 Base = 0;
		for (int32 MeshIndex = 0; MeshIndex < Meshes.Num(); ++MeshIndex)
		{
			const IPolyMeshSchema& Schema = Meshes[MeshIndex].getSchema();
			const IP3fArrayProperty& Positions = Schema.getPositionsProperty();
			const index_t NumMeshSamples = index_t(Positions.valid() ? Positions.getNumSamples() : 0);
			// A mesh with fewer samples than the cache holds its last one.
			const index_t MeshSample = FMath::Clamp<index_t>(index_t(Sample), 0, FMath::Max<index_t>(NumMeshSamples - 1, 0));
			// Only the positions: the topology was bound at Open, and reading it again per frame would cost more than the points.
			const P3fArraySamplePtr Points = Positions.valid() && NumMeshSamples > 0 ? Positions.getValue(ISampleSelector(MeshSample)) : P3fArraySamplePtr();
			if (!Points)
			{
				OutError = FString::Printf(TEXT("%s: mesh %d has no positions at sample %d"), *Path, MeshIndex, Sample);
				return false;
			}
			const int64 NumPoints = int64(Points->size());
			if (NumPoints != int64(MeshRawCounts[MeshIndex]))
			{
				OutError = FString::Printf(TEXT("%s: mesh %d has %lld points at sample %d but %d at sample 0 (topology is not constant)"), *Path, MeshIndex,
					NumPoints, Sample, MeshRawCounts[MeshIndex]);
				return false;
			}
			const M44d World = SubdivAlembic::AccumulateWorldMatrix(Meshes[MeshIndex], index_t(Sample));
			// An affine matrix (every exported transform) gives w = 1 exactly, so the same sums without the
			// divisions are the cook's point conversion to the bit, at a fraction of the cost.
			const bool bAffine = World[0][3] == 0.0 && World[1][3] == 0.0 && World[2][3] == 0.0 && World[3][3] == 1.0;
			for (int64 Point = 0; Point < NumPoints; ++Point)
			{
				const V3f& Local = (*Points)[std::size_t(Point)];
				const V3d Source(Local.x, Local.y, Local.z);
				V3d WorldPoint;
				if (bAffine)
				{
					WorldPoint.x = Source.x * World[0][0] + Source.y * World[1][0] + Source.z * World[2][0] + World[3][0];
					WorldPoint.y = Source.x * World[0][1] + Source.y * World[1][1] + Source.z * World[2][1] + World[3][1];
					WorldPoint.z = Source.x * World[0][2] + Source.y * World[1][2] + Source.z * World[2][2] + World[3][2];
				}
				else
				{
					World.multVecMatrix(Source, WorldPoint);
				}
				OutRaw[Base + int32(Point)] = SubdivAlembic::PointToUE(WorldPoint);
			}
			Base += int32(NumPoints);
		}
		return true;
	}
	catch (const std::exception& Exception)
	{
		OutError = FString::Printf(TEXT("Alembic read failed (%s, sample %d): %hs"), *Path, Sample, Exception.what());
		return false;
	}
}

void SubdivAlembicStreamImpl::InsertFrameAndEvict(const int32 Sample, const FFramePtr& Frame)
{
	const int32 Capacity = FMath::Max(CVarCorvaneAlembicCacheFrames.GetValueOnAnyThread(), 1);
	Frames.Add(Sample, Frame);
	TouchLruEntry(Sample);
	while (LruOrder.Num() > Capacity)
	{
		Frames.Remove(LruOrder[0]);
		LruOrder.RemoveAt(0);
	}
}

void SubdivAlembicStreamImpl::TouchLruEntry(const int32 Sample)
{
	LruOrder.Remove(Sample);
	LruOrder.Add(Sample);
}

FSubdivAlembicStream::FSubdivAlembicStream()
	: Impl(MakeUnique<SubdivAlembicStreamImpl>())
{
}

FSubdivAlembicStream::~FSubdivAlembicStream()
{
	WaitForPrefetch();
}

bool FSubdivAlembicStream::Open(const USubdivInfo& Info, FString& OutError)
{
	WaitForPrefetch();
	Impl = MakeUnique<SubdivAlembicStreamImpl>();
	SubdivAlembicStreamImpl& Fresh = *Impl;

	Fresh.Path = SubdivAlembicPath::Resolve(Info.SourceAlembicPath);
	if (Fresh.Path.IsEmpty())
	{
		OutError = TEXT("SubdivInfo has no Alembic source path");
		return false;
	}
	if (!FPlatformFileManager::Get().GetPlatformFile().FileExists(*Fresh.Path))
	{
		OutError = FString::Printf(TEXT("Alembic not found: %s"), *Fresh.Path);
		return false;
	}
	bool bOpened = false;
	try
	{
		bOpened = OpenArchive(Fresh, Info, OutError);
	}
	catch (const std::exception& Exception)
	{
		OutError = FString::Printf(TEXT("Alembic open failed (%s): %hs"), *Fresh.Path, Exception.what());
	}
	if (!bOpened)
	{
		// Closed means closed: no archive or half-bound meshes stay behind.
		Impl = MakeUnique<SubdivAlembicStreamImpl>();
	}
	return bOpened;
}

FFramePtr FSubdivAlembicStream::GetFrame(int32 Sample)
{
	if (!Impl->bOpen)
	{
		return nullptr;
	}
	Sample = FMath::Clamp(Sample, 0, FMath::Max(Impl->NumSamples - 1, 0));
	{
		FScopeLock Lock(&Impl->CacheLock);
		if (const FFramePtr* Cached = Impl->Frames.Find(Sample))
		{
			Impl->TouchLruEntry(Sample);
			Impl->CacheHitCount.fetch_add(1);
			return *Cached;
		}
	}
	FString Error;
	const FFramePtr Frame = Impl->DecodeSample(Sample, Error);
	if (!Frame)
	{
		Impl->ReportFailure(Sample, Error);
	}
	return Frame;
}

FFramePtr FSubdivAlembicStream::GetFrameInterpolated(const SubdivAlembicTime::FSampleTime Time)
{
	const FFramePtr A = GetFrame(Time.Sample);
	// "Not above 0" rather than "at most 0", so a NaN weight gives the sample itself.
	if (!A || !(Time.Alpha > 0.0f))
	{
		return A;
	}
	const FFramePtr B = GetFrame(Time.Sample + 1);
	if (!B || B == A || B->Num() != A->Num())
	{
		return A;
	}
	TArray<FVector3f> Blend;
	Blend.SetNumUninitialized(A->Num());
	const float Alpha = Time.Alpha;
	for (int32 Index = 0; Index < A->Num(); ++Index)
	{
		const FVector3f& From = (*A)[Index];
		const FVector3f& To = (*B)[Index];
		Blend[Index] = FVector3f(From.X + (To.X - From.X) * Alpha, From.Y + (To.Y - From.Y) * Alpha, From.Z + (To.Z - From.Z) * Alpha);
	}
	return MakeShared<const TArray<FVector3f>, ESPMode::ThreadSafe>(MoveTemp(Blend));
}

void FSubdivAlembicStream::Prefetch(const int32 Sample)
{
	check(IsInGameThread());
	const int32 NumAhead = CVarCorvaneAlembicPrefetchFrames.GetValueOnGameThread();
	if (!Impl->bOpen || NumAhead < 1)
	{
		return;
	}
	SubdivAlembicStreamImpl* const Target = Impl.Get();
	// 64-bit so that a sample near the int32 limit stops at the end of the cache instead of wrapping.
	for (int64 Ahead = int64(Sample) + 1; Ahead <= int64(Sample) + NumAhead; ++Ahead)
	{
		if (Ahead < 0 || Ahead >= Target->NumSamples)
		{
			break;
		}
		const int32 Queued = int32(Ahead);
		{
			FScopeLock Lock(&Target->CacheLock);
			if (Target->Frames.Contains(Queued) || Target->InFlightSamples.Contains(Queued))
			{
				continue;
			}
			Target->InFlightSamples.Add(Queued);
		}
		Target->InFlightTasks.Add(UE::Tasks::Launch(UE_SOURCE_LOCATION, [Target, Queued] { PrefetchTaskBody(Target, Queued); }));
	}
	Target->InFlightTasks.RemoveAll([](const UE::Tasks::FTask& Task) { return Task.IsCompleted(); });
}

void FSubdivAlembicStream::WaitForPrefetch()
{
	for (const UE::Tasks::FTask& Task : Impl->InFlightTasks)
	{
		Task.Wait();
	}
	Impl->InFlightTasks.Empty();
}

int32 FSubdivAlembicStream::GetNumSamples() const
{
	return Impl->NumSamples;
}

int32 FSubdivAlembicStream::GetArchiveReadCount() const
{
	return Impl->ArchiveReadCount.load();
}

int32 FSubdivAlembicStream::GetCacheHitCount() const
{
	return Impl->CacheHitCount.load();
}

bool FSubdivAlembicStream::IsOpen() const
{
	return Impl->bOpen;
}
