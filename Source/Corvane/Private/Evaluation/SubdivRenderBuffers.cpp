/*
 * Builds and owns the GPU buffers that draw one subdivision level of an asset: welded points and
 * normals, per-render-vertex positions, tangents, normals and UVs, the index buffer, each
 * evaluated level's stencil tables and the uploaded cage. IsDrawableLevel checks on the CPU that
 * every count, table and index fits. InitResources then creates everything on the render thread,
 * releases it all if any creation failed, and runs a first evaluation from the cage. Release drops
 * every resource and resets the level, so InitResources can run again on the same object. The two
 * render-position buffers hold the current positions and the previous frame's.
 */
#include "SubdivRenderBuffers.h"

#include "Evaluation/SubdivEvalShared.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "SubdivInfo.h"

#include <limits>

namespace
{
	using SubdivEval::CopyToResourceArray;
	using SubdivEval::HasUsableStencils;
	using SubdivEval::UploadTable;

	constexpr uint32 PositionBytes = 3 * sizeof(float);
	// A tangent is four snorm bytes packed into one 32-bit word.
	constexpr uint32 PackedTangentBytes = sizeof(uint32);
	constexpr uint32 UVBytes = 2 * sizeof(float);

	/** Levels whose stencils an evaluation of Level runs: level 0 only for Level 0, else 1 to Level. */
	int32 GetFirstEvaluatedLevel(int32 Level)
	{
		// Example: Level 3 runs the stencils of levels 1, 2 and 3; Level 0 runs those of level 0
		// alone.
		return Level > 0 ? 1 : 0;
	}

	/**
	 * Whether every entry of Indices names one of NumTargets elements. One pass that the compiler
	 * can vectorise: as unsigned, a negative index lies above every count.
	 */
	bool AreIndicesBelow(const TArray<int32>& Indices, int32 NumTargets)
	{
		const int32* Entries = Indices.GetData();
		uint32 Largest = 0;
		for (int32 Entry = 0; Entry < Indices.Num(); ++Entry)
		{
			// Example: an entry of -1 becomes 4294967295, which no int32 count exceeds, so it
			// fails the test just like an index past the end.
			Largest = FMath::Max(Largest, static_cast<uint32>(Entries[Entry]));
		}
		// An empty list always passes, even against a count of 0, where Largest < 0 could never
		// hold.
		return Indices.IsEmpty() || Largest < static_cast<uint32>(NumTargets);
	}

	/** Whether Count elements of ElementBytes each fit one buffer, whose size is 32-bit. */
	bool FitsOneBuffer(int64 Count, uint32 ElementBytes)
	{
		// Example: 400,000,000 points of 12 bytes need 4,800,000,000 bytes, above 4,294,967,295,
		// so they do not fit.
		return Count * int64(ElementBytes) <= int64(std::numeric_limits<uint32>::max());
	}

	/** A level too large for one buffer must not wrap into a small one. */
	bool FitsBuffers(const FSubdivLevel& Level)
	{
		// Counts and offsets need no check of their own: HasUsableStencils ties their length to
		// NumOutVerts, and the point check already covers that many elements at 12 bytes each.
		return FitsOneBuffer(Level.NumOutVerts, PositionBytes) && FitsOneBuffer(Level.StencilIndices.Num(), sizeof(int32))
			&& FitsOneBuffer(Level.StencilWeights.Num(), sizeof(float));
	}

	/** Points of the largest intermediate level (1 to Level - 1): both scratch buffers hold any of them. */
	int32 GetLargestIntermediateLevel(const USubdivInfo& Info, int32 Level)
	{
		int32 Largest = 0;
		// Example: Level 4 looks at levels 1, 2 and 3; Level 0 or 1 looks at none and returns 0.
		for (int32 Intermediate = 1; Intermediate < Level; ++Intermediate)
		{
			Largest = FMath::Max(Largest, Info.Levels[Intermediate].NumOutVerts);
		}
		return Largest;
	}

