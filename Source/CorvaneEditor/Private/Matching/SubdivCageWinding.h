#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Containers/Set.h"
#include "SubdivCage.h"
#include "Matching/SubdivPositionCells.h"

class USkeletalMesh;
struct FSubdivRenderMeshData;

/** A render triangle edge from one position cell to the next, in the triangle's winding. */
struct FSubdivDirectedCellEdge
{
	FSubdivPositionCell From;
	FSubdivPositionCell To;

	bool operator==(const FSubdivDirectedCellEdge& Other) const = default;
};

CORVANEEDITOR_TESTING_API uint32 GetTypeHash(const FSubdivDirectedCellEdge& Edge);

/**
 * True when more of the face's edges (corner k to k+1, wrapping) run against the render edges
 * than with them; an edge held both ways counts both ways. A face of fewer than 3 corners never
 * opposes.
 */
CORVANEEDITOR_TESTING_API bool FaceOpposesRenderEdges(const TArray<FSubdivPositionCell>& CornerCells, const TSet<FSubdivDirectedCellEdge>& RenderEdges);

/**
 * Reverses the cage faces whose winding runs against the render triangles, UV corners with them.
 * A face decides by the render edges it shares in one direction only, so inside a closed mesh
 * only some faces decide; each connected piece of the cage then carries those decisions across
 * shared cage edges to its undecided faces, so that a piece is wound as one. CtrlPointToRenderVertex
 * comes from MapCageToRenderVertices. Changes nothing on failure: fewer than 3 render indices, or
 * corner arrays that do not describe the faces.
 */
CORVANEEDITOR_TESTING_API bool FixCageWindingFromRenderData(const TArray<uint32>& RenderIndices, const TArray<FVector3f>& RenderPositions,
	const TArray<int32>& CtrlPointToRenderVertex, FSubdivCage& Cage, FString& OutError);

/** FixCageWindingFromRenderData over LOD 0's index buffer and RenderData.RenderPositions of Mesh. */
CORVANEEDITOR_TESTING_API bool FixCageWindingFromSkeletalMesh(const USkeletalMesh* Mesh, const FSubdivRenderMeshData& RenderData,
	const TArray<int32>& CtrlPointToRenderVertex, FSubdivCage& Cage, FString& OutError);
