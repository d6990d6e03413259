#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "PipelineStateCache.h"
#include "RHI.h"
#include "RenderGraphUtils.h"
#include "ShaderParameterStruct.h"
#include "SubdivComputeShaders.h"
#include "SubdivGpuReadback.h"

#include <gtest/gtest.h>

/**
 * Fixture of the tests that run the plug-in's kernels: brings the RHI up for the suite (with the
 * Vulkan validation layer unless CORVANE_VULKAN_VALIDATION is set otherwise), maps "/Plugin/Corvane"
 * to the plug-in's Shaders folder when nothing has mapped it yet, skips without a device, and fails
 * a test that leaves validation errors or RHI usage errors behind.
 */
class FSubdivGpuTest : public testing::Test
{
protected:
	static void SetUpTestSuite();
	static void TearDownTestSuite();
	void SetUp() override;
	void TearDown() override;
};

/** The plug-in's real Shaders folder: $CORVANE_SOURCE_DIR/Shaders, else found from this file's location. */
FString GetSubdivShaderSourceDirectory();

class FSubdivRuntimeModule;

/**
 * Starts the runtime module as engine start-up does: the plug-in's descriptor (beside its Shaders
 * folder) joins the plug-in list, "Corvane" loads, and the post-engine-init event makes its view
 * extension. Null, with a test failure, when any step fails. Game thread.
 */
FSubdivRuntimeModule* StartSubdivRuntimeModule();

/** Empties the buffer pool on the render thread, then unloads "Corvane". Game thread. */
void StopSubdivRuntimeModule();

/** A buffer of a test with the views the kernels bind. Inputs start in SRVCompute, writable buffers in UAVCompute. */
struct FSubdivGpuBuffer
{
	FBufferRHIRef Buffer;
	FShaderResourceViewRHIRef SRV;
	/** Null for read-only buffers. */
	FUnorderedAccessViewRHIRef UAV;
};

/**
 * A buffer of NumBytes holding Data, seen through typed views of Format (a "Buffer<T>" or
 * "RWBuffer<T>"). Writable buffers get a UAV too and can be copied out.
 */
FSubdivGpuBuffer MakeTypedGpuBuffer(const void* Data, uint32 NumBytes, EPixelFormat Format, bool bWritable, const TCHAR* Name);

/** A structured buffer of Stride-byte elements ("StructuredBuffer<T>" or "RWStructuredBuffer<T>"). */
FSubdivGpuBuffer MakeStructuredGpuBuffer(const void* Data, uint32 NumBytes, uint32 Stride, bool bWritable, const TCHAR* Name);

template <typename T>
FSubdivGpuBuffer MakeTypedGpuBuffer(const TArray<T>& Values, EPixelFormat Format, bool bWritable, const TCHAR* Name)
{
	return MakeTypedGpuBuffer(Values.GetData(), uint32(Values.Num() * sizeof(T)), Format, bWritable, Name);
}

template <typename T>
FSubdivGpuBuffer MakeStructuredGpuBuffer(const TArray<T>& Values, uint32 Stride, bool bWritable, const TCHAR* Name)
{
	return MakeStructuredGpuBuffer(Values.GetData(), uint32(Values.Num() * sizeof(T)), Stride, bWritable, Name);
}

/** Moves Buffer from CurrentAccess to NextAccess (the tracker refuses a wrong CurrentAccess). */
void TransitionGpuBuffer(FRHIBuffer* Buffer, ERHIAccess CurrentAccess, ERHIAccess NextAccess);

/**
 * The whole of Buffer, which rests in RestingState and is left there, as elements of T after the GPU
 * finished; empty, with a test failure, when the copy failed.
 */
template <typename T>
TArray<T> ReadBackGpuBufferAs(FRHIBuffer* Buffer, ERHIAccess RestingState)
{
	TArray<T> Values;
	if (Buffer == nullptr || Buffer->GetSize() % sizeof(T) != 0
		|| !SubdivGpuReadback::ReadElements(FRHICommandListImmediate::Get(), Buffer, RestingState, int32(Buffer->GetSize() / sizeof(T)), Values,
			TEXT("SubdivGpuTestReadback")))
	{
		ADD_FAILURE() << "read-back of " << (Buffer ? TCHAR_TO_UTF8(*Buffer->GetName()) : "a buffer that does not exist") << " failed";
		Values.Empty();
	}
	return Values;
}

/**
 * Dispatches ShaderType over ElementCount elements as the plug-in's callers do: the shader of the
 * current feature level's global map as pipeline state, Parameters bound by name, (N + 63) / 64
 * groups wrapped into Y. Fails when the map lacks the shader.
 */
