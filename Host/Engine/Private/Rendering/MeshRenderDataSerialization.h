#pragma once

#include "CoreMinimal.h"

/** Render data of one mesh LOD as a package stores it: positions, 32-bit indices, sections. */
struct FStoredMeshLOD
{
	TArray<FVector3f> Positions;
	TArray<uint32> Indices;

	struct FSection
	{
		int32 MaterialIndex = 0;
		uint32 FirstIndex = 0;
		uint32 NumTriangles = 0;
		uint32 MinVertexIndex = 0;
		uint32 MaxVertexIndex = 0;
	};
	TArray<FSection> Sections;
};

/**
 * Stores or restores the LODs of a mesh's render data after its tagged properties. On load a
 * section outside its index buffer, or an index outside the positions, fails the archive and
 * OutLODs comes back empty: a renderer would read past the buffers.
 */
void SerializeStoredMeshLODs(FArchive& Ar, TArray<FStoredMeshLOD>& LODs);

/** The custom version of the meshes' stored render data and source models. */
struct FEngineMeshCustomVersion
{
	enum Type : int32
	{
		RenderDataAfterProperties = 1,
		LatestVersion = RenderDataAfterProperties,
	};
	static const FGuid Key;
};
