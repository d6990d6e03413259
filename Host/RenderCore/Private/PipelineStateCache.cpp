#include "PipelineStateCache.h"

#include "RHICommandList.h"

void SetComputePipelineState(FRHICommandListImmediate& RHICmdList, FRHIComputeShader* ShaderRHI)
{
	RHICmdList.SetComputeShader(ShaderRHI);
}
