/*
 * Evaluates an asset's subdivided surface on the GPU for synchronous inspection: positions at its
 * top level, by applying each level's stencils in turn starting from the cage, and welded vertex
 * normals over those positions. Each public call validates the asset on the game thread, copies
 * what the render command needs, enqueues the command and blocks in FlushRenderingCommands until
 * the readback is done. EvalNormals runs EvalPositions first, so a normal query runs and flushes
 * two render commands, one after the other.
 */
#include "SubdivGpuEval.h"

#include "Evaluation/SubdivEvalShared.h"
#include "RenderingThread.h"
#include "SubdivComputeShaders.h"
#include "SubdivGpuReadback.h"
#include "SubdivInfo.h"

namespace
{
	using SubdivEval::DispatchPerElement;
	using SubdivEval::UploadTable;

	// Bytes of one float3 point; every point buffer here is tightly packed at this size.
	constexpr uint32 PositionBytes = 3 * sizeof(float);

	/** Copies of one level's stencil tables, taken on the game thread for the render command. */
	struct FLevelStencilCopy
	{
		TArray<int32> Counts;
		TArray<int32> Offsets;
		TArray<int32> Indices;
		TArray<float> Weights;
		// Points this level produces: the thread count of its dispatch and the size of its output
		// buffer.
		int32 NumOutVerts = 0;
	};

	// Lays the points out as X, Y, Z floats in order, the layout the R32_FLOAT tables and views
	// read; Unflatten undoes it.
	TArray<float> Flatten(const TArray<FVector3f>& Points)
	{
		TArray<float> Floats;
		Floats.SetNumUninitialized(3 * Points.Num());
		for (int32 Point = 0; Point < Points.Num(); ++Point)
		{
			Floats[3 * Point + 0] = Points[Point].X;
			Floats[3 * Point + 1] = Points[Point].Y;
			Floats[3 * Point + 2] = Points[Point].Z;
		}
		return Floats;
	}

	// Reads only the first NumPoints points, so Floats must hold at least 3 * NumPoints values;
	// each caller passes the count whose 3 * N floats it asked the readback for.
	void Unflatten(const TArray<float>& Floats, int32 NumPoints, TArray<FVector3f>& OutPoints)
	{
		OutPoints.SetNumUninitialized(NumPoints);
		for (int32 Point = 0; Point < NumPoints; ++Point)
		{
			OutPoints[Point] = FVector3f(Floats[3 * Point + 0], Floats[3 * Point + 1], Floats[3 * Point + 2]);
		}
	}

	/** A float3-per-element buffer written by a kernel: typed float views, created in UAVCompute. */
	FBufferRHIRef CreateOutputBuffer(FRHICommandListImmediate& RHICmdList, int32 NumPoints, const TCHAR* DebugName,
		FUnorderedAccessViewRHIRef& OutUAV, FShaderResourceViewRHIRef& OutSRV)
	{
		FRHIResourceCreateInfo CreateInfo(DebugName);
		FBufferRHIRef Buffer = RHICmdList.CreateBuffer(PositionBytes * uint32(NumPoints),
			BUF_VertexBuffer | BUF_ShaderResource | BUF_UnorderedAccess | BUF_SourceCopy, 0, ERHIAccess::UAVCompute, CreateInfo);
		// The UAV and the SRV both see the buffer as single floats, so a kernel finds point P at
		// float 3 * P.
		OutUAV = RHICreateUnorderedAccessView(Buffer, PF_R32_FLOAT);
		OutSRV = RHICreateShaderResourceView(Buffer, sizeof(float), PF_R32_FLOAT);
		return Buffer;
	}

