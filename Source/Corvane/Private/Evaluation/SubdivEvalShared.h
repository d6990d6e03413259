#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "RenderGraphUtils.h"

struct FSubdivLevel;

// What the evaluation passes and the synchronous inspection paths share: the dispatch shape of every
// kernel, the normal-flip rule, the stencil checks and the table upload.
namespace SubdivEval
{
	/** THREADGROUP_SIZEX of every kernel. */
	constexpr int64 ThreadGroupSize = 64;

	/**
	 * One thread per element in groups of 64. The groups are wrapped into Y so that no dimension
	 * passes the dispatch limit; the kernels unwrap the element index and skip those past Count.
	 */
	template <typename ShaderType>
	void DispatchPerElement(FRHICommandListImmediate& RHICmdList, const TShaderMapRef<ShaderType>& Shader,
		const typename ShaderType::FParameters& Parameters, int32 ElementCount)
	{
		if (ElementCount <= 0)
		{
			return;
		}
		const int32 GroupCount = int32((int64(ElementCount) + ThreadGroupSize - 1) / ThreadGroupSize);
		FComputeShaderUtils::Dispatch(RHICmdList, Shader, Parameters, FComputeShaderUtils::GetGroupCountWrapped(GroupCount));
	}

	/**
	 * The FlipNormals value of the finalise kernel: r.Corvane.FlipNormals below 0 (or not registered)
	 * defers to the asset's flag, 0 never flips, anything above always does. Render thread.
	 */
	uint32 ResolveFlipNormals(bool bAssetFlipNormals);

	/** What the welded-normal kernels read and write; both views of the outputs rest in UAVCompute. */
	struct FWeldedNormalViews
	{
		/** Three floats per vertex. */
		FRHIShaderResourceView* Positions = nullptr;
		/** Three unsigned vertex indices per triangle. */
		FRHIShaderResourceView* Triangles = nullptr;
		/** Three 32-bit words per vertex. */
		FRHIUnorderedAccessView* Accumulator = nullptr;
		/** One FVector3f per vertex. */
		FRHIUnorderedAccessView* Normals = nullptr;
		int32 NumVerts = 0;
		int32 NumTriangles = 0;
		uint32 FlipNormals = 0;
	};

	/**
	 * Area-weighted unit normals of the positions over the triangles: clear, accumulate, finalise, with
	 * a barrier on the accumulator before each step. Render thread.
	 */
	void DispatchWeldedNormals(FRHICommandListImmediate& RHICmdList, const FWeldedNormalViews& Views);

	/** Whether a level's four stencil arrays cover its points and every weight they address. */
	bool HasUsableStencils(const FSubdivLevel& Level);

	/** Copies Source whole into a resource array of the same elements: one copy of the bytes. */
	template <typename ElementType>
	void CopyToResourceArray(const TArray<ElementType>& Source, TResourceArray<ElementType>& OutContents)
	{
		OutContents.SetNumUninitialized(Source.Num());
		if (Source.Num() > 0)
		{
			FMemory::Memcpy(OutContents.GetData(), Source.GetData(), sizeof(ElementType) * static_cast<SIZE_T>(Source.Num()));
		}
	}

	/**
	 * A static table of 32-bit elements holding Source: stride 0, vertex buffer and shader resource, resting
	 * in SRVMask, with one typed SRV of Format. Render thread.
	 */
	template <typename ElementType>
	void UploadTable(FRHICommandListImmediate& RHICmdList, const TArray<ElementType>& Source, EPixelFormat Format, const TCHAR* DebugName,
		FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV)
	{
		static_assert(sizeof(ElementType) == 4, "tables are uploaded as 32-bit elements");
		TResourceArray<ElementType> Contents;
		CopyToResourceArray(Source, Contents);
		FRHIResourceCreateInfo CreateInfo(DebugName, &Contents);
		OutBuffer = RHICmdList.CreateBuffer(sizeof(ElementType) * uint32(Source.Num()), BUF_VertexBuffer | BUF_ShaderResource, 0,
			ERHIAccess::SRVMask, CreateInfo);
		OutSRV = RHICreateShaderResourceView(OutBuffer, sizeof(ElementType), Format);
	}
}
