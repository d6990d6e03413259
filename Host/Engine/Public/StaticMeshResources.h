#pragma once

#include "CoreMinimal.h"
#include "Rendering/PositionVertexBuffer.h"

/** A run of a static LOD's triangles drawn with one material slot. */
struct FStaticMeshSection
{
	/** Index into the mesh's static materials. */
	int32 MaterialIndex = 0;

	/** First index of the section in the LOD's index buffer. */
	uint32 FirstIndex = 0;

	uint32 NumTriangles = 0;

	/** First and last render vertex the section's triangles use. */
	uint32 MinVertexIndex = 0;
	uint32 MaxVertexIndex = 0;
};

/** A static LOD's index buffer, stored with 32-bit indices. */
class FRawStaticIndexBuffer
{
public:
	void SetIndices(const TArray<uint32>& InIndices) { Indices = InIndices; }

	int32 GetNumIndices() const { return Indices.Num(); }

	uint32 GetIndex(uint32 Position) const
	{
		check(Position < static_cast<uint32>(Indices.Num()));
		return Indices[static_cast<int32>(Position)];
	}

	/** Replaces OutIndices with every index. */
	void GetCopy(TArray<uint32>& OutIndices) const { OutIndices = Indices; }

	bool Is32Bit() const { return true; }

private:
	TArray<uint32> Indices;
};

/** One level of detail of a static mesh as the renderer draws it. */
struct FStaticMeshLODResources
{
	TArray<FStaticMeshSection> Sections;

	FRawStaticIndexBuffer IndexBuffer;

	FStaticMeshVertexBuffers VertexBuffers;

	int32 GetNumVertices() const { return static_cast<int32>(VertexBuffers.PositionVertexBuffer.GetNumVertices()); }

	int32 GetNumTriangles() const
	{
		int32 NumTriangles = 0;
		for (const FStaticMeshSection& Section : Sections)
		{
			NumTriangles += static_cast<int32>(Section.NumTriangles);
		}
		return NumTriangles;
	}
};

/** A static mesh's render resources: one entry per level of detail, LOD 0 first. */
class FStaticMeshRenderData
{
public:
	TArray<FStaticMeshLODResources> LODResources;
};