	FBufferRHIRef CreateBuffer(FRHICommandListImmediate& RHICmdList, uint32 Size, EBufferUsageFlags Usage, uint32 Stride,
		ERHIAccess InitialState, const TCHAR* DebugName, FResourceArrayInterface* InitialContents = nullptr)
	{
		FRHIResourceCreateInfo CreateInfo(DebugName, InitialContents);
		return RHICmdList.CreateBuffer(Size, Usage, Stride, InitialState, CreateInfo);
	}

	/** A tightly packed float3 buffer that kernels write through a typed UAV and read through a typed SRV. */
	void CreatePositionBuffer(FRHICommandListImmediate& RHICmdList, int32 NumVerts, EBufferUsageFlags Usage, ERHIAccess InitialState,
		const TCHAR* DebugName, FResourceArrayInterface* InitialContents, FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV,
		FUnorderedAccessViewRHIRef& OutUAV)
	{
		// Stride 0 makes a plain buffer; both views treat it as single floats, three per point.
		OutBuffer = CreateBuffer(RHICmdList, PositionBytes * uint32(NumVerts), Usage, 0, InitialState, DebugName, InitialContents);
		OutSRV = RHICreateShaderResourceView(OutBuffer, sizeof(float), PF_R32_FLOAT);
		OutUAV = RHICreateUnorderedAccessView(OutBuffer, PF_R32_FLOAT);
	}

	/** Three 32-bit accumulator words per vertex, written only by the kernels. */
	void CreateAccumulatorBuffer(FRHICommandListImmediate& RHICmdList, int32 NumVerts, const TCHAR* DebugName,
		FBufferRHIRef& OutBuffer, FUnorderedAccessViewRHIRef& OutUAV)
	{
		// Three words per vertex: the 12-byte size per vertex over a 4-byte structured stride.
		OutBuffer = CreateBuffer(RHICmdList, PositionBytes * uint32(NumVerts), BUF_StructuredBuffer | BUF_ShaderResource | BUF_UnorderedAccess,
			sizeof(uint32), ERHIAccess::UAVCompute, DebugName);
		OutUAV = RHICreateUnorderedAccessView(OutBuffer);
	}

	/** One FVector3f per vertex, read and written as a structured buffer. */
	void CreateNormalBuffer(FRHICommandListImmediate& RHICmdList, int32 NumVerts, const TCHAR* DebugName,
		FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV, FUnorderedAccessViewRHIRef& OutUAV)
	{
		// Starts in SRVCompute, unlike the accumulators, which start in UAVCompute.
		OutBuffer = CreateBuffer(RHICmdList, PositionBytes * uint32(NumVerts), BUF_StructuredBuffer | BUF_ShaderResource | BUF_UnorderedAccess,
			PositionBytes, ERHIAccess::SRVCompute, DebugName);
		OutSRV = RHICreateShaderResourceView(OutBuffer);
		OutUAV = RHICreateUnorderedAccessView(OutBuffer);
	}

	/** One packed tangent word per render vertex: written as uint, read by the vertex factory as four snorm bytes. */
	void CreateTangentBuffer(FRHICommandListImmediate& RHICmdList, int32 NumRenderVerts, const TCHAR* DebugName,
		FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV, FUnorderedAccessViewRHIRef& OutUAV)
	{
		// Created in SRVMask for the vertex factory; InitResources moves it to UAVCompute before
		// the first evaluation writes it.
		OutBuffer = CreateBuffer(RHICmdList, PackedTangentBytes * uint32(NumRenderVerts),
			BUF_VertexBuffer | BUF_ShaderResource | BUF_UnorderedAccess | BUF_Static, 0, ERHIAccess::SRVMask, DebugName);
		OutSRV = RHICreateShaderResourceView(OutBuffer, PackedTangentBytes, PF_R8G8B8A8_SNORM);
		// The same bits are written as one uint through the UAV and read as four snorm bytes
		// through the SRV.
		OutUAV = RHICreateUnorderedAccessView(OutBuffer, PF_R32_UINT);
	}

