#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

/** The deformed geometry of a skinned mesh this frame, as the GPU skin cache holds it. */
struct FCachedGeometry
{
	struct Section
	{
		/** Skinned positions, three floats per vertex of the LOD. */
		FRHIShaderResourceView* PositionBuffer = nullptr;
		/** Last frame's skinned positions, when kept. */
		FRHIShaderResourceView* PreviousPositionBuffer = nullptr;
		FRHIShaderResourceView* UVsBuffer = nullptr;
		FRHIShaderResourceView* TangentBuffer = nullptr;
		FRHIShaderResourceView* IndexBuffer = nullptr;
		uint32 UVsChannelOffset = 0;
		uint32 UVsChannelCount = 0;
		uint32 NumPrimitives = 0;
		uint32 NumVertices = 0;
		uint32 IndexBaseIndex = 0;
		uint32 VertexBaseIndex = 0;
		uint32 TotalVertexCount = 0;
		uint32 TotalIndexCount = 0;
		uint32 SectionIndex = 0;
		int32 LODIndex = 0;
	};

	int32 LODIndex = 0;
	TArray<Section> Sections;
	FTransform LocalToWorld = FTransform::Identity;
};
