/*
 * Reads LOD 0 of a static mesh into the structure the skeletal cook uses, plus its index buffer
 * and one section material slot per triangle. Unlike the skeletal readers it sets no error text;
 * every failure is just false.
 */
#include "Matching/SubdivStaticReader.h"

#include "Engine/StaticMesh.h"
#include "Matching/SubdivPositionCells.h"
#include "Matching/SubdivSkeletalReader.h"

bool ReadStaticRenderData(const UStaticMesh* Mesh, FSubdivRenderMeshData& Out, TArray<uint32>& OutIndices, TArray<int32>& OutTriMaterials)
{
	// Only OutTriMaterials is cleared up front, and it is filled only after every earlier check
	// passes.
	OutTriMaterials.Reset();
	const FStaticMeshRenderData* RenderData = Mesh ? Mesh->GetRenderData() : nullptr;
	if (RenderData == nullptr || RenderData->LODResources.IsEmpty())
	{
		return false;
	}
	const FStaticMeshLODResources& LOD = RenderData->LODResources[0];
	const FPositionVertexBuffer& Positions = LOD.VertexBuffers.PositionVertexBuffer;
	const int32 NumVertices = LOD.GetNumVertices();
	if (NumVertices <= 0)
	{
		return false;
	}
	// Read through the stride, as a vertex buffer may interleave more than positions.
	const uint8* VertexBytes = static_cast<const uint8*>(Positions.GetVertexData());
	Out.RenderPositions.Reset(NumVertices);
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		FVector3f Position;
		FMemory::Memcpy(&Position, VertexBytes + static_cast<SIZE_T>(Vertex) * Positions.GetStride(), sizeof(FVector3f));
		// Each position must have a cell that matching can use; the first position without one
		// ends the read.
		if (!HasPositionCell(Position))
		{
			return false;
		}
		Out.RenderPositions.Add(Position);
	}
	Out.NumRenderVertices = NumVertices;

	LOD.IndexBuffer.GetCopy(OutIndices);
	const int32 NumIndices = OutIndices.Num();
	if (NumIndices <= 2 || NumIndices % 3 != 0)
	{
		return false;
	}
	const int32 NumTriangles = NumIndices / 3;
	// Starts at slot 0 so triangles outside every section keep it.
	OutTriMaterials.Init(0, NumTriangles);
	for (const FStaticMeshSection& Section : LOD.Sections)
	{
		const int64 First = Section.FirstIndex / 3;
		// Clipped as in the skeletal reader; later sections overwrite earlier ones where they
		// overlap.
		const int64 End = FMath::Min<int64>(First + Section.NumTriangles, NumTriangles);
		for (int64 Triangle = First; Triangle < End; ++Triangle)
		{
			OutTriMaterials[static_cast<int32>(Triangle)] = Section.MaterialIndex;
		}
	}
	return true;
}