	bool HasStencils(const FSubdivLevelStencilBuffers& Stencils)
	{
		// A level counts as uploaded only when all four stencil views exist.
		return Stencils.CountsSRV && Stencils.OffsetsSRV && Stencils.IndicesSRV && Stencils.WeightsSRV;
	}
}

bool FSubdivRenderBuffers::IsDrawableLevel(const USubdivInfo* Info, int32 Level)
{
	// Everything InitResources reads from Info is checked here first, so it can index the arrays
	// and size the buffers without checking again.
	if (!Info || Level < 0 || Level >= Info->Levels.Num())
	{
		return false;
	}
	const FSubdivLevel& Evaluated = Info->Levels[Level];
	// The welded index list must hold exactly three indices per triangle.
	if (Evaluated.NumOutVerts <= 0 || Evaluated.RenderIndices.Num() != 3 * int64(Evaluated.NumRenderTriangles))
	{
		return false;
	}
	// Every level the evaluation will run needs consistent stencils that fit a buffer, not only
	// the level that is drawn.
	for (int32 StencilLevel = GetFirstEvaluatedLevel(Level); StencilLevel <= Level; ++StencilLevel)
	{
		if (!HasUsableStencils(Info->Levels[StencilLevel]) || !FitsBuffers(Info->Levels[StencilLevel]))
		{
			return false;
		}
	}
	// The control-point map is optional, but when present it holds one entry per cage vertex; an
	// empty cage is never drawable.
	if ((Info->CtrlPointToRenderVertex.Num() != 0 && Info->CtrlPointToRenderVertex.Num() != Info->CageVertices.Num())
		|| Info->CageVertices.Num() == 0)
	{
		return false;
	}
	// Each unwelded render vertex needs one point mapping and one UV, and the unwelded index list
	// must match the welded one in length.
	if (Evaluated.NumRenderVertsUnwelded <= 0 || Evaluated.RenderIndicesUnwelded.Num() != Evaluated.RenderIndices.Num()
		|| Evaluated.RenderVertToPoint.Num() != Evaluated.NumRenderVertsUnwelded || Evaluated.RenderUVs.Num() != Evaluated.NumRenderVertsUnwelded)
	{
		return false;
	}
	if (Evaluated.NumRenderTriangles <= 0)
	{
		return false;
	}
	// AreIndicesBelow guards the unwelded indices, which are copied into the index buffer
	// unchanged.
	return FitsOneBuffer(Evaluated.NumRenderVertsUnwelded, PositionBytes) && FitsOneBuffer(Evaluated.RenderIndices.Num(), sizeof(int32))
		&& FitsOneBuffer(Info->CageVertices.Num(), PositionBytes) && AreIndicesBelow(Evaluated.RenderIndicesUnwelded, Evaluated.NumRenderVertsUnwelded);
}

