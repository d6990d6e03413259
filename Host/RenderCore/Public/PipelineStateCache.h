#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class FRHICommandListImmediate;
class FRHIComputeShader;

/** Makes ShaderRHI the compute shader of the following dispatches; its bindings start empty. */
RENDERCORE_API void SetComputePipelineState(FRHICommandListImmediate& RHICmdList, FRHIComputeShader* ShaderRHI);

/**
 * Makes the pipeline Initializer describes the one of the following draws, creating it the first
 * time and reusing it after (the cache holds what it names alive, so a key never meets a new object
 * at an old address). Inside a render pass whose targets Initializer was filled from
 * (ApplyCachedRenderTargets). A pipeline the RHI refuses is reported once per call and nothing is set.
 * Rendering thread.
 */
RENDERCORE_API void SetGraphicsPipelineState(FRHICommandListImmediate& RHICmdList, const FGraphicsPipelineStateInitializer& Initializer, uint32 StencilRef);

namespace PipelineStateCache
{
	/** The vertex declaration of Elements, made once and shared. Null when the RHI refuses it. Any thread. */
	RENDERCORE_API FRHIVertexDeclaration* GetOrCreateVertexDeclaration(const FVertexDeclarationElementList& Elements);

	/** The number of graphics pipelines made so far and kept; for tests. */
	RENDERCORE_API int32 GetNumGraphicsPipelines();
}
