/*
 * Picks one cached render-vertex position for each control point on the GPU and returns the picked
 * points to the game thread as a flat float array. DebugGather checks the inputs, hands copies of
 * both arrays to a render command, blocks on a flush, then moves the read-back floats out.
 * GatherOnGpu uploads both tables, dispatches one thread per cage vertex and reads the result
 * back.
 */
#include "SubdivGatherCage.h"

#include "Evaluation/SubdivEvalShared.h"
#include "RenderingThread.h"
#include "SubdivComputeShaders.h"
#include "SubdivGpuReadback.h"

namespace
{
	/** Gathers NumCageVerts points through the map and reads them back into OutCage. Render thread. */
	bool GatherOnGpu(FRHICommandListImmediate& RHICmdList, const TArray<float>& CachedPositions, const TArray<int32>& CtrlToRender,
		TArray<float>& OutCage)
	{
		const TShaderMapRef<FSubdivGatherCageCS> GatherCage(GetGlobalShaderMap(GMaxRHIFeatureLevel));
		if (GatherCage.IsNull())
		{
			return false;
		}
		const int32 NumCageVerts = CtrlToRender.Num();
		FBufferRHIRef Cached, Map;
		FShaderResourceViewRHIRef CachedSRV, MapSRV;
		SubdivEval::UploadTable(RHICmdList, CachedPositions, PF_R32_FLOAT, TEXT("SubdivGatherCached"), Cached, CachedSRV);
		SubdivEval::UploadTable(RHICmdList, CtrlToRender, PF_R32_SINT, TEXT("SubdivGatherMap"), Map, MapSRV);
		FRHIResourceCreateInfo CreateInfo(TEXT("SubdivGatherCagePos"));
		const FBufferRHIRef CagePos = RHICmdList.CreateBuffer(12u * uint32(NumCageVerts),
			BUF_VertexBuffer | BUF_SourceCopy | BUF_ShaderResource | BUF_UnorderedAccess, 0, ERHIAccess::UAVCompute, CreateInfo);
		// A null buffer gets no view, so the single check below also covers a failed buffer
		// creation.
		const FUnorderedAccessViewRHIRef CagePosUAV = CagePos ? RHICreateUnorderedAccessView(CagePos, PF_R32_FLOAT) : nullptr;
		if (!CachedSRV || !MapSRV || !CagePosUAV)
		{
			return false;
		}
		FSubdivGatherCageCS::FParameters Parameters;
		Parameters.CachedPositions = CachedSRV;
		Parameters.CtrlToRender = MapSRV;
		Parameters.CagePos = CagePosUAV;
		Parameters.NumCageVerts = NumCageVerts;
		SubdivEval::DispatchPerElement(RHICmdList, GatherCage, Parameters, NumCageVerts);
		// The output still rests in UAVCompute after the dispatch, so the readback is told to
		// return it there; 3 * NumCageVerts floats come back.
		return SubdivGpuReadback::ReadElements(RHICmdList, CagePos, ERHIAccess::UAVCompute, 3 * NumCageVerts, OutCage, TEXT("SubdivGatherReadback"));
	}
}

bool FSubdivGatherCage::DebugGather(const TArray<float>& CachedPositions, const TArray<int32>& CtrlToRender, TArray<float>& OutCage)
{
	check(IsInGameThread());
	// Positions come as three floats per render vertex, so a count that is not a multiple of three
	// cannot be split into points.
	if (CtrlToRender.IsEmpty() || CachedPositions.IsEmpty() || CachedPositions.Num() % 3 != 0)
	{
		return false;
	}
	// The kernel trusts the map: an entry past the cached positions would read memory it does not own.
	const int32 NumRenderVerts = CachedPositions.Num() / 3;
	for (const int32 RenderVertex : CtrlToRender)
	{
		if (RenderVertex < 0 || RenderVertex >= NumRenderVerts)
		{
			return false;
		}
	}
	TArray<float> Result;
	bool bSucceeded = false;
	// The command gets its own copies of both arrays; Result and bSucceeded stay on this stack,
	// and the flush below waits for the command to finish before either is read.
	ENQUEUE_RENDER_COMMAND(SubdivGatherCage)
	([Cached = CachedPositions, Map = CtrlToRender, ResultPtr = &Result, SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = GatherOnGpu(RHICmdList, Cached, Map, *ResultPtr);
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		UE_LOG(LogTemp, Error, TEXT("FSubdivGatherCage::DebugGather: GPU readback failed"));
		return false;
	}
	// OutCage is left untouched on every failure path above.
	OutCage = MoveTemp(Result);
	return true;
}