void FSubdivRenderBuffers::InitResources(FRHICommandListImmediate& RHICmdList, const USubdivInfo* Info, int32 InLevel)
{
	check(IsInRenderingThread());
	// On an undrawable level or missing shaders nothing is created and bInitialised keeps its
	// value.
	if (!IsDrawableLevel(Info, InLevel) || !AreEvaluationShadersAvailable())
	{
		return;
	}
	// An owner that skipped Release must not leave the index buffer holding the old level's triangles.
	if (bInitialised)
	{
		Release();
	}
	const FSubdivLevel& Evaluated = Info->Levels[InLevel];
	const int32 FirstLevel = GetFirstEvaluatedLevel(InLevel);

	// These counts size every buffer below.
	NumOutVerts = Evaluated.NumOutVerts;
	NumRenderVerts = Evaluated.NumRenderVertsUnwelded;
	NumRenderIndices = Evaluated.RenderIndicesUnwelded.Num();
	NumCageVerts = Info->CageVertices.Num();
	NumRenderTriangles = Evaluated.NumRenderTriangles;
	bFlipNormals = Info->bFlipNormals;

	const EBufferUsageFlags WritablePositionUsage = BUF_VertexBuffer | BUF_ShaderResource | BUF_UnorderedAccess;
	// One welded point per NumOutVerts, starting in SRVCompute like the other buffers the kernels
	// both read and write.
	CreatePositionBuffer(RHICmdList, NumOutVerts, WritablePositionUsage, ERHIAccess::SRVCompute, TEXT("SubdivWeldedPos"), nullptr,
		WeldedPosBuffer, WeldedPosSRV, WeldedPosUAV);
	// Only from level 2 on are there intermediate levels (see GetLargestIntermediateLevel); both
	// scratch buffers are sized to hold the largest of them.
	if (InLevel >= 2)
	{
		const int32 NumScratchVerts = GetLargestIntermediateLevel(*Info, InLevel);
		for (int32 Index = 0; Index < 2; ++Index)
		{
			CreatePositionBuffer(RHICmdList, NumScratchVerts, WritablePositionUsage, ERHIAccess::SRVCompute, TEXT("SubdivScratchPos"), nullptr,
				ScratchPosBuffers[Index], ScratchPosSRVs[Index], ScratchPosUAVs[Index]);
		}
	}
	CreateAccumulatorBuffer(RHICmdList, NumOutVerts, TEXT("SubdivWeldedNormAccum"), WeldedNormAccumBuffer, WeldedNormAccumUAV);
	CreateNormalBuffer(RHICmdList, NumOutVerts, TEXT("SubdivWeldedNormal"), WeldedNormalBuffer, WeldedNormalSRV, WeldedNormalUAV);
	// Index 0 holds the current positions and index 1 the previous ones, which the copy at the end
	// fills.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		// Static and resting in SRVMask: the vertex factory reads them as vertex streams.
		CreatePositionBuffer(RHICmdList, NumRenderVerts, WritablePositionUsage | BUF_Static, ERHIAccess::SRVMask, TEXT("SubdivRenderPos"), nullptr,
			RenderPosBuffers[Index], RenderPosSRVs[Index], RenderPosUAVs[Index]);
	}
	CreateTangentBuffer(RHICmdList, NumRenderVerts, TEXT("SubdivRenderTangentX"), TangentXBuffer, TangentXSRV, TangentXUAV);
	CreateTangentBuffer(RHICmdList, NumRenderVerts, TEXT("SubdivRenderTangentZ"), TangentZBuffer, TangentZSRV, TangentZUAV);
	{
		TResourceArray<FVector2f> UVs;
		// The UVs are known on the CPU, so they are uploaded at creation; the other render streams
		// are created empty for the kernels to fill.
		CopyToResourceArray(Evaluated.RenderUVs, UVs);
		RenderUVBuffer = CreateBuffer(RHICmdList, UVBytes * uint32(NumRenderVerts), BUF_VertexBuffer | BUF_ShaderResource | BUF_Static, 0,
			ERHIAccess::SRVMask, TEXT("SubdivRenderUV"), &UVs);
		// Two floats per element, read as a G32R32F stream.
		RenderUVSRV = RHICreateShaderResourceView(RenderUVBuffer, UVBytes, PF_G32R32F);
	}
	CreateNormalBuffer(RHICmdList, NumRenderVerts, TEXT("SubdivRenderNormal"), RenderNormalBuffer, RenderNormalSRV, RenderNormalUAV);
	CreateAccumulatorBuffer(RHICmdList, NumRenderVerts, TEXT("SubdivRenderTanAccum"), TangentAccumUBuffer, TangentAccumUUAV);
	CreateAccumulatorBuffer(RHICmdList, NumRenderVerts, TEXT("SubdivRenderTanAccumV"), TangentAccumVBuffer, TangentAccumVUAV);

	// Every index was checked to lie in [0, NumRenderVerts), where int32 and uint32 share their bits.
	static_assert(sizeof(int32) == sizeof(uint32), "indices keep their bits as unsigned");
	// Copied as raw bits into the index buffer's CPU array, which InitResource then uploads.
	IndexBuffer.Indices.SetNumUninitialized(NumRenderIndices);
	FMemory::Memcpy(IndexBuffer.Indices.GetData(), Evaluated.RenderIndicesUnwelded.GetData(), sizeof(uint32) * static_cast<SIZE_T>(NumRenderIndices));
	IndexBuffer.InitResource(RHICmdList);

	// The control-point map is optional; AreResourcesComplete is told below whether to expect its
	// view.
	if (Info->CtrlPointToRenderVertex.Num() > 0)
	{
		CreateTableBuffer(RHICmdList, Info->CtrlPointToRenderVertex, PF_R32_SINT, TEXT("SubdivCtrlToRender"), CtrlToRenderBuffer, CtrlToRenderSRV);
	}

	Level = InLevel;
	// Indexed by level number; when InLevel is above 0, entry 0 stays empty because level 0 is not
	// evaluated.
	LevelStencils.SetNum(InLevel + 1);
	for (int32 StencilLevel = FirstLevel; StencilLevel <= InLevel; ++StencilLevel)
	{
		const FSubdivLevel& Source = Info->Levels[StencilLevel];
		FSubdivLevelStencilBuffers& Stencils = LevelStencils[StencilLevel];
		Stencils.NumOutVerts = Source.NumOutVerts;
		CreateTableBuffer(RHICmdList, Source.StencilCounts, PF_R32_SINT, TEXT("SubdivCounts"), Stencils.CountsBuffer, Stencils.CountsSRV);
		CreateTableBuffer(RHICmdList, Source.StencilOffsets, PF_R32_SINT, TEXT("SubdivOffsets"), Stencils.OffsetsBuffer, Stencils.OffsetsSRV);
		CreateTableBuffer(RHICmdList, Source.StencilIndices, PF_R32_SINT, TEXT("SubdivIndices"), Stencils.IndicesBuffer, Stencils.IndicesSRV);
		CreateTableBuffer(RHICmdList, Source.StencilWeights, PF_R32_FLOAT, TEXT("SubdivWeights"), Stencils.WeightsBuffer, Stencils.WeightsSRV);
	}

	// The welded and the unwelded triangle lists are both uploaded as uint tables, next to the map
	// from each render vertex to its welded point.
	CreateTableBuffer(RHICmdList, Evaluated.RenderIndices, PF_R32_UINT, TEXT("SubdivTriIdx"), TriIdxBuffer, TriIdxSRV);
	CreateTableBuffer(RHICmdList, Evaluated.RenderIndicesUnwelded, PF_R32_UINT, TEXT("SubdivRenderTriIdx"), RenderTriIdxBuffer, RenderTriIdxSRV);
	CreateTableBuffer(RHICmdList, Evaluated.RenderVertToPoint, PF_R32_SINT, TEXT("SubdivRVtoPoint"), RenderVertToPointBuffer, RenderVertToPointSRV);

	{
		static_assert(sizeof(FVector3f) == PositionBytes, "a cage vertex is three packed floats, as the buffer holds them");
		TResourceArray<float> CagePositions;
		CagePositions.SetNumUninitialized(3 * NumCageVerts);
		// The FVector3f array is copied byte for byte as packed floats.
		FMemory::Memcpy(CagePositions.GetData(), Info->CageVertices.GetData(), PositionBytes * static_cast<SIZE_T>(NumCageVerts));
		// The only position buffer created with contents; evaluation starts from it.
		CreatePositionBuffer(RHICmdList, NumCageVerts, WritablePositionUsage, ERHIAccess::SRVCompute, TEXT("SubdivCagePos"), &CagePositions,
			CagePosBuffer, CagePosSRV, CagePosUAV);
	}

	// A creation the RHI refused (out of memory, a view the device cannot make) must not reach a dispatch.
	if (!AreResourcesComplete(Info->CtrlPointToRenderVertex.Num() > 0))
	{
		// Release also clears bInitialised, so a failed init leaves the object empty and not
		// initialised.
		Release();
		return;
	}

	// These were created in SRVMask for the vertex factory and are written by the first evaluation
	// through their UAVs, so they move to UAVCompute first; only render-position buffer 0 is
	// written now, and buffer 1 is filled by the copy below.
	RHICmdList.Transition(FRHITransitionInfo(RenderPosUAVs[0], ERHIAccess::SRVMask, ERHIAccess::UAVCompute));
	RHICmdList.Transition(FRHITransitionInfo(TangentXUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute));
	RHICmdList.Transition(FRHITransitionInfo(TangentZUAV, ERHIAccess::SRVMask, ERHIAccess::UAVCompute));
	EvalFromCagePos(RHICmdList, 0);
	// The previous-frame positions start equal to the current ones, so the first frame shows no motion.
	CopyPosition(RHICmdList, 0, 1);
	// Set last, so any early return above leaves it false.
	bInitialised = true;
}

