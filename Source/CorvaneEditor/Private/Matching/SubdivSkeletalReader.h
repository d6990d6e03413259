#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "UObject/SoftObjectPtr.h"

class FSkeletalMeshLODRenderData;
class UMaterialInterface;
class USkeletalMesh;

/** What the skeletal cook needs from a mesh's LOD 0 render data, as the engine renders it. */
struct FSubdivRenderMeshData
{
	/** LOD 0 render vertex positions in engine space, bind pose, in render vertex order. */
	TArray<FVector3f> RenderPositions;

	/** First file name of the mesh's asset import data; empty when the mesh has none. */
	FString SourceFilePath;

	/** LOD 0 render vertex count; equals RenderPositions.Num(). */
	int32 NumRenderVertices = 0;

	/** One reference per entry of the mesh's material list, in slot order; empty for a slot without material. */
	TArray<TSoftObjectPtr<UMaterialInterface>> Materials;
};

/**
 * Reads Mesh's source file, material list and LOD 0 render positions into Out (reset first).
 * Game thread. False with OutError on a null mesh, missing render data or LOD, no render vertex or
 * a position without a matching cell (HasPositionCell); the source path and materials are read
 * before the render data is checked.
 */
CORVANEEDITOR_TESTING_API bool ReadSkeletalRenderData(const USkeletalMesh* Mesh, FSubdivRenderMeshData& Out, FString& OutError);

/**
 * Reads LOD 0's index buffer into OutIndices and the material slot of each triangle into
 * OutTriMaterials (one per index triple; 0 outside every render section). Both are emptied first
 * and stay empty on failure: a null mesh, no render data or LOD, an index count that is not a
 * positive multiple of 3.
 */
CORVANEEDITOR_TESTING_API bool ReadRenderTriangleMaterials(const USkeletalMesh* Mesh, TArray<uint32>& OutIndices, TArray<int32>& OutTriMaterials, FString& OutError);

/**
 * LOD 0 of Mesh's render data, or null with OutError set ("null mesh", "no render data / LOD0").
 * Shared by the readers and the winding pass so that they refuse a mesh alike.
 */
const FSkeletalMeshLODRenderData* FindSkeletalLOD0(const USkeletalMesh* Mesh, FString& OutError);