	/** One structured element of Stride bytes per vertex, created in UAVCompute. */
	FBufferRHIRef CreateStructuredBuffer(FRHICommandListImmediate& RHICmdList, int32 NumVerts, uint32 Stride, EBufferUsageFlags ExtraUsage,
		const TCHAR* DebugName, FUnorderedAccessViewRHIRef& OutUAV)
	{
		FRHIResourceCreateInfo CreateInfo(DebugName);
		// The size is always three 32-bit words per vertex; Stride only sets the structured
		// element, so a stride of 4 gives three elements per vertex and a stride of 12 gives one
		// FVector3f.
		FBufferRHIRef Buffer = RHICmdList.CreateBuffer(PositionBytes * uint32(NumVerts),
			BUF_StructuredBuffer | BUF_ShaderResource | BUF_UnorderedAccess | ExtraUsage, Stride, ERHIAccess::UAVCompute, CreateInfo);
		OutUAV = RHICreateUnorderedAccessView(Buffer);
		return Buffer;
	}

	/**
	 * Every level from 1 to MaxLevel evaluated one after the other, each from the previous one's
	 * points; the top level's points are read back into OutFloats. Render thread.
	 */
	bool EvaluateLevels(FRHICommandListImmediate& RHICmdList, const TArray<float>& CageFloats, const TArray<FLevelStencilCopy>& Levels,
		TArray<float>& OutFloats)
	{
		const TShaderMapRef<FEvalStencilCS> EvalStencil(GetGlobalShaderMap(GMaxRHIFeatureLevel));
		if (EvalStencil.IsNull())
		{
			return false;
		}
		FBufferRHIRef CageBuffer;
		FShaderResourceViewRHIRef CageSRV;
		UploadTable(RHICmdList, CageFloats, PF_R32_FLOAT, TEXT("SubdivCagePos"), CageBuffer, CageSRV);
		// Input moves from the cage to each level's output in turn, so level N reads the points of
		// level N - 1.
		FShaderResourceViewRHIRef Input = CageSRV;
		// Every level's output is kept until the end: the next level reads it.
		TArray<FBufferRHIRef> Outputs;
		for (int32 LevelIndex = 0; LevelIndex < Levels.Num(); ++LevelIndex)
		{
			const FLevelStencilCopy& Level = Levels[LevelIndex];
			FBufferRHIRef Counts, Offsets, Indices, Weights;
			FShaderResourceViewRHIRef CountsSRV, OffsetsSRV, IndicesSRV, WeightsSRV;
			UploadTable(RHICmdList, Level.Counts, PF_R32_SINT, TEXT("SubdivCounts"), Counts, CountsSRV);
			UploadTable(RHICmdList, Level.Offsets, PF_R32_SINT, TEXT("SubdivOffsets"), Offsets, OffsetsSRV);
			UploadTable(RHICmdList, Level.Indices, PF_R32_SINT, TEXT("SubdivIndices"), Indices, IndicesSRV);
			UploadTable(RHICmdList, Level.Weights, PF_R32_FLOAT, TEXT("SubdivWeights"), Weights, WeightsSRV);
			FUnorderedAccessViewRHIRef OutUAV;
			FShaderResourceViewRHIRef OutSRV;
			Outputs.Add(CreateOutputBuffer(RHICmdList, Level.NumOutVerts, TEXT("SubdivOutPos"), OutUAV, OutSRV));
			// One failed creation stops the whole evaluation, since every later level reads this
			// level's output.
			if (!Input || !CountsSRV || !OffsetsSRV || !IndicesSRV || !WeightsSRV || !OutUAV || !OutSRV)
			{
				return false;
			}

			FEvalStencilCS::FParameters Parameters;
			Parameters.CagePos = Input;
			Parameters.Counts = CountsSRV;
			Parameters.Offsets = OffsetsSRV;
			Parameters.Indices = IndicesSRV;
			Parameters.Weights = WeightsSRV;
			Parameters.OutPos = OutUAV;
			Parameters.NumOutVerts = Level.NumOutVerts;
			DispatchPerElement(RHICmdList, EvalStencil, Parameters, Level.NumOutVerts);
			// The next level reads this output through its SRV, and the readback below is told the
			// top output rests in SRVCompute.
			RHICmdList.Transition(FRHITransitionInfo(OutUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute));
			Input = OutSRV;
		}
		// Levels is never empty here: EvalPositions rejects a top level below 1 before building
		// the list.
		const int32 NumTopVerts = Levels.Last().NumOutVerts;
		return SubdivGpuReadback::ReadElements(RHICmdList, Outputs.Last(), ERHIAccess::SRVCompute, 3 * NumTopVerts, OutFloats, TEXT("SubdivReadback"));
	}