void FSubdivRenderBuffers::InitAndDispatch(FRHICommandListImmediate& RHICmdList, const USubdivInfo* Info, int32 InLevel)
{
	InitResources(RHICmdList, Info, InLevel);
}

// SafeRelease also accepts an empty reference, so this runs on a partly built object, as
// InitResources does after a failed creation.
void FSubdivRenderBuffers::Release()
{
	check(IsInRenderingThread());
	IndexBuffer.ReleaseResource();

	WeldedPosSRV.SafeRelease();
	WeldedPosUAV.SafeRelease();
	WeldedPosBuffer.SafeRelease();
	WeldedNormAccumUAV.SafeRelease();
	WeldedNormAccumBuffer.SafeRelease();
	WeldedNormalSRV.SafeRelease();
	WeldedNormalUAV.SafeRelease();
	WeldedNormalBuffer.SafeRelease();
	for (int32 Index = 0; Index < 2; ++Index)
	{
		RenderPosSRVs[Index].SafeRelease();
		RenderPosUAVs[Index].SafeRelease();
		RenderPosBuffers[Index].SafeRelease();
	}
	TangentXSRV.SafeRelease();
	TangentXUAV.SafeRelease();
	TangentXBuffer.SafeRelease();
	TangentZSRV.SafeRelease();
	TangentZUAV.SafeRelease();
	TangentZBuffer.SafeRelease();
	RenderUVSRV.SafeRelease();
	RenderUVBuffer.SafeRelease();
	RenderNormalSRV.SafeRelease();
	RenderNormalUAV.SafeRelease();
	RenderNormalBuffer.SafeRelease();
	TangentAccumUUAV.SafeRelease();
	TangentAccumUBuffer.SafeRelease();
	TangentAccumVUAV.SafeRelease();
	TangentAccumVBuffer.SafeRelease();
	RenderVertToPointSRV.SafeRelease();
	RenderVertToPointBuffer.SafeRelease();
	RenderTriIdxSRV.SafeRelease();
	RenderTriIdxBuffer.SafeRelease();
	CtrlToRenderSRV.SafeRelease();
	CtrlToRenderBuffer.SafeRelease();
	CagePosSRV.SafeRelease();
	CagePosUAV.SafeRelease();
	CagePosBuffer.SafeRelease();
	// Reset keeps the allocation: a pooled object is initialised again at a similar level.
	LevelStencils.Reset();
	for (int32 Index = 0; Index < 2; ++Index)
	{
		ScratchPosSRVs[Index].SafeRelease();
		ScratchPosUAVs[Index].SafeRelease();
		ScratchPosBuffers[Index].SafeRelease();
	}
	TriIdxSRV.SafeRelease();
	TriIdxBuffer.SafeRelease();

	// The level and the warning flag return to their starting values before the next
	// InitResources.
	Level = 0;
	bWarnedCageMismatch = false;
	bInitialised = false;
}

