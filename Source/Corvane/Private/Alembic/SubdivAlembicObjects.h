#pragma once

#include "CoreMinimal.h"

#include "Alembic/AbcGeom/All.h"

/**
 * Questions asked of an Alembic object tree, shared by the cage reader and the frame stream so that
 * both find the same meshes, place them with the same matrices and count the same samples. Each call
 * may throw the Alembic library's exceptions; the caller turns them into error text.
 */
namespace SubdivAlembic
{
	/**
	 * Appends to OutMeshes every polygon mesh below Top, depth first with every parent before its
	 * children and siblings in index order (Top itself is not tested), and counts in OutNumSubDs the
	 * subdivision meshes met on the way.
	 */
	void CollectPolyMeshes(const Alembic::Abc::IObject& Top, TArray<Alembic::AbcGeom::IPolyMesh>& OutMeshes, int32& OutNumSubDs);

	/**
	 * The world matrix of Object at SampleIndex: the local matrices of its transform ancestors, nearest
	 * first, in row-vector convention. Each transform is read at SampleIndex clamped to its own samples.
	 * A transform that does not inherit its parent ends the walk: nothing above it moves the object.
	 */
	Alembic::Abc::M44d AccumulateWorldMatrix(const Alembic::Abc::IObject& Object, Alembic::Abc::index_t SampleIndex);

	/** A number of samples and the time sampling they are taken on. */
	struct FSampleCount
	{
		int64 NumSamples = 0;
		Alembic::Abc::TimeSamplingPtr TimeSampling;
	};

	/**
	 * Starting from the mesh's own count and sampling, every transform ancestor with strictly more
	 * samples replaces both: a rigid prop under an animated transform is animated.
	 */
	FSampleCount FindSampleCount(const Alembic::Abc::IObject& Mesh, const FSampleCount& MeshSamples);

	/** FindSampleCount from the mesh's positions (the archive's first time sampling when it has none). */
	FSampleCount FindMeshSampleCount(const Alembic::AbcGeom::IPolyMesh& Mesh);

	/**
	 * The cache's frames: over all meshes, the largest count, on the time sampling of the first mesh that
	 * has it. Fold every mesh through this so that the cooked asset and its frame stream agree.
	 */
	void KeepMostSamples(FSampleCount& InOutChosen, const FSampleCount& Candidate);

	/**
	 * The first string of the mesh's "veltoMaterial" string-array parameter at sample 0, whole (namespaces
	 * kept); empty when absent, empty, or of another type (that last case logs a Verbose line).
	 */
	FString ReadMaterialTag(const Alembic::AbcGeom::IPolyMesh& Mesh);

	/** What follows the last ':' of Name (a Maya namespace path), or the whole name without one. */
	FString StripNamespace(const FString& Name);

	/**
	 * A point of the file, already in world space, on the engine's axes: source Y becomes engine Z and
	 * source Z becomes engine Y. This is a reflection, which is why face winding depends on the matrix.
	 */
	inline FVector3f PointToUE(const Alembic::Abc::V3d& WorldPoint)
	{
		return FVector3f(float(WorldPoint.x), float(WorldPoint.z), float(WorldPoint.y));
	}
}
