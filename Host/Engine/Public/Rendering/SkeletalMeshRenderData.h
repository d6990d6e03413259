#pragma once

#include "CoreMinimal.h"
#include "Rendering/SkeletalMeshLODRenderData.h"

/** A skeletal mesh's render resources: one entry per level of detail, LOD 0 first. */
class FSkeletalMeshRenderData
{
public:
	TArray<FSkeletalMeshLODRenderData> LODRenderData;
};
