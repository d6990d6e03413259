/*
 * Sets up the plugin's compute kernels. Every kernel compiles only where SM5 is supported and
 * receives THREADGROUP_SIZEX from ThreadGroupSize; the typed-UAV kernels also get the typed UAV
 * load flag on top of that. The IMPLEMENT_GLOBAL_SHADER lines bind each shader class to its source
 * file and entry point, and several kernels share one .usf file, differing only by entry point.
 */
#include "SubdivComputeShaders.h"

static_assert(CFLAG_AllowTypedUAVLoads == 23, "the normal, gather and tangent kernels are built with compiler flag 23");

bool FSubdivComputeShader::ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters)
{
	// The kernels need compute with UAV atomics and typed buffers; there is no fallback below SM5.
	return IsFeatureLevelSupported(Parameters.Platform, ERHIFeatureLevel::SM5);
}

void FSubdivComputeShader::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& OutEnvironment)
{
	FGlobalShader::ModifyCompilationEnvironment(Parameters, OutEnvironment);
	// The define ties the shader-side thread group width to the C++ ThreadGroupSize, so both sides
	// agree on how many elements one group covers.
	OutEnvironment.SetDefine(TEXT("THREADGROUP_SIZEX"), ThreadGroupSize);
}

void FSubdivTypedUAVComputeShader::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& OutEnvironment)
{
	// The base runs first so these kernels keep the SM5 rule's define and only add the load flag.
	FSubdivComputeShader::ModifyCompilationEnvironment(Parameters, OutEnvironment);
	OutEnvironment.CompilerFlags.Add(CFLAG_AllowTypedUAVLoads);
}

IMPLEMENT_GLOBAL_SHADER(FEvalStencilCS, "/Plugin/Corvane/Private/EvalStencil.usf", "EvalStencilCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivGatherCageCS, "/Plugin/Corvane/Private/GatherCage.usf", "CS_GatherCage", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivClearNormalsCS, "/Plugin/Corvane/Private/SubdivNormals.usf", "CS_ClearNormals", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivAccumFaceCS, "/Plugin/Corvane/Private/SubdivNormals.usf", "CS_AccumFace", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivFinalizeNormalsCS, "/Plugin/Corvane/Private/SubdivNormals.usf", "CS_Finalize", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivFinalizeTangentsCS, "/Plugin/Corvane/Private/SubdivNormals.usf", "CS_FinalizeTangents", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivGatherUnweldedCS, "/Plugin/Corvane/Private/GatherUnwelded.usf", "CS_GatherUnwelded", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivClearUvTangentCS, "/Plugin/Corvane/Private/UvTangent.usf", "CS_ClearUvTangent", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivAccumUvTangentCS, "/Plugin/Corvane/Private/UvTangent.usf", "CS_AccumUvTangent", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FSubdivFinalizeUvTangentCS, "/Plugin/Corvane/Private/UvTangent.usf", "CS_FinalizeUvTangent", SF_Compute);
