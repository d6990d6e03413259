#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"
#include "Templates/UniquePtr.h"

class FSkeletalMeshRenderData;
class UMaterialInterface;
class USkeletalMesh;
class UStaticMesh;

/** How the builder departs from the cage's own positions and storage. */
struct FSubdivRenderDataOptions
{
	/** Render position = cage position * Scale + Offset, before noise. */
	float Scale = 1.0f;
	FVector3f Offset = FVector3f(0.0f, 0.0f, 0.0f);

	/** Each coordinate of each render vertex moves by a pseudo-random amount in [-NoiseAmplitude, NoiseAmplitude]. */
	float NoiseAmplitude = 0.0f;
	uint32 NoiseSeed = 1;

	/** Bytes per stored index of a skeletal LOD: 2 or 4. */
	uint8 IndexSize = 4;
};

/** A section of the built triangles: one material slot, a run of whole triangles. */
struct FSubdivBuiltSection
{
	int32 MaterialIndex = 0;
	uint32 FirstIndex = 0;
	uint32 NumTriangles = 0;
};

/** LOD 0 render data as the engine's importer makes it from a cage. */
struct FSubdivBuiltRenderData
{
	TArray<FVector3f> Positions;
	TArray<uint32> Indices;
	TArray<FSubdivBuiltSection> Sections;

	/** The cage vertex each render vertex was split from. */
	TArray<int32> RenderVertexToCageVertex;
};

/**
 * Builds render data the way the engine's importer does: a render vertex per distinct (cage
 * vertex, UV value) pair, so vertices split at UV seams; each face fan-triangulated from its
 * first corner in the cage's corner order; one section per material slot in slot order, vertices
 * numbered in order of first use. Faces of fewer than 3 corners give no triangle.
 */
FSubdivBuiltRenderData BuildSubdivRenderData(const FSubdivCage& Cage, const FSubdivRenderDataOptions& Options = FSubdivRenderDataOptions());

/** Skeletal render data whose one LOD is BuildSubdivRenderData of Cage: positions, indices and sections. */
TUniquePtr<FSkeletalMeshRenderData> MakeSubdivSkeletalRenderData(const FSubdivCage& Cage, const FSubdivRenderDataOptions& Options = FSubdivRenderDataOptions());

/**
 * A transient skeletal mesh whose LOD 0 is BuildSubdivRenderData of Cage, with one material slot
 * per entry of Cage.MaterialNames (a new UMaterial each, the slot named after it) and, when
 * SourceFilePath is not empty, import data naming that file.
 */
USkeletalMesh* MakeSubdivSkeletalMesh(const FSubdivCage& Cage, const FString& SourceFilePath,
	const FSubdivRenderDataOptions& Options = FSubdivRenderDataOptions());

/** The static-mesh counterpart of MakeSubdivSkeletalMesh. */
UStaticMesh* MakeSubdivStaticMesh(const FSubdivCage& Cage, const FString& SourceFilePath,
	const FSubdivRenderDataOptions& Options = FSubdivRenderDataOptions());