template <typename ShaderType>
::testing::AssertionResult DispatchSubdivKernel(const typename ShaderType::FParameters& Parameters, int32 ElementCount)
{
	TShaderMapRef<ShaderType> Shader(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	if (!Shader.IsValid())
	{
		return ::testing::AssertionFailure() << "the global shader map has no " << TCHAR_TO_UTF8(ShaderType::GetStaticType().GetName());
	}
	FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
	FRHIComputeShader* ShaderRHI = Shader.GetComputeShader();
	SetComputePipelineState(RHICmdList, ShaderRHI);
	SetShaderParameters(RHICmdList, Shader, ShaderRHI, Parameters);
	const int32 NumGroups = FMath::DivideAndRoundUp(ElementCount, int32(FSubdivComputeShader::ThreadGroupSize));
	const FIntVector GroupCount = FComputeShaderUtils::GetGroupCountWrapped(NumGroups);
	RHICmdList.DispatchComputeShader(uint32(GroupCount.X), uint32(GroupCount.Y), uint32(GroupCount.Z));
	return ::testing::AssertionSuccess();
}

// Running the kernels the way the plug-in's passes chain them, over arrays, with the results read back.

/** One level's stencil tables on the GPU, typed views of 32-bit ints and floats. */
struct FStencilGpuBuffers
{
	FSubdivGpuBuffer Counts;
	FSubdivGpuBuffer Offsets;
	FSubdivGpuBuffer Indices;
	FSubdivGpuBuffer Weights;
};

FStencilGpuBuffers MakeStencilBuffers(const TArray<int32>& Counts, const TArray<int32>& Offsets, const TArray<int32>& Indices, const TArray<float>& Weights);

/** Dispatches EvalStencilCS: Stencils over the points of Source into Out (in UAVCompute). */
::testing::AssertionResult EvalStencil(FRHIShaderResourceView* Source, const FStencilGpuBuffers& Stencils, FRHIUnorderedAccessView* Out, int32 NumOutVerts);

/** A writable float buffer of NumPoints positions, contents undefined. */
FSubdivGpuBuffer MakePositionOutput(int32 NumPoints, const TCHAR* Name);

/** An accumulator as callers allocate it: 12 bytes per vertex, contents undefined. */
FSubdivGpuBuffer MakeAccumulator(int32 NumVerts, const TCHAR* Name);

/** Orders the next dispatch's use of Buffer after the previous dispatch's writes. */
void UavBarrier(const FSubdivGpuBuffer& Buffer);

/** Zeroes NumVerts vertices of a normal accumulator, then a UAV barrier. */
::testing::AssertionResult ClearNormalAccumulator(const FSubdivGpuBuffer& Accumulator, int32 NumVerts);

/** Adds the face vectors of Triangles (NumTriangles) into Accumulator, then a UAV barrier. */
::testing::AssertionResult AccumulateFaceNormals(const FSubdivGpuBuffer& Positions, const FSubdivGpuBuffer& Triangles,
	const FSubdivGpuBuffer& Accumulator, int32 NumVerts, int32 NumTriangles);

/** Zeroes NumRenderVerts vertices of both UV tangent accumulators, then a UAV barrier on each. */
::testing::AssertionResult ClearUvTangentAccumulators(const FSubdivGpuBuffer& AccumU, const FSubdivGpuBuffer& AccumV, int32 NumRenderVerts);

/** Welded normals of Positions over Triangles from the clear, accumulate and finalise kernels. */
TArray<FVector3f> RunNormalKernels(const TArray<FVector3f>& Positions, const TArray<int32>& Triangles, uint32 FlipNormals);

/** Positions and normals of the unwelded render vertices. */
struct FUnweldedVertices
{
	TArray<FVector3f> Positions;
	TArray<FVector3f> Normals;
};

/** CS_GatherUnwelded over every entry of RenderVertToPoint. */
FUnweldedVertices RunGatherUnwelded(const TArray<FVector3f>& WeldedPositions, const TArray<FVector3f>& WeldedNormals, const TArray<int32>& RenderVertToPoint);

/** The packed tangent words of every render vertex. */
struct FPackedTangents
{
	TArray<uint32> TangentX;
	TArray<uint32> TangentZ;
};

/** The clear, accumulate and finalise UV-tangent kernels over render vertices and their triangles. */
FPackedTangents RunUvTangentKernels(const TArray<FVector3f>& RenderPositions, const TArray<FVector2f>& RenderUVs, const TArray<int32>& Triangles,
	const TArray<FVector3f>& RenderNormals);

/** One packed tangent word decoded: each signed byte divided by 127, x from bits 0-7 to w from bits 24-31. */
FVector4f DecodePackedTangent(uint32 Word);

/** The signed byte of component Component (0 = x ... 3 = w) of a packed tangent word. */
int32 GetPackedTangentByte(uint32 Word, int32 Component);

/** The errors of FRHITestControl, one per line, for failure messages. */
std::string JoinRHIErrors(const TArray<FString>& Errors);
