/*
 * Reads the per-frame positions of the Alembic cache an asset was cooked from, and returns each
 * frame in the asset's cage vertex order and axis space. ReadCacheCageFrames first checks the
 * asset's remap. ReadFrames then opens the archive and finds every mesh listed in
 * AlembicMeshObjects. For each frame it concatenates the meshes' raw points, checks their count
 * against AlembicNumRawPoints, and picks cage vertices through AlembicPointRemap. Alembic
 * exceptions are caught at the entry point and turned into OutError.
 */
#include "SampleCacheFrames.h"

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"
#include "SubdivInfo.h"

#include <algorithm>
#include <string>

namespace
{
	using namespace Alembic::AbcGeom;

	/** The object at FullName ("/parent/child"), walked down from the top; invalid when a step is missing. */
	IObject FindObjectByPath(const IArchive& Archive, const FString& FullName)
	{
		TArray<FString> Names;
		// Empty pieces are culled by default, so "/parent/child" yields {"parent", "child"}. An
		// empty name yields the top object itself.
		FullName.ParseIntoArray(Names, TEXT("/"));
		IObject Object = Archive.getTop();
		for (int32 Index = 0; Index < Names.Num() && Object.valid(); ++Index)
		{
			Object = Object.getChild(std::string(TCHAR_TO_UTF8(*Names[Index])));
		}
		return Object;
	}

	/** Alembic is Y-up and the engine's cage space Z-up: the cook swaps Y and Z, and so does this. */
	FVector3f ToCageSpace(const V3f& Point)
	{
		// For example, Alembic (1, 2, 3) becomes cage (1, 3, 2).
		return FVector3f(Point.x, Point.z, Point.y);
	}

	bool FindMeshes(const USubdivInfo& Info, const IArchive& Archive, TArray<IPolyMesh>& OutMeshes, FString& OutError)
	{
		for (const FString& Path : Info.AlembicMeshObjects)
		{
			const IObject Object = FindObjectByPath(Archive, Path);
			if (!Object.valid() || !IPolyMesh::matches(Object.getHeader()))
			{
				OutError = FString::Printf(TEXT("no polygon mesh at %s"), *Path);
				return false;
			}
			OutMeshes.Emplace(Object, kWrapExisting);
		}
		return true;
	}

	/** The raw points of every mesh at Frame, concatenated in cook order. */
	std::vector<V3f> ReadRawPoints(const TArray<IPolyMesh>& Meshes, int32 Frame)
	{
		std::vector<V3f> Points;
		for (const IPolyMesh& Mesh : Meshes)
		{
			const IPolyMeshSchema& Schema = Mesh.getSchema();
			// Frames past a mesh's last sample reuse that sample, so a one-sample mesh gives the
			// same points for every frame: Frame 5 reads index 0.
			const index_t LastSample = index_t(std::max<std::size_t>(Schema.getNumSamples(), 1) - 1);
			const P3fArraySamplePtr Positions = Schema.getValue(ISampleSelector(std::min<index_t>(Frame, LastSample))).getPositions();
			// Points are appended in AlembicMeshObjects order, and AlembicPointRemap indexes into
			// this combined array.
			Points.insert(Points.end(), Positions->get(), Positions->get() + Positions->size());
		}
		return Points;
	}

	bool ReadFrames(const USubdivInfo& Info, const FString& CachePath, int32 NumFrames, TArray<TArray<FVector3f>>& OutCages, FString& OutError)
	{
		const IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(std::string(TCHAR_TO_UTF8(*CachePath)));
		TArray<IPolyMesh> Meshes;
		if (!Archive.valid())
		{
			OutError = FString::Printf(TEXT("%s could not be opened"), *CachePath);
			return false;
		}
		if (!FindMeshes(Info, Archive, Meshes, OutError))
		{
			return false;
		}
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const std::vector<V3f> RawPoints = ReadRawPoints(Meshes, Frame);
			// The count check, together with HasUsableRemap, keeps every RawPoints lookup in
			// range.
			if (RawPoints.size() != std::size_t(Info.AlembicNumRawPoints))
			{
				OutError = FString::Printf(TEXT("sample %d holds %zu points, the asset was cooked from %d"), Frame, RawPoints.size(),
					Info.AlembicNumRawPoints);
				return false;
			}
			TArray<FVector3f>& Cage = OutCages.AddDefaulted_GetRef();
			// One cage per frame: Cage[v] is the raw point at AlembicPointRemap[v], with its axes
			// swapped.
			Cage.SetNumUninitialized(Info.AlembicPointRemap.Num());
			for (int32 Vertex = 0; Vertex < Info.AlembicPointRemap.Num(); ++Vertex)
			{
				Cage[Vertex] = ToCageSpace(RawPoints[std::size_t(Info.AlembicPointRemap[Vertex])]);
			}
		}
		return true;
	}

	/** Whether every remap entry addresses a raw point and every cage vertex has one. */
	bool HasUsableRemap(const USubdivInfo& Info)
	{
		// The remap needs one entry per cage vertex, and each entry must lie in [0,
		// AlembicNumRawPoints).
		if (Info.AlembicPointRemap.Num() != Info.CageVertices.Num())
		{
			return false;
		}
		for (const int32 RawIndex : Info.AlembicPointRemap)
		{
			if (RawIndex < 0 || RawIndex >= Info.AlembicNumRawPoints)
			{
				return false;
			}
		}
		return true;
	}
}

bool ReadCacheCageFrames(const USubdivInfo& Info, const FString& CachePath, int32 NumFrames, TArray<TArray<FVector3f>>& OutCages,
	FString& OutError)
{
	// Old content is cleared first. On a later failure, OutCages still holds the frames read
	// before it.
	OutCages.Reset();
	if (!HasUsableRemap(Info))
	{
		OutError = TEXT("the asset has no usable point remap into its cache");
		return false;
	}
	try
	{
		return ReadFrames(Info, CachePath, NumFrames, OutCages, OutError);
	}
	catch (const std::exception& Exception)
	{
		// %hs prints the exception's narrow message inside a wide format string.
		OutError = FString::Printf(TEXT("%s could not be read: %hs"), *CachePath, Exception.what());
		return false;
	}
}
