/*
 * Records the GPU work that turns a cage into drawable subdivided vertices. Dispatch gathers cage
 * positions from a cached GPU positions buffer, DispatchFromCage uploads a cage computed on the
 * CPU; both finish in EvalFromCagePos, which runs the stencil levels into welded positions,
 * computes welded normals, gathers them into the unwelded render vertices at position slot
 * CurrentIndex, and builds UV tangents. The work runs in render graph passes that capture this and
 * recheck bInitialised when they execute. Between stages every output is returned to a readable
 * state before the next stage reads it.
 */
#include "SubdivRenderBuffers.h"

#include "Evaluation/SubdivEvalShared.h"
#include "GlobalShader.h"
#include "HAL/IConsoleManager.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "RenderGraphBuilder.h"
#include "RenderGraphUtils.h"
#include "ShaderParameterMacros.h"
#include "SubdivComputeShaders.h"

namespace
{
	using SubdivEval::DispatchPerElement;

	/** Every kernel of one evaluation, from the global shader map of the current feature level. */
	struct FEvaluationShaders
	{
		explicit FEvaluationShaders(FGlobalShaderMap* ShaderMap)
			: EvalStencil(ShaderMap)
			, ClearNormals(ShaderMap)
			, AccumFace(ShaderMap)
			, FinalizeNormals(ShaderMap)
			, GatherUnwelded(ShaderMap)
			, ClearUvTangent(ShaderMap)
			, AccumUvTangent(ShaderMap)
			, FinalizeUvTangent(ShaderMap)
		{
		}

		// A single kernel that did not resolve makes the whole evaluation unavailable; all eight
		// are tested.
		bool IsComplete() const
		{
			return !EvalStencil.IsNull() && !ClearNormals.IsNull() && !AccumFace.IsNull() && !FinalizeNormals.IsNull()
				&& !GatherUnwelded.IsNull() && !ClearUvTangent.IsNull() && !AccumUvTangent.IsNull() && !FinalizeUvTangent.IsNull();
		}

		TShaderMapRef<FEvalStencilCS> EvalStencil;
		TShaderMapRef<FSubdivClearNormalsCS> ClearNormals;
		TShaderMapRef<FSubdivAccumFaceCS> AccumFace;
		TShaderMapRef<FSubdivFinalizeNormalsCS> FinalizeNormals;
		TShaderMapRef<FSubdivGatherUnweldedCS> GatherUnwelded;
		TShaderMapRef<FSubdivClearUvTangentCS> ClearUvTangent;
		TShaderMapRef<FSubdivAccumUvTangentCS> AccumUvTangent;
		TShaderMapRef<FSubdivFinalizeUvTangentCS> FinalizeUvTangent;
	};

	void TransitionUAV(FRHICommandListImmediate& RHICmdList, FRHIUnorderedAccessView* UAV, ERHIAccess Before, ERHIAccess After)
	{
		RHICmdList.Transition(FRHITransitionInfo(UAV, Before, After));
	}

	void TransitionBuffer(FRHICommandListImmediate& RHICmdList, FRHIBuffer* Buffer, ERHIAccess Before, ERHIAccess After)
	{
		RHICmdList.Transition(FRHITransitionInfo(Buffer, Before, After));
	}

	// Render positions live in two buffers addressed by 0 or 1; Dispatch, DispatchFromCage and
	// CopyPosition assert their indices with this.
	bool IsPositionIndex(int32 Index)
	{
		return Index == 0 || Index == 1;
	}
}

// Tests the eight evaluation kernels plus the cage gather kernel that only Dispatch uses; false
// also when the feature level has no global shader map.
bool FSubdivRenderBuffers::AreEvaluationShadersAvailable()
{
	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	return ShaderMap && FEvaluationShaders(ShaderMap).IsComplete() && !TShaderMapRef<FSubdivGatherCageCS>(ShaderMap).IsNull();
}

