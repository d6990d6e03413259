#pragma once

#include "CoreMinimal.h"
#include "Rendering/MultiSizeIndexContainer.h"
#include "Rendering/PositionVertexBuffer.h"

/** A run of a skeletal LOD's triangles drawn with one material slot. */
struct FSkelMeshRenderSection
{
	/** Index into the mesh's material list. */
	uint16 MaterialIndex = 0;

	/** First index of the section in the LOD's index buffer. */
	uint32 BaseIndex = 0;

	uint32 NumTriangles = 0;

	/** First and last render vertex the section's triangles use. */
	uint32 BaseVertexIndex = 0;
	uint32 NumVertices = 0;
};

/** One level of detail of a skeletal mesh as the renderer draws it, in bind pose. */
class FSkeletalMeshLODRenderData
{
public:
	TArray<FSkelMeshRenderSection> RenderSections;

	FMultiSizeIndexContainer MultiSizeIndexContainer;

	FStaticMeshVertexBuffers StaticVertexBuffers;

	uint32 GetNumVertices() const { return StaticVertexBuffers.PositionVertexBuffer.GetNumVertices(); }
};
