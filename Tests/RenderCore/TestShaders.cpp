/*
 * Maps the test shader folder to a virtual path and sets up how each test kernel compiles.
 * MapHostTestShaderDirectory has to run before these global shaders compile, because every source
 * path below lies under HostTestShaderDirectory and resolves through that mapping. The compute
 * kernels share one group-size define through SetGroupSize.
 */
#include "TestShaders.h"

#ifndef RENDERCORE_TEST_SHADER_DIR
#error "The test build passes the folder of the test shaders as RENDERCORE_TEST_SHADER_DIR"
#endif

void MapHostTestShaderDirectory()
{
	// The Contains check means repeated calls add the mapping only once.
	if (!AllShaderSourceDirectoryMappings().Contains(HostTestShaderDirectory))
	{
		AddShaderSourceDirectoryMapping(HostTestShaderDirectory, UTF8_TO_TCHAR(RENDERCORE_TEST_SHADER_DIR));
	}
}

namespace
{
	void SetGroupSize(FShaderCompilerEnvironment& Environment)
	{
		Environment.SetDefine(TEXT("THREADGROUP_SIZEX"), HostTestGroupSize);
		// Lets the kernels load from typed read-write buffers.
		Environment.CompilerFlags.Add(CFLAG_AllowTypedUAVLoads);
	}
} // namespace

void FHostTestScaleGatherCS::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment)
{
	FGlobalShader::ModifyCompilationEnvironment(Parameters, Environment);
	SetGroupSize(Environment);
}

// Unlike FHostTestScaleGatherCS, this does not call the base method; it only adds the group size
// and the load flag.
void FHostTestMissingWeightsCS::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters&, FShaderCompilerEnvironment& Environment)
{
	SetGroupSize(Environment);
}

void FHostTestCountVisitsCS::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters&, FShaderCompilerEnvironment& Environment)
{
	SetGroupSize(Environment);
}

bool FHostTestSM5FillCS::ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters)
{
	// FHostTestAnyLevelFillCS compiles the same source without this filter.
	return IsFeatureLevelSupported(Parameters.Platform, ERHIFeatureLevel::SM5);
}

IMPLEMENT_GLOBAL_SHADER(FHostTestScaleGatherCS, "/Plugin/HostTest/Private/ScaleGather.usf", "MainCS", SF_Compute);
// Same source and entry point as FHostTestScaleGatherCS, bound through a struct that has no
// Weights.
IMPLEMENT_GLOBAL_SHADER(FHostTestMissingWeightsCS, "/Plugin/HostTest/Private/ScaleGather.usf", "MainCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FHostTestCountVisitsCS, "/Plugin/HostTest/Private/CountVisits.usf", "MainCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FHostTestBrokenCS, "/Plugin/HostTest/Private/Broken.usf", "MainCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FHostTestSM5FillCS, "/Plugin/HostTest/Private/FillValue.usf", "MainCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FHostTestAnyLevelFillCS, "/Plugin/HostTest/Private/FillValue.usf", "MainCS", SF_Compute);
IMPLEMENT_GLOBAL_SHADER(FHostTestDrawVS, "/Plugin/HostTest/Private/DrawQuad.usf", "MainVS", SF_Vertex);
IMPLEMENT_GLOBAL_SHADER(FHostTestDrawPS, "/Plugin/HostTest/Private/DrawQuad.usf", "MainPS", SF_Pixel);
