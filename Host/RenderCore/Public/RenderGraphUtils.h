#pragma once

#include "CoreMinimal.h"
#include "PipelineStateCache.h"
#include "RHICommandList.h"
#include "ShaderParameterStruct.h"

struct RENDERCORE_API FComputeShaderUtils
{
	/** ceil(ElementCount / GroupSize) groups in X. */
	static FIntVector GetGroupCount(int32 ElementCount, int32 GroupSize);

	/**
	 * TargetGroupCount groups laid out so that no dimension exceeds 65535: (min(G, 65535),
	 * ceil(G / 65535), 1). A kernel recovers its linear group with GetUnWrappedDispatchGroupId.
	 */
	static FIntVector GetGroupCountWrapped(int32 TargetGroupCount);

	/** Selects the shader, binds Parameters by name and dispatches GroupCount groups. */
	template <typename ShaderClass>
	static void Dispatch(FRHICommandListImmediate& RHICmdList, const TShaderRef<ShaderClass>& ComputeShader,
		const typename ShaderClass::FParameters& Parameters, FIntVector GroupCount)
	{
		FRHIComputeShader* ShaderRHI = ComputeShader.GetComputeShader();
		SetComputePipelineState(RHICmdList, ShaderRHI);
		SetShaderParameters(RHICmdList, ComputeShader, ShaderRHI, Parameters);
		RHICmdList.DispatchComputeShader(uint32(GroupCount.X), uint32(GroupCount.Y), uint32(GroupCount.Z));
	}
};
