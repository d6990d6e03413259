#pragma once

#include "CoreMinimal.h"

class FMeshDescription;

/** A run of the built triangles that one polygon group draws. */
struct FMeshBuildSection
{
	int32 PolygonGroupIndex = 0;
	uint32 FirstIndex = 0;
	uint32 NumTriangles = 0;
	uint32 MinVertexIndex = 0;
	uint32 MaxVertexIndex = 0;
};

/** LOD render geometry: render vertices with their normal and first UV, triangles grouped in sections. */
struct FMeshBuildGeometry
{
	TArray<FVector3f> Positions;
	TArray<FVector3f> Normals;
	TArray<FVector2f> UVs;
	TArray<uint32> Indices;
	TArray<FMeshBuildSection> Sections;
};

/**
 * Builds render geometry from a description that has the static mesh attributes: one render vertex
 * per distinct (vertex, normal, first UV) so vertices split where normals or UVs differ; polygons fanned
 * from their first corner in corner order; one section per polygon group that keeps a triangle, in
 * group order, vertices numbered in order of first use. With bRemoveDegenerates a triangle with two
 * corners at one position, or of zero area, is left out. False with OutError when the description
 * lacks positions, or has no polygon.
 */
MESHBUILDER_API bool BuildMeshRenderGeometry(const FMeshDescription& Description, bool bRemoveDegenerates, FMeshBuildGeometry& OutGeometry,
	FString& OutError);
