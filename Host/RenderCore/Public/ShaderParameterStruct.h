#pragma once

#include "CoreMinimal.h"
#include "Shader.h"
#include "ShaderParameterMacros.h"

class FRHICommandListImmediate;
class FRHIShader;

/**
 * Binds Parameters to ShaderRHI (a compute, vertex or pixel shader) by the names reflection found in
 * the shader: each resource to its set and binding, loose parameters into the "$Global" block at
 * their reflected offsets. Graphics shaders are bound after SetGraphicsPipelineState, compute shaders
 * after SetComputePipelineState, which both start with nothing bound. A
 * resource the shader uses that is null or missing from Metadata is logged and counted as an RHI
 * usage error, and the next dispatch is refused; members the shader lacks are ignored. Returns
 * whether every resource was bound. Rendering thread (or the only thread when there is none).
 */
RENDERCORE_API bool SetShaderParametersByMetadata(FRHICommandListImmediate& RHICmdList, const FShader& Shader,
	FRHIShader* ShaderRHI, const FShaderParametersMetadata& Metadata, const void* Parameters);

template <typename ShaderType>
void SetShaderParameters(FRHICommandListImmediate& RHICmdList, const TShaderRef<ShaderType>& Shader, FRHIShader* ShaderRHI,
	const typename ShaderType::FParameters& Parameters)
{
	checkf(Shader.IsValid(), TEXT("SetShaderParameters on a null shader reference"));
	SetShaderParametersByMetadata(RHICmdList, *Shader.GetShader(), ShaderRHI, *ShaderType::FParameters::FTypeInfo::GetStructMetadata(), &Parameters);
}
