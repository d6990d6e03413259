#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "ShaderParameterMacros.h"
#include "ShaderParameterStruct.h"

/**
 * What every subdivision kernel shares: compiled only for SM5 and higher, one element per thread in
 * groups of ThreadGroupSize threads along x. Callers dispatch (N + ThreadGroupSize - 1) /
 * ThreadGroupSize groups, wrapped into Y by FComputeShaderUtils::GetGroupCountWrapped.
 */
class CORVANE_API FSubdivComputeShader : public FGlobalShader
{
public:
	/** THREADGROUP_SIZEX of every kernel. */
	static constexpr int32 ThreadGroupSize = 64;

	FSubdivComputeShader() = default;
	explicit FSubdivComputeShader(const ShaderMetaType::CompiledShaderInitializerType& Initializer)
		: FGlobalShader(Initializer)
	{
	}

	static bool ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters);
	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& OutEnvironment);
};

/** The kernels of the normal, unwelded-gather and UV-tangent families: also compiled with typed UAV loads. */
class CORVANE_API FSubdivTypedUAVComputeShader : public FSubdivComputeShader
{
public:
	FSubdivTypedUAVComputeShader() = default;
	explicit FSubdivTypedUAVComputeShader(const ShaderMetaType::CompiledShaderInitializerType& Initializer)
		: FSubdivComputeShader(Initializer)
	{
	}

	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& OutEnvironment);
};

/**
 * One subdivision level: OutPos[3i + c] = sum over the stencil of point i of Weights[k] x
 * CagePos[3 Indices[k] + c]. CagePos is the level below (the cage for the first level evaluated).
 * One thread per output point; NumOutVerts points.
 */
class CORVANE_API FEvalStencilCS : public FSubdivComputeShader
{
	DECLARE_GLOBAL_SHADER(FEvalStencilCS);
	SHADER_USE_PARAMETER_STRUCT(FEvalStencilCS, FSubdivComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(Buffer<float>, CagePos)
		SHADER_PARAMETER_SRV(Buffer<int>, Counts)
		SHADER_PARAMETER_SRV(Buffer<int>, Offsets)
		SHADER_PARAMETER_SRV(Buffer<int>, Indices)
		SHADER_PARAMETER_SRV(Buffer<float>, Weights)
		SHADER_PARAMETER_UAV(RWBuffer<float>, OutPos)
		SHADER_PARAMETER(int32, NumOutVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/** Cage positions copied from positions cached per render vertex: CagePos[i] = CachedPositions[CtrlToRender[i]]. */
class CORVANE_API FSubdivGatherCageCS : public FSubdivComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivGatherCageCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivGatherCageCS, FSubdivComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(Buffer<float>, CachedPositions)
		SHADER_PARAMETER_SRV(Buffer<int>, CtrlToRender)
		SHADER_PARAMETER_UAV(RWBuffer<float>, CagePos)
		SHADER_PARAMETER(int32, NumCageVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/** Zeroes the normal accumulator (12 bytes per vertex) of NumVerts welded vertices. */
class CORVANE_API FSubdivClearNormalsCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivClearNormalsCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivClearNormalsCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, NormalAccumU)
		SHADER_PARAMETER(uint32, NumVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/** Adds each welded triangle's face vector, along (P1 - P0) x (P2 - P0), to its three corners' accumulators. */
class CORVANE_API FSubdivAccumFaceCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivAccumFaceCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivAccumFaceCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(Buffer<float>, Positions)
		SHADER_PARAMETER_SRV(Buffer<uint>, Index32)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, NormalAccumU)
		SHADER_PARAMETER(uint32, NumVerts)
		SHADER_PARAMETER(uint32, NumTriangles)
	END_SHADER_PARAMETER_STRUCT()
};

/** Writes each welded vertex's accumulated normal, normalised and negated when FlipNormals is not 0. */
class CORVANE_API FSubdivFinalizeNormalsCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivFinalizeNormalsCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivFinalizeNormalsCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, NormalAccumU)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<FVector3f>, OutNormals)
		SHADER_PARAMETER(uint32, NumVerts)
		SHADER_PARAMETER(uint32, FlipNormals)
	END_SHADER_PARAMETER_STRUCT()
};

/** A packed tangent perpendicular to each welded vertex's accumulated normal. Registered, never dispatched. */
class CORVANE_API FSubdivFinalizeTangentsCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivFinalizeTangentsCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivFinalizeTangentsCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, NormalAccumU)
		SHADER_PARAMETER_UAV(RWBuffer<uint>, OutTangents)
		SHADER_PARAMETER(uint32, NumVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/** Copies welded positions and normals onto the unwelded render vertices through RenderVertToPoint. */
class CORVANE_API FSubdivGatherUnweldedCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivGatherUnweldedCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivGatherUnweldedCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(Buffer<float>, WeldedPos)
		SHADER_PARAMETER_SRV(StructuredBuffer<FVector3f>, WeldedNormal)
		SHADER_PARAMETER_SRV(Buffer<int>, RenderVertToPoint)
		SHADER_PARAMETER_UAV(RWBuffer<float>, RenderPos)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<FVector3f>, RenderNormal)
		SHADER_PARAMETER(uint32, NumRenderVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/** Zeroes both UV-tangent accumulators (12 bytes per vertex each) of NumRenderVerts render vertices. */
class CORVANE_API FSubdivClearUvTangentCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivClearUvTangentCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivClearUvTangentCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumU)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumV)
		SHADER_PARAMETER(uint32, NumRenderVerts)
	END_SHADER_PARAMETER_STRUCT()
};

/**
 * Adds each unwelded triangle's UV tangent and bitangent directions to its three corners; a
 * triangle whose UV mapping is degenerate adds nothing.
 */
class CORVANE_API FSubdivAccumUvTangentCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivAccumUvTangentCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivAccumUvTangentCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(Buffer<float>, RenderPos)
		SHADER_PARAMETER_SRV(Buffer<float2>, RenderUV)
		SHADER_PARAMETER_SRV(Buffer<uint>, RenderIndex32)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumU)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumV)
		SHADER_PARAMETER(uint32, NumRenderVerts)
		SHADER_PARAMETER(uint32, NumRenderTriangles)
	END_SHADER_PARAMETER_STRUCT()
};

/**
 * Packs each render vertex's tangent basis: OutTangentX = (tangent made perpendicular to the
 * normal, handedness), OutTangentZ = (normal, handedness); four signed bytes of value / 127 each.
 */
class CORVANE_API FSubdivFinalizeUvTangentCS : public FSubdivTypedUAVComputeShader
{
	DECLARE_GLOBAL_SHADER(FSubdivFinalizeUvTangentCS);
	SHADER_USE_PARAMETER_STRUCT(FSubdivFinalizeUvTangentCS, FSubdivTypedUAVComputeShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER_SRV(StructuredBuffer<FVector3f>, RenderNormal)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumU)
		SHADER_PARAMETER_UAV(RWStructuredBuffer<uint>, TangentAccumV)
		SHADER_PARAMETER_UAV(RWBuffer<uint>, OutTangentX)
		SHADER_PARAMETER_UAV(RWBuffer<uint>, OutTangentZ)
		SHADER_PARAMETER(uint32, NumRenderVerts)
	END_SHADER_PARAMETER_STRUCT()
};
