#include "SubdivAlembicReader.h"

#include "Alembic/SubdivAlembicCageMesh.h"
#include "Alembic/SubdivAlembicObjects.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileManager.h"

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"

#include <exception>
#include <limits>
#include <string>

namespace
{
	using namespace Alembic::AbcGeom;

	/**
	 * Start time and frame rate of the chosen sampling. Only a uniform sampling has a frame rate; any other
	 * is reported once, since playback will then step through samples rather than seconds.
	 */
	bool SetFrameData(const SubdivAlembic::FSampleCount& Frames, const FString& Path, FSubdivAlembicMeta& Meta,
		const SubdivAlembic::FMeshReadContext& Context)
	{
		// Frame numbers and sample indices downstream are int32.
		if (Frames.NumSamples > std::numeric_limits<int32>::max())
		{
			return Context.FailWithMeshContext(FString::Printf(TEXT("the cache claims %lld samples; at most %d can be played"),
				Frames.NumSamples, std::numeric_limits<int32>::max()));
		}
		Meta.NumSamples = int32(Frames.NumSamples);

		const TimeSamplingPtr& Sampling = Frames.TimeSampling;
		Meta.StartTime = Sampling ? Sampling->getSampleTime(0) : 0.0;
		if (Sampling && Sampling->getTimeSamplingType().isUniform())
		{
			const double TimePerCycle = Sampling->getTimeSamplingType().getTimePerCycle();
			Meta.FrameRate = TimePerCycle > 0.0 ? 1.0 / TimePerCycle : 0.0;
			return true;
		}
		UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' uses non-uniform time sampling; no frame rate could be derived (playback time cannot be mapped to a sample -- re-export with uniform sampling)"),
			*Path);
		return true;
	}

	/** Everything after the existence test; lets the library's exceptions through to the caller. */
	bool ReadArchive(const FString& Path, FSubdivCage& OutCage, FSubdivAlembicMeta& OutMeta, SubdivAlembic::FMeshReadContext& Context)
	{
		const IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(std::string(TCHAR_TO_UTF8(*Path)));
		if (!Archive.valid())
		{
			return Context.FailWithMeshContext(TEXT("archive could not be opened"));
		}

		TArray<IPolyMesh> Meshes;
		int32 NumSubDs = 0;
		SubdivAlembic::CollectPolyMeshes(Archive.getTop(), Meshes, NumSubDs);
		if (Meshes.Num() == 0)
		{
			return Context.FailWithMeshContext(NumSubDs > 0
					? FString::Printf(TEXT("no polygon mesh in archive (found %d SubD object(s); SubD caches are not supported yet)"), NumSubDs)
					: FString(TEXT("no polygon mesh in archive")));
		}

		int64 RawBase = 0;
		SubdivAlembic::FSampleCount Frames;
		for (const IPolyMesh& Mesh : Meshes)
		{
			const FString MeshObjectPath = FromUTF8(Mesh.getFullName());
			Context.SetCurrentMesh(MeshObjectPath);
			int64 NumMeshPoints = 0;
			if (!SubdivAlembic::AppendMeshToCage(Mesh, RawBase, OutCage, OutMeta, NumMeshPoints, Context))
			{
				return false;
			}
			OutMeta.MeshObjects.Add(MeshObjectPath);
			RawBase += NumMeshPoints;
			// Every mesh counts, not only the first: the frame stream plays the most animated one to its end.
			SubdivAlembic::KeepMostSamples(Frames, SubdivAlembic::FindMeshSampleCount(Mesh));
		}
		Context.SetCurrentMesh(FString());

		if (!SetFrameData(Frames, Path, OutMeta, Context))
		{
			return false;
		}
		OutMeta.NumRawPoints = int32(RawBase);
		return true;
	}
}

bool FSubdivAlembicReader::ReadCage(const FString& Path, FSubdivCage& OutCage, FSubdivAlembicMeta& OutMeta, FString& OutError)
{
	OutCage = FSubdivCage();
	OutMeta = FSubdivAlembicMeta();

	if (!FPlatformFileManager::Get().GetPlatformFile().FileExists(*Path))
	{
		OutError = FString::Printf(TEXT("Alembic not found: %s"), *Path);
		return false;
	}

	SubdivAlembic::FMeshReadContext Context(Path, OutError);
	try
	{
		return ReadArchive(Path, OutCage, OutMeta, Context);
	}
	catch (const std::exception& Exception)
	{
		// The library's own exceptions derive from std::exception, as do the standard ones its containers
		// raise on damaged data (an index out of range, an allocation a corrupt size asks for).
		OutError = FString::Printf(TEXT("Alembic read failed (%s): %hs"), *Path, Exception.what());
		return false;
	}
}
