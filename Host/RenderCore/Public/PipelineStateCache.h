#pragma once

#include "CoreMinimal.h"

class FRHICommandListImmediate;
class FRHIComputeShader;

/** Makes ShaderRHI the compute shader of the following dispatches; its bindings start empty. */
RENDERCORE_API void SetComputePipelineState(FRHICommandListImmediate& RHICmdList, FRHIComputeShader* ShaderRHI);
