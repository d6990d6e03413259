#pragma once

#include "GlobalShader.h"
#include "ShaderParameterMacros.h"
#include "ShaderParameterStruct.h"

/** The virtual directory the test shaders (Tests/RenderCore/Shaders) are mapped to. */
constexpr const TCHAR* HostTestShaderDirectory = TEXT("/Plugin/HostTest");

/** Maps HostTestShaderDirectory once per process (or again after a reset of the mappings). */
void MapHostTestShaderDirectory();

/** Threads per group of the test kernels, passed to the HLSL as THREADGROUP_SIZEX. */
constexpr int32 HostTestGroupSize = 64;

/** Gathers, scales and biases floats; loose float, int, float3 and uint plus typed and structured buffers. */
class FHostTestScaleGatherCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestScaleGatherCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestScaleGatherCS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(float, Scale)
		SHADER_PARAMETER(int32, IndexOffset)
		SHADER_PARAMETER(FVector3f, Bias)
		SHADER_PARAMETER(uint32, NumElements)
		SHADER_PARAMETER_SRV(Buffer<float>, Input)
		SHADER_PARAMETER_SRV(Buffer<int>, Indices)
		SHADER_PARAMETER_SRV(StructuredBuffer<float>, Weights)
		SHADER_PARAMETER_UAV(RWBuffer<float>, Output)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<int>, ShiftedIndices)
		// Not in the HLSL: binding must ignore both.
		SHADER_PARAMETER(float, NotInTheShader)
		SHADER_PARAMETER_SRV(Buffer<float>, AlsoNotInTheShader)
	END_SHADER_PARAMETER_STRUCT()

	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment);
};

/** The same kernel bound with a struct that lacks the Weights buffer the HLSL reads. */
class FHostTestMissingWeightsCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestMissingWeightsCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestMissingWeightsCS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(float, Scale)
		SHADER_PARAMETER(int32, IndexOffset)
		SHADER_PARAMETER(FVector3f, Bias)
		SHADER_PARAMETER(uint32, NumElements)
		SHADER_PARAMETER_SRV(Buffer<float>, Input)
		SHADER_PARAMETER_SRV(Buffer<int>, Indices)
		SHADER_PARAMETER_UAV(RWBuffer<float>, Output)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<int>, ShiftedIndices)
	END_SHADER_PARAMETER_STRUCT()

	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment);
};

/** Counts visits per element through GetUnWrappedDispatchThreadId. */
class FHostTestCountVisitsCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestCountVisitsCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestCountVisitsCS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(uint32, NumElements)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, Visits)
	END_SHADER_PARAMETER_STRUCT()

	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment);
};

/** Its source does not compile. */
class FHostTestBrokenCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestBrokenCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestBrokenCS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_UAV(RWBuffer<float>, Output)
	END_SHADER_PARAMETER_STRUCT()
};

/** Fills a buffer; compiled only for platforms that support SM5. */
class FHostTestSM5FillCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestSM5FillCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestSM5FillCS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(float, Value)
		SHADER_PARAMETER(uint32, NumElements)
		SHADER_PARAMETER_UAV(RWBuffer<float>, Output)
	END_SHADER_PARAMETER_STRUCT()

	static bool ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters);
};

/** The same fill with FGlobalShader's defaults: compiled for every platform. */
class FHostTestAnyLevelFillCS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestAnyLevelFillCS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestAnyLevelFillCS, FGlobalShader);
	using FParameters = FHostTestSM5FillCS::FParameters;
};

/** The vertex stage of a quad: a matrix moves it. */
class FHostTestDrawVS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestDrawVS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestDrawVS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(FMatrix44f, LocalToClip)
	END_SHADER_PARAMETER_STRUCT()
};

/** The pixel stage of the quad: a colour scaled by a value read from a buffer. */
class FHostTestDrawPS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FHostTestDrawPS);
	SHADER_USE_PARAMETER_STRUCT(FHostTestDrawPS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(FVector4f, Color)
		SHADER_PARAMETER_SRV(Buffer<float>, Brightness)
	END_SHADER_PARAMETER_STRUCT()
};