FRHIShaderResourceView* FSubdivRenderBuffers::GetPositionSRV(int32 Index) const
{
	// Index 0 is the current positions, 1 the previous frame's.
	return RenderPosSRVs[Index];
}

FRHIShaderResourceView* FSubdivRenderBuffers::GetTangentXSRV() const
{
	return TangentXSRV;
}

FRHIShaderResourceView* FSubdivRenderBuffers::GetTangentZSRV() const
{
	return TangentZSRV;
}

// Two overloads because UploadTable takes the element type from the array; int32 and float both
// meet its 32-bit rule.
void FSubdivRenderBuffers::CreateTableBuffer(FRHICommandListImmediate& RHICmdList, const TArray<int32>& Source, EPixelFormat Format,
	const TCHAR* DebugName, FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV)
{
	UploadTable(RHICmdList, Source, Format, DebugName, OutBuffer, OutSRV);
}

void FSubdivRenderBuffers::CreateTableBuffer(FRHICommandListImmediate& RHICmdList, const TArray<float>& Source, EPixelFormat Format,
	const TCHAR* DebugName, FBufferRHIRef& OutBuffer, FShaderResourceViewRHIRef& OutSRV)
{
	UploadTable(RHICmdList, Source, Format, DebugName, OutBuffer, OutSRV);
}