	/** Clear, accumulate and finalise over the positions and welded triangles; the normals read back into OutFloats. Render thread. */
	bool EvaluateNormals(FRHICommandListImmediate& RHICmdList, const TArray<float>& PositionFloats, const TArray<int32>& Triangles, bool bAssetFlipNormals,
		TArray<float>& OutFloats)
	{
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
		if (TShaderMapRef<FSubdivClearNormalsCS>(ShaderMap).IsNull() || TShaderMapRef<FSubdivAccumFaceCS>(ShaderMap).IsNull()
			|| TShaderMapRef<FSubdivFinalizeNormalsCS>(ShaderMap).IsNull())
		{
			return false;
		}
		// Only whole points and whole triangles count; a trailing partial triple is dropped.
		const int32 NumVerts = PositionFloats.Num() / 3;
		const int32 NumTriangles = Triangles.Num() / 3;
		FBufferRHIRef Positions, Indices;
		FShaderResourceViewRHIRef PositionsSRV, IndicesSRV;
		UploadTable(RHICmdList, PositionFloats, PF_R32_FLOAT, TEXT("SubdivNormPos"), Positions, PositionsSRV);
		UploadTable(RHICmdList, Triangles, PF_R32_UINT, TEXT("SubdivNormIdx"), Indices, IndicesSRV);
		FUnorderedAccessViewRHIRef AccumUAV, NormalsUAV;
		// The accumulator holds three uint words per vertex; the normals buffer holds one
		// FVector3f per vertex and is the only one read back.
		const FBufferRHIRef Accum = CreateStructuredBuffer(RHICmdList, NumVerts, sizeof(uint32), BUF_None, TEXT("SubdivNormAccum"), AccumUAV);
		const FBufferRHIRef Normals = CreateStructuredBuffer(RHICmdList, NumVerts, PositionBytes, BUF_SourceCopy, TEXT("SubdivOutNormals"), NormalsUAV);
		if (!PositionsSRV || !IndicesSRV || !AccumUAV || !NormalsUAV)
		{
			return false;
		}
		SubdivEval::FWeldedNormalViews Views;
		Views.Positions = PositionsSRV;
		Views.Triangles = IndicesSRV;
		Views.Accumulator = AccumUAV;
		Views.Normals = NormalsUAV;
		Views.NumVerts = NumVerts;
		Views.NumTriangles = NumTriangles;
		// Resolved here on the render thread, where ResolveFlipNormals is meant to run.
		Views.FlipNormals = SubdivEval::ResolveFlipNormals(bAssetFlipNormals);
		SubdivEval::DispatchWeldedNormals(RHICmdList, Views);
		// The normals rest in UAVCompute after the finalise step.
		return SubdivGpuReadback::ReadElements(RHICmdList, Normals, ERHIAccess::UAVCompute, 3 * NumVerts, OutFloats, TEXT("SubdivNormReadback"));
	}

	/**
	 * MaxLevel of Info when it can be evaluated here: a current stencil format (tables of an older
	 * layout would be applied to the wrong level and give wrong points), a level in range, a cage.
	 * INDEX_NONE otherwise.
	 */
	int32 GetEvaluableTopLevel(const USubdivInfo* Info)
	{
		// A null Info and a stencil layout other than the current one both give INDEX_NONE.
		if (!Info || Info->StencilFormatVersion != USubdivInfo::CurrentStencilFormatVersion)
		{
			return INDEX_NONE;
		}
		const int32 TopLevel = Info->MaxLevel;
		// Example: MaxLevel 2 with three entries in Levels gives 2; MaxLevel 3 with three entries
		// gives INDEX_NONE.
		return TopLevel >= 0 && TopLevel < Info->Levels.Num() ? TopLevel : INDEX_NONE;
	}
}

