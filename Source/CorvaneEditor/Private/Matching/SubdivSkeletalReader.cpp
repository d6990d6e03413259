/*
 * Reads a skeletal mesh's LOD 0 render data for matching. FindSkeletalLOD0 refuses a null mesh or
 * missing render data and returns the first LOD. ReadSkeletalRenderData copies the source file
 * path, the material list and the vertex positions. ReadRenderTriangleMaterials copies the index
 * buffer and gives each triangle the material slot of its render section. Both readers go through
 * FindSkeletalLOD0, so they fail alike with the same message.
 */
#include "Matching/SubdivSkeletalReader.h"

#include "EditorFramework/AssetImportData.h"
#include "Engine/SkeletalMesh.h"
#include "Materials/MaterialInterface.h"
#include "Rendering/SkeletalMeshRenderData.h"

const FSkeletalMeshLODRenderData* FindSkeletalLOD0(const USkeletalMesh* Mesh, FString& OutError)
{
	if (!Mesh)
	{
		OutError = TEXT("null mesh");
		return nullptr;
	}
	const FSkeletalMeshRenderData* RenderData = Mesh->GetResourceForRendering();
	if (!RenderData || RenderData->LODRenderData.IsEmpty())
	{
		OutError = TEXT("no render data / LOD0");
		return nullptr;
	}
	return &RenderData->LODRenderData[0];
}

bool ReadSkeletalRenderData(const USkeletalMesh* Mesh, FSubdivRenderMeshData& Out, FString& OutError)
{
	// Reset first so nothing from an earlier read survives. The source path and materials are
	// filled before the LOD check and remain when that check fails.
	Out = FSubdivRenderMeshData();
	if (!Mesh)
	{
		OutError = TEXT("null mesh");
		return false;
	}

	if (const UAssetImportData* ImportData = Mesh->GetAssetImportData())
	{
		Out.SourceFilePath = ImportData->GetFirstFilename();
	}
	for (const FSkeletalMaterial& Material : Mesh->GetMaterials())
	{
		// One entry per slot, null material included, so entries stay aligned with slot numbers.
		Out.Materials.Add(TSoftObjectPtr<UMaterialInterface>(Material.MaterialInterface.Get()));
	}

	const FSkeletalMeshLODRenderData* LOD = FindSkeletalLOD0(Mesh, OutError);
	if (!LOD)
	{
		return false;
	}
	const FPositionVertexBuffer& PositionBuffer = LOD->StaticVertexBuffers.PositionVertexBuffer;
	const int32 NumVertices = static_cast<int32>(PositionBuffer.GetNumVertices());
	if (NumVertices <= 0)
	{
		OutError = TEXT("no render vertices");
		return false;
	}

	// The buffer is read through its stride, as a GPU buffer with padded vertices would be.
	const uint8* VertexBytes = static_cast<const uint8*>(PositionBuffer.GetVertexData());
	const uint32 Stride = PositionBuffer.GetStride();
	Out.RenderPositions.SetNumUninitialized(NumVertices);
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		FMemory::Memcpy(&Out.RenderPositions[Vertex], VertexBytes + static_cast<SIZE_T>(Vertex) * Stride, sizeof(FVector3f));
	}
	Out.NumRenderVertices = NumVertices;
	OutError.Empty();
	return true;
}

bool ReadRenderTriangleMaterials(const USkeletalMesh* Mesh, TArray<uint32>& OutIndices, TArray<int32>& OutTriMaterials, FString& OutError)
{
	OutIndices.Reset();
	OutTriMaterials.Reset();
	const FSkeletalMeshLODRenderData* LOD = FindSkeletalLOD0(Mesh, OutError);
	if (!LOD)
	{
		return false;
	}
	if (const FRawStaticIndexBuffer16or32Interface* IndexBuffer = LOD->MultiSizeIndexContainer.GetIndexBuffer())
	{
		// Without an index buffer OutIndices stays empty, and the count check below refuses it.
		IndexBuffer->GetCopy(OutIndices);
	}

	const int32 NumIndices = OutIndices.Num();
	if (NumIndices < 3 || NumIndices % 3 != 0)
	{
		OutError = FString::Printf(TEXT("bad index count %d"), NumIndices);
		OutIndices.Reset();
		return false;
	}

	const int64 NumTriangles = NumIndices / 3;
	// Zeroed, so triangles that no section covers keep slot 0.
	OutTriMaterials.SetNumZeroed(static_cast<int32>(NumTriangles));
	for (const FSkelMeshRenderSection& Section : LOD->RenderSections)
	{
		// 64-bit bounds: a section read from a damaged asset may claim more triangles than exist.
		const int64 FirstTriangle = Section.BaseIndex / 3;
		// Clipped to the real triangle count. A section at BaseIndex 30 with 5 triangles in a
		// 12-triangle mesh writes only triangles 10 and 11. Where sections overlap, the later one
		// wins.
		const int64 EndTriangle = FMath::Min<int64>(FirstTriangle + Section.NumTriangles, NumTriangles);
		for (int64 Triangle = FirstTriangle; Triangle < EndTriangle; ++Triangle)
		{
			OutTriMaterials[static_cast<int32>(Triangle)] = Section.MaterialIndex;
		}
	}
	OutError.Empty();
	return true;
}
