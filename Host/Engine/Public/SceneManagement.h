#pragma once

#include "CoreMinimal.h"
#include "MeshBatch.h"
#include "MeshElementCollector.h"
#include "PrimitiveUniformShaderParameters.h"
#include "PrimitiveViewRelevance.h"
#include "SceneView.h"
#include "UniformBuffer.h"

class FRHICommandListBase;

/**
 * A primitive uniform buffer made for one frame: proxies that draw dynamically fill one per batch
 * from the collector and point their mesh elements at UniformBuffer.
 */
class ENGINE_API FDynamicPrimitiveUniformBuffer : public FOneFrameResource
{
public:
	FDynamicPrimitiveUniformBuffer() = default;
	virtual ~FDynamicPrimitiveUniformBuffer() override;

	TUniformBuffer<FPrimitiveUniformShaderParameters> UniformBuffer;

	/** Fills the constants of one primitive for this frame. Render thread. */
	void Set(FRHICommandListBase& RHICmdList, const FMatrix& LocalToWorld, const FMatrix& PreviousLocalToWorld, const FBoxSphereBounds& WorldBounds,
		const FBoxSphereBounds& LocalBounds, const FBoxSphereBounds& PreSkinnedLocalBounds, bool bReceivesDecals, bool bHasPrecomputedVolumetricLightmap,
		bool bOutputVelocity);
};