bool FSubdivGpuEval::EvalPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions)
{
	check(IsInGameThread());
	const int32 TopLevel = GetEvaluableTopLevel(Info);
	if (TopLevel == INDEX_NONE)
	{
		return false;
	}
	// Loads the level data before any stencil table or count is read below.
	Info->EnsureLevelsLoaded(TopLevel);
	const int32 NumTopVerts = Info->Levels[TopLevel].NumOutVerts;
	// Level 0 has no stencils to run, and an empty cage leaves the first level nothing to read.
	if (NumTopVerts <= 0 || Info->CageVertices.IsEmpty() || TopLevel < 1)
	{
		return false;
	}
	TArray<FLevelStencilCopy> Levels;
	// Level 0 is skipped: level 1's stencils read the cage directly.
	for (int32 LevelIndex = 1; LevelIndex <= TopLevel; ++LevelIndex)
	{
		const FSubdivLevel& Level = Info->Levels[LevelIndex];
		if (!SubdivEval::HasUsableStencils(Level))
		{
			return false;
		}
		// The tables are copied here, so the render command reads only its own copies and never
		// the asset.
		Levels.Add({Level.StencilCounts, Level.StencilOffsets, Level.StencilIndices, Level.StencilWeights, Level.NumOutVerts});
	}

	TArray<float> Result;
	bool bSucceeded = false;
	// Result and bSucceeded live on this stack; the flush below waits for the command, so both
	// pointers stay valid while it runs.
	ENQUEUE_RENDER_COMMAND(SubdivEvalPositions)
	([CageFloats = Flatten(Info->CageVertices), Levels = MoveTemp(Levels), ResultPtr = &Result, SucceededPtr = &bSucceeded](
		 FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = EvaluateLevels(RHICmdList, CageFloats, Levels, *ResultPtr);
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		UE_LOG(LogTemp, Error, TEXT("FSubdivGpuEval::EvalPositions: GPU readback failed"));
		return false;
	}
	// The readback asked for 3 * NumTopVerts floats, the same count Unflatten reads.
	Unflatten(Result, NumTopVerts, OutPositions);
	return true;
}

bool FSubdivGpuEval::EvalNormals(USubdivInfo* Info, TArray<FVector3f>& OutNormals)
{
	check(IsInGameThread());
	TArray<FVector3f> Positions;
	if (!EvalPositions(Info, Positions))
	{
		return false;
	}
	// EvalPositions already passed this check; the level is looked up again to reach its
	// triangles.
	const int32 TopLevel = GetEvaluableTopLevel(Info);
	if (TopLevel == INDEX_NONE)
	{
		return false;
	}
	Info->EnsureLevelsLoaded(TopLevel);
	const FSubdivLevel& Level = Info->Levels[TopLevel];
	// The normal buffers are sized by the point count and the triangle count comes from the index
	// list, so the positions must be one per welded point and the list exactly three indices per
	// triangle.
	if (Level.NumRenderTriangles <= 0 || Level.RenderIndices.Num() != 3 * int64(Level.NumRenderTriangles) || Level.NumOutVerts != Positions.Num())
	{
		return false;
	}
	const int32 NumVerts = Level.NumOutVerts;

	TArray<float> Result;
	bool bSucceeded = false;
	ENQUEUE_RENDER_COMMAND(SubdivEvalNormals)
	([PositionFloats = Flatten(Positions), Triangles = Level.RenderIndices, bFlipNormals = Info->bFlipNormals, ResultPtr = &Result,
		 SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = EvaluateNormals(RHICmdList, PositionFloats, Triangles, bFlipNormals, *ResultPtr);
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		UE_LOG(LogTemp, Error, TEXT("FSubdivGpuEval::EvalNormals: GPU readback failed"));
		return false;
	}
	Unflatten(Result, NumVerts, OutNormals);
	return true;
}
