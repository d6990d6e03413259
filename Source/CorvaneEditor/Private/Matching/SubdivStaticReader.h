#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

class UStaticMesh;
struct FSubdivRenderMeshData;

/**
 * LOD 0 render data of a static mesh, the counterpart of ReadSkeletalRenderData: fills only
 * Out.RenderPositions and Out.NumRenderVertices, OutIndices with the index buffer and
 * OutTriMaterials with each triangle's section material (0 outside every section). False without a
 * mesh, render data, LOD or vertex, with a position that has no matching cell, or with an index count
 * that is not a multiple of 3 above 2.
 */
CORVANEEDITOR_TESTING_API bool ReadStaticRenderData(const UStaticMesh* Mesh, FSubdivRenderMeshData& Out, TArray<uint32>& OutIndices,
	TArray<int32>& OutTriMaterials);