// Evaluation for a cage whose positions already live on the GPU: a gather kernel picks the cage
// vertices out of CachedPositions through CtrlToRenderSRV into CagePos, then the chain runs as
// EvalFromCagePos.
void FSubdivRenderBuffers::Dispatch(FRDGBuilder& GraphBuilder, FRHIShaderResourceView* CachedPositionsSRV, int32 CurrentIndex)
{
	check(IsInRenderingThread());
	checkf(IsPositionIndex(CurrentIndex), TEXT("Render position index %d is neither 0 nor 1"), CurrentIndex);
	// Without initialisation or either view, no pass is recorded at all.
	if (!bInitialised || !CachedPositionsSRV || !CtrlToRenderSRV)
	{
		return;
	}
	// Held by reference so the cached positions outlive recording until the graph executes.
	FShaderResourceViewRHIRef CachedPositions(CachedPositionsSRV);
	const FEmptyShaderParameters* PassParameters = GraphBuilder.AllocParameters<FEmptyShaderParameters>();
	// RDG tracks no resources for this pass, so NeverCull keeps it from being dropped as having no
	// outputs, and NeverParallel runs it on the immediate command list the raw RHI calls need.
	GraphBuilder.AddPass(RDG_EVENT_NAME("Corvane_GatherEval"), PassParameters, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel,
		[this, CachedPositions, CurrentIndex](FRHICommandListImmediate& RHICmdList) {
			// The owner may have released the object between recording and execution.
			if (!bInitialised)
			{
				return;
			}
			// CagePos rests in SRVCompute between evaluations; the render position slot and both
			// tangent buffers rest in SRVMask for drawing and are made writable up front for the
			// whole chain.
			TransitionUAV(RHICmdList, CagePosUAV, ERHIAccess::SRVCompute, ERHIAccess::UAVCompute);
			TransitionUAV(RHICmdList, RenderPosUAVs[CurrentIndex], ERHIAccess::SRVMask, ERHIAccess::UAVCompute);
			TransitionUAV(RHICmdList, TangentXUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute);
			TransitionUAV(RHICmdList, TangentZUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute);

			TShaderMapRef<FSubdivGatherCageCS> GatherCage(GetGlobalShaderMap(GMaxRHIFeatureLevel));
			FSubdivGatherCageCS::FParameters Parameters;
			Parameters.CachedPositions = CachedPositions;
			Parameters.CtrlToRender = CtrlToRenderSRV;
			Parameters.CagePos = CagePosUAV;
			Parameters.NumCageVerts = NumCageVerts;
			DispatchPerElement(RHICmdList, GatherCage, Parameters, NumCageVerts);

			// CagePos must be readable before the first stencil level reads it as input.
			TransitionUAV(RHICmdList, CagePosUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
			EvalFromCagePos(RHICmdList, CurrentIndex);
		});
}

// Evaluation for a cage computed on the CPU: positions reach CagePosBuffer through a buffer write,
// so no gather kernel runs. Returns false, recording nothing, when uninitialised or when the cage
// size differs from the cooked count.
bool FSubdivRenderBuffers::DispatchFromCage(FRDGBuilder& GraphBuilder, const TArray<FVector3f>& Cage, int32 CurrentIndex)
{
	check(IsInRenderingThread());
	checkf(IsPositionIndex(CurrentIndex), TEXT("Render position index %d is neither 0 nor 1"), CurrentIndex);
	if (!bInitialised)
	{
		return false;
	}
	if (Cage.Num() != NumCageVerts)
	{
		// Logged once per object so a lasting mismatch does not flood the log; every call still
		// refuses.
		if (!bWarnedCageMismatch)
		{
			bWarnedCageMismatch = true;
			UE_LOG(LogTemp, Error, TEXT("Corvane: streamed cage has %d points but the cook expects %d; not drawing"), Cage.Num(), NumCageVerts);
		}
		return false;
	}

	// Packed as three floats per vertex, the layout written byte for byte below: 8 cage vertices
	// give 24 floats, 96 bytes.
	TArray<float> CageFloats;
	CageFloats.SetNumUninitialized(3 * NumCageVerts);
	for (int32 Vertex = 0; Vertex < NumCageVerts; ++Vertex)
	{
		CageFloats[3 * Vertex + 0] = Cage[Vertex].X;
		CageFloats[3 * Vertex + 1] = Cage[Vertex].Y;
		CageFloats[3 * Vertex + 2] = Cage[Vertex].Z;
	}
	const FEmptyShaderParameters* PassParameters = GraphBuilder.AllocParameters<FEmptyShaderParameters>();
	// The floats are moved into the lambda, so the data read at execution time outlives this call.
	GraphBuilder.AddPass(RDG_EVENT_NAME("Corvane_UploadCageEval"), PassParameters, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel,
		[this, CageFloats = MoveTemp(CageFloats), CurrentIndex](FRHICommandListImmediate& RHICmdList) {
			if (!bInitialised)
			{
				return;
			}
			// The cage buffer is written through a CPU lock, so it leaves its shader-read state
			// for CopyDest and returns to SRVCompute before the stencils read it.
			TransitionBuffer(RHICmdList, CagePosBuffer, ERHIAccess::SRVCompute, ERHIAccess::CopyDest);
			const uint32 NumBytes = uint32(CageFloats.Num()) * sizeof(float);
			if (void* Destination = RHICmdList.LockBuffer(CagePosBuffer, 0, NumBytes, RLM_WriteOnly))
			{
				FMemory::Memcpy(Destination, CageFloats.GetData(), NumBytes);
				RHICmdList.UnlockBuffer(CagePosBuffer);
			}
			TransitionBuffer(RHICmdList, CagePosBuffer, ERHIAccess::CopyDest, ERHIAccess::SRVCompute);

			// CagePos is never written as a UAV on this path, so only the outputs are made
			// writable.
			TransitionUAV(RHICmdList, RenderPosUAVs[CurrentIndex], ERHIAccess::SRVMask, ERHIAccess::UAVCompute);
			TransitionUAV(RHICmdList, TangentXUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute);
			TransitionUAV(RHICmdList, TangentZUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute);
			EvalFromCagePos(RHICmdList, CurrentIndex);
		});
	return true;
}

// Runs every stage once CagePos holds the cage; callers must already have moved render position
// slot CurrentIndex, TangentX and TangentZ to UAVCompute. The order is fixed: normals read welded
// positions, the gather reads welded normals, and tangents read the gathered render positions and
// normals.
void FSubdivRenderBuffers::EvalFromCagePos(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex)
{
	check(IsInRenderingThread());
	EvalStencilLevels(RHICmdList);
	EvalWeldedNormals(RHICmdList);
	GatherRenderVertices(RHICmdList, CurrentIndex);
	EvalUvTangents(RHICmdList, CurrentIndex);
	// The vertex factory reads the new positions and tangents from here on.
	TransitionUAV(RHICmdList, RenderPosUAVs[CurrentIndex], ERHIAccess::SRVCompute, ERHIAccess::SRVMask);
	TransitionUAV(RHICmdList, TangentXUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVMask);
	TransitionUAV(RHICmdList, TangentZUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVMask);
}

void FSubdivRenderBuffers::EvalStencilLevels(FRHICommandListImmediate& RHICmdList)
{
	check(IsInRenderingThread());
	// Each stage looks up only its own kernels, so a frame finds each of them once.
	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	const TShaderMapRef<FEvalStencilCS> EvalStencil(ShaderMap);

	// Each level reads exactly the level below it: the cage first, then the scratch buffers in turn;
	// the last level always lands in the welded positions.
	FRHIShaderResourceView* Input = CagePosSRV;
	int32 Ping = 0;
	// For Level 3: level 1 goes from the cage into scratch 0, level 2 from scratch 0 into scratch
	// 1, level 3 from scratch 1 into the welded buffer. Alternating means no level reads the
	// buffer it writes; Level 0 alone writes the welded buffer straight from the cage.
	for (int32 StencilLevel = Level > 0 ? 1 : 0; StencilLevel <= Level; ++StencilLevel)
	{
		const bool bLastLevel = StencilLevel == Level;
		FRHIUnorderedAccessView* Output = bLastLevel ? WeldedPosUAV.GetReference() : ScratchPosUAVs[Ping].GetReference();
		const FSubdivLevelStencilBuffers& Stencils = LevelStencils[StencilLevel];

		// Scratch and welded buffers rest in SRVCompute; each output is writable only for its own
		// dispatch.
		TransitionUAV(RHICmdList, Output, ERHIAccess::SRVCompute, ERHIAccess::UAVCompute);
		FEvalStencilCS::FParameters Parameters;
		Parameters.CagePos = Input;
		Parameters.Counts = Stencils.CountsSRV;
		Parameters.Offsets = Stencils.OffsetsSRV;
		Parameters.Indices = Stencils.IndicesSRV;
		Parameters.Weights = Stencils.WeightsSRV;
		Parameters.OutPos = Output;
		Parameters.NumOutVerts = Stencils.NumOutVerts;
		DispatchPerElement(RHICmdList, EvalStencil, Parameters, Stencils.NumOutVerts);
		TransitionUAV(RHICmdList, Output, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);

		// Only a non-final output becomes the next input, and Ping flips so the next level writes
		// the other scratch buffer.
		if (!bLastLevel)
		{
			Input = ScratchPosSRVs[Ping];
			Ping ^= 1;
		}
	}
}

// Computes per-vertex normals of the welded mesh from the welded positions and TriIdx triangles,
// with the flip chosen by ResolveFlipNormals.
void FSubdivRenderBuffers::EvalWeldedNormals(FRHICommandListImmediate& RHICmdList)
{
	TransitionUAV(RHICmdList, WeldedNormalUAV, ERHIAccess::SRVCompute, ERHIAccess::UAVCompute);
	SubdivEval::FWeldedNormalViews Views;
	Views.Positions = WeldedPosSRV;
	Views.Triangles = TriIdxSRV;
	Views.Accumulator = WeldedNormAccumUAV;
	Views.Normals = WeldedNormalUAV;
	Views.NumVerts = NumOutVerts;
	Views.NumTriangles = NumRenderTriangles;
	Views.FlipNormals = SubdivEval::ResolveFlipNormals(bFlipNormals);
	SubdivEval::DispatchWeldedNormals(RHICmdList, Views);
	TransitionUAV(RHICmdList, WeldedNormalUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
	// RenderNormal is made writable here, ahead of the gather that fills it.
	TransitionUAV(RHICmdList, RenderNormalUAV, ERHIAccess::SRVCompute, ERHIAccess::UAVCompute);
}

// The gather kernel runs once per render vertex over the welded positions, welded normals and
// RenderVertToPoint table, writing position slot CurrentIndex and RenderNormal.
void FSubdivRenderBuffers::GatherRenderVertices(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex)
{
	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	const TShaderMapRef<FSubdivGatherUnweldedCS> GatherUnwelded(ShaderMap);
	{
		FSubdivGatherUnweldedCS::FParameters Parameters;
		Parameters.WeldedPos = WeldedPosSRV;
		Parameters.WeldedNormal = WeldedNormalSRV;
		Parameters.RenderVertToPoint = RenderVertToPointSRV;
		Parameters.RenderPos = RenderPosUAVs[CurrentIndex];
		Parameters.RenderNormal = RenderNormalUAV;
		Parameters.NumRenderVerts = uint32(NumRenderVerts);
		DispatchPerElement(RHICmdList, GatherUnwelded, Parameters, NumRenderVerts);
		// Both outputs become readable for the tangent stage.
		TransitionUAV(RHICmdList, RenderPosUAVs[CurrentIndex], ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
		TransitionUAV(RHICmdList, RenderNormalUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
		// UAV-to-UAV barriers order any earlier use of the tangent accumulators before
		// EvalUvTangents clears them.
		TransitionUAV(RHICmdList, TangentAccumUUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
		TransitionUAV(RHICmdList, TangentAccumVUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	}
}

// Builds tangents in three dispatches: a per-vertex clear of the U and V accumulators, an
// accumulation over the render triangles, then a per-vertex finalise that reads the sums and
// RenderNormal and writes TangentX and TangentZ.
void FSubdivRenderBuffers::EvalUvTangents(FRHICommandListImmediate& RHICmdList, int32 CurrentIndex)
{
	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	const TShaderMapRef<FSubdivClearUvTangentCS> ClearUvTangent(ShaderMap);
	const TShaderMapRef<FSubdivAccumUvTangentCS> AccumUvTangent(ShaderMap);
	const TShaderMapRef<FSubdivFinalizeUvTangentCS> FinalizeUvTangent(ShaderMap);
	{
		FSubdivClearUvTangentCS::FParameters Parameters;
		Parameters.TangentAccumU = TangentAccumUUAV;
		Parameters.TangentAccumV = TangentAccumVUAV;
		Parameters.NumRenderVerts = uint32(NumRenderVerts);
		DispatchPerElement(RHICmdList, ClearUvTangent, Parameters, NumRenderVerts);
		// The accumulation must not add into values the clear has not yet reset.
		TransitionUAV(RHICmdList, TangentAccumUUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
		TransitionUAV(RHICmdList, TangentAccumVUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	}
	{
		FSubdivAccumUvTangentCS::FParameters Parameters;
		Parameters.RenderPos = RenderPosSRVs[CurrentIndex];
		Parameters.RenderUV = RenderUVSRV;
		Parameters.RenderIndex32 = RenderTriIdxSRV;
		Parameters.TangentAccumU = TangentAccumUUAV;
		Parameters.TangentAccumV = TangentAccumVUAV;
		Parameters.NumRenderVerts = uint32(NumRenderVerts);
		Parameters.NumRenderTriangles = uint32(NumRenderTriangles);
		// Sized by NumRenderTriangles, while the clear and the finalise are sized by
		// NumRenderVerts.
		DispatchPerElement(RHICmdList, AccumUvTangent, Parameters, NumRenderTriangles);
		// The finalise must see every triangle's contribution, hence the barrier before it.
		TransitionUAV(RHICmdList, TangentAccumUUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
		TransitionUAV(RHICmdList, TangentAccumVUAV, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	}
	{
		FSubdivFinalizeUvTangentCS::FParameters Parameters;
		Parameters.RenderNormal = RenderNormalSRV;
		Parameters.TangentAccumU = TangentAccumUUAV;
		Parameters.TangentAccumV = TangentAccumVUAV;
		Parameters.OutTangentX = TangentXUAV;
		Parameters.OutTangentZ = TangentZUAV;
		Parameters.NumRenderVerts = uint32(NumRenderVerts);
		// No barrier follows here; EvalFromCagePos moves TangentX and TangentZ to SRVMask right
		// after.
		DispatchPerElement(RHICmdList, FinalizeUvTangent, Parameters, NumRenderVerts);
	}
}

// Copies one render position slot onto the other, NumRenderVerts times three floats: 1000 vertices
// copy 12000 bytes. Both buffers are expected in SRVMask and are returned there.
void FSubdivRenderBuffers::CopyPosition(FRHICommandListImmediate& RHICmdList, int32 SrcIndex, int32 DstIndex)
{
	check(IsInRenderingThread());
	checkf(IsPositionIndex(SrcIndex) && IsPositionIndex(DstIndex), TEXT("Render position indices %d and %d must be 0 or 1"), SrcIndex, DstIndex);
	FRHIBuffer* Source = RenderPosBuffers[SrcIndex];
	FRHIBuffer* Destination = RenderPosBuffers[DstIndex];
	// A buffer copied onto itself is already what it would become.
	if (!Source || !Destination || SrcIndex == DstIndex)
	{
		return;
	}
	TransitionBuffer(RHICmdList, Source, ERHIAccess::SRVMask, ERHIAccess::CopySrc);
	TransitionBuffer(RHICmdList, Destination, ERHIAccess::SRVMask, ERHIAccess::CopyDest);
	// The byte count is formed in 64 bits, so counts above about 357 million vertices do not wrap
	// a 32-bit product.
	RHICmdList.CopyBufferRegion(Destination, 0, Source, 0, uint64(NumRenderVerts) * 3 * sizeof(float));
	TransitionBuffer(RHICmdList, Source, ERHIAccess::CopySrc, ERHIAccess::SRVMask);
	TransitionBuffer(RHICmdList, Destination, ERHIAccess::CopyDest, ERHIAccess::SRVMask);
}

uint32 SubdivEval::ResolveFlipNormals(bool bAssetFlipNormals)
{
	// Looked up on every evaluation: a pointer kept across frames would dangle once the module
	// that registered the variable unloads.
	const TConsoleVariableData<int32>* FlipNormals = IConsoleManager::Get().FindTConsoleVariableData<int32>(TEXT("r.Corvane.FlipNormals"));
	// -1 stands for an unregistered variable, which then defers to the asset like any other
	// negative setting.
	const int32 Override = FlipNormals ? FlipNormals->GetValueOnRenderThread() : -1;
	if (Override < 0)
	{
		return bAssetFlipNormals ? 1u : 0u;
	}
	// Any positive setting flips, so 2 gives 1 just as 1 does, and 0 forces no flip even on an
	// asset marked to flip.
	return Override > 0 ? 1u : 0u;
}

// Runs a clear, a per-triangle face accumulation and a per-vertex finalise over one accumulator;
// Accumulator and Normals must already be in UAVCompute, and Normals get no barrier here after the
// finalise, leaving that to the caller.
void SubdivEval::DispatchWeldedNormals(FRHICommandListImmediate& RHICmdList, const FWeldedNormalViews& Views)
{
	FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
	const TShaderMapRef<FSubdivClearNormalsCS> ClearNormals(ShaderMap);
	const TShaderMapRef<FSubdivAccumFaceCS> AccumFace(ShaderMap);
	const TShaderMapRef<FSubdivFinalizeNormalsCS> FinalizeNormals(ShaderMap);
	// A previous evaluation's finalise read the accumulator with no barrier after it; the clear must
	// not overwrite the sums before that read has finished.
	TransitionUAV(RHICmdList, Views.Accumulator, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	{
		FSubdivClearNormalsCS::FParameters Parameters;
		Parameters.NormalAccumU = Views.Accumulator;
		Parameters.NumVerts = uint32(Views.NumVerts);
		DispatchPerElement(RHICmdList, ClearNormals, Parameters, Views.NumVerts);
		// Every vertex's sum must be cleared before any triangle adds to it.
		TransitionUAV(RHICmdList, Views.Accumulator, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	}
	{
		FSubdivAccumFaceCS::FParameters Parameters;
		Parameters.Positions = Views.Positions;
		Parameters.Index32 = Views.Triangles;
		Parameters.NormalAccumU = Views.Accumulator;
		Parameters.NumVerts = uint32(Views.NumVerts);
		Parameters.NumTriangles = uint32(Views.NumTriangles);
		DispatchPerElement(RHICmdList, AccumFace, Parameters, Views.NumTriangles);
		// The finalise may read the sums only after every triangle has been added.
		TransitionUAV(RHICmdList, Views.Accumulator, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
	}
	{
		FSubdivFinalizeNormalsCS::FParameters Parameters;
		Parameters.NormalAccumU = Views.Accumulator;
		Parameters.OutNormals = Views.Normals;
		Parameters.NumVerts = uint32(Views.NumVerts);
		Parameters.FlipNormals = Views.FlipNormals;
		// FlipNormals is the 0 or 1 that ResolveFlipNormals returned.
		DispatchPerElement(RHICmdList, FinalizeNormals, Parameters, Views.NumVerts);
	}
}