bool FSubdivRenderBuffers::AreResourcesComplete(bool bWithCtrlToRender) const
{
	// Every view that evaluation and drawing read must exist, and so must the index buffer's RHI
	// resource.
	const bool bCoreComplete = WeldedPosSRV && WeldedPosUAV && WeldedNormAccumUAV && WeldedNormalSRV && WeldedNormalUAV
		&& RenderPosSRVs[0] && RenderPosUAVs[0] && RenderPosSRVs[1] && RenderPosUAVs[1]
		&& TangentXSRV && TangentXUAV && TangentZSRV && TangentZUAV && RenderUVSRV
		&& RenderNormalSRV && RenderNormalUAV && TangentAccumUUAV && TangentAccumVUAV
		&& RenderVertToPointSRV && RenderTriIdxSRV && TriIdxSRV && CagePosSRV && CagePosUAV && IndexBuffer.IndexBufferRHI;
	if (!bCoreComplete || (bWithCtrlToRender && !CtrlToRenderSRV))
	{
		return false;
	}
	// Scratch buffers exist only from level 2 on, as InitResources creates them.
	if (Level >= 2 && !(ScratchPosSRVs[0] && ScratchPosUAVs[0] && ScratchPosSRVs[1] && ScratchPosUAVs[1]))
	{
		return false;
	}
	// Only the levels that are evaluated are checked; entry 0 is skipped above level 0.
	for (int32 StencilLevel = GetFirstEvaluatedLevel(Level); StencilLevel <= Level; ++StencilLevel)
	{
		if (!HasStencils(LevelStencils[StencilLevel]))
		{
			return false;
		}
	}
	return true;
}

bool SubdivEval::HasUsableStencils(const FSubdivLevel& Level)
{
	// A level needs one count and one offset for each point it produces.
	if (Level.NumOutVerts <= 0 || Level.StencilCounts.Num() != Level.NumOutVerts || Level.StencilOffsets.Num() != Level.NumOutVerts)
	{
		return false;
	}
	// In 64 bits: a corrupt count plus offset must not wrap into an acceptable value.
	int64 NumWeights = 0;
	for (int32 Index = 0; Index < Level.NumOutVerts; ++Index)
	{
		// The largest count plus offset is how many weights and indices the tables address.
		// Example: counts {3, 4} with offsets {0, 3} give 7, so both arrays need at least 7
		// entries.
		NumWeights = FMath::Max(NumWeights, int64(Level.StencilCounts[Index]) + int64(Level.StencilOffsets[Index]));
	}
	// Extra entries past the addressed ones are allowed; a level that addresses no weight at all
	// is refused.
	return NumWeights > 0 && Level.StencilIndices.Num() >= NumWeights && Level.StencilWeights.Num() >= NumWeights;
}
