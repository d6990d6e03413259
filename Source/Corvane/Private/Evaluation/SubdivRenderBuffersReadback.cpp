/*
 * Game-thread debug helpers that read GPU results for a subdivision asset's top level back to the
 * CPU. Each public method first rejects assets that GetReadableRenderVerts says cannot be
 * evaluated. It then enqueues one render command that builds a fresh FSubdivRenderBuffers through
 * ReadFromFreshBuffers and reads buffers with SubdivGpuReadback::ReadElements into locals on the
 * caller's stack. FlushRenderingCommands blocks until that command has finished, so those locals
 * are filled before they are moved into the outputs, which stay untouched on failure.
 */
#include "SubdivRenderBuffers.h"

#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "SubdivGpuReadback.h"
#include "SubdivInfo.h"

namespace
{
	/**
	 * Render vertices of the asset's top level when the read-backs may evaluate it: a current stencil
	 * format (older tables would evaluate to wrong points), MaxLevel in range, render vertices. 0 otherwise.
	 */
	int32 GetReadableRenderVerts(const USubdivInfo* Info)
	{
		// Null Info is tested first, and MaxLevel is bounds-checked before Levels is indexed with
		// it.
		if (!Info || Info->StencilFormatVersion != USubdivInfo::CurrentStencilFormatVersion || Info->MaxLevel < 0
			|| Info->MaxLevel >= Info->Levels.Num())
		{
			return 0;
		}
		// A negative count becomes 0, so the callers' <= 0 test rejects it like an empty level.
		return FMath::Max(Info->Levels[Info->MaxLevel].NumRenderVertsUnwelded, 0);
	}

	/**
	 * Initialises a local object for the top level of Info, runs ReadBack on it and releases it; false
	 * when it did not initialise or ReadBack failed. Render thread.
	 */
	template <typename ReadBackType>
	bool ReadFromFreshBuffers(FRHICommandListImmediate& RHICmdList, const USubdivInfo* Info, ReadBackType&& ReadBack)
	{
		FSubdivRenderBuffers Buffers;
		// Uses Info->MaxLevel; the caller's GetReadableRenderVerts check has already shown that
		// index is valid.
		Buffers.InitResources(RHICmdList, Info, Info->MaxLevel);
		if (!Buffers.bInitialised)
		{
			return false;
		}
		// ReadBack runs while the buffers still exist; Release follows whatever ReadBack returned.
		const bool bRead = ReadBack(Buffers);
		Buffers.Release();
		return bRead;
	}

	bool ReadPositions(FRHICommandListImmediate& RHICmdList, const FSubdivRenderBuffers& Buffers, int32 Index, TArray<FVector3f>& OutPositions,
		const TCHAR* Name)
	{
		// Reads NumRenderVerts elements from position buffer Index (0 or 1 here), which is
		// expected to be in an SRV state.
		return SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderPosBuffers[Index], ERHIAccess::SRVMask, Buffers.NumRenderVerts, OutPositions, Name);
	}

	FVector4f DecodePackedTangent(uint32 Word)
	{
		// Byte Byte of Word, lowest first, is read as a signed 8-bit value over 127: 0x7F gives
		// 1.0, 0x81 gives -1.0, 0x80 gives about -1.008.
		const auto Component = [Word](int32 Byte) { return float(int8(uint8(Word >> (8 * Byte)))) / 127.0f; };
		return FVector4f(Component(0), Component(1), Component(2), Component(3));
	}
}

bool FSubdivRenderBuffers::DebugReadbackRenderPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions)
{
	check(IsInGameThread());
	if (GetReadableRenderVerts(Info) <= 0)
	{
		return false;
	}
	TArray<FVector3f> Positions;
	bool bSucceeded = false;
	// The lambda holds pointers to these stack locals; they are still alive when it runs only
	// because FlushRenderingCommands below waits for it.
	ENQUEUE_RENDER_COMMAND(SubdivRenderUnweldedReadback)
	([Info, PositionsPtr = &Positions, SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = ReadFromFreshBuffers(RHICmdList, Info, [&](const FSubdivRenderBuffers& Buffers) {
			return ReadPositions(RHICmdList, Buffers, 0, *PositionsPtr, TEXT("SubdivRenderUnweldedRB"));
		});
	});
	// Blocks until the render command has run, so bSucceeded and Positions hold its results.
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		return false;
	}
	OutPositions = MoveTemp(Positions);
	return true;
}

bool FSubdivRenderBuffers::DebugReadbackBothPositions(USubdivInfo* Info, TArray<FVector3f>& OutPositions0, TArray<FVector3f>& OutPositions1)
{
	check(IsInGameThread());
	if (GetReadableRenderVerts(Info) <= 0)
	{
		return false;
	}
	TArray<FVector3f> Positions[2];
	bool bSucceeded = false;
	ENQUEUE_RENDER_COMMAND(SubdivRenderBothPositionsReadback)
	([Info, &Positions, SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = ReadFromFreshBuffers(RHICmdList, Info, [&](const FSubdivRenderBuffers& Buffers) {
			// The && short-circuits: buffer 1 is read only if buffer 0 was read, and either
			// failure leaves both outputs untouched.
			return ReadPositions(RHICmdList, Buffers, 0, Positions[0], TEXT("SubdivRenderPos0RB"))
				&& ReadPositions(RHICmdList, Buffers, 1, Positions[1], TEXT("SubdivRenderPos1RB"));
		});
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		return false;
	}
	OutPositions0 = MoveTemp(Positions[0]);
	OutPositions1 = MoveTemp(Positions[1]);
	return true;
}

bool FSubdivRenderBuffers::DebugReadbackFromCage(USubdivInfo* Info, const TArray<FVector3f>& Cage, TArray<FVector3f>& OutPositions)
{
	check(IsInGameThread());
	if (GetReadableRenderVerts(Info) <= 0)
	{
		return false;
	}
	TArray<FVector3f> Positions;
	bool bSucceeded = false;
	// Cage is copied into the command, so the caller's array is not read from the render thread.
	ENQUEUE_RENDER_COMMAND(SubdivFromCageReadback)
	([Info, CageCopy = Cage, PositionsPtr = &Positions, SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = ReadFromFreshBuffers(RHICmdList, Info, [&](FSubdivRenderBuffers& Buffers) {
			FRDGBuilder GraphBuilder(RHICmdList);
			// Evaluates the cage into position buffer 0; Execute runs the graph before the
			// read-back, so the read sees the dispatch's output.
			const bool bDispatched = Buffers.DispatchFromCage(GraphBuilder, CageCopy, 0);
			GraphBuilder.Execute();
			return bDispatched && ReadPositions(RHICmdList, Buffers, 0, *PositionsPtr, TEXT("SubdivFromCageRB"));
		});
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		return false;
	}
	OutPositions = MoveTemp(Positions);
	return true;
}

bool FSubdivRenderBuffers::DebugReadbackRenderTangents(USubdivInfo* Info, TArray<FVector4f>& OutTangentX, TArray<FVector3f>& OutNormals)
{
	check(IsInGameThread());
	if (GetReadableRenderVerts(Info) <= 0)
	{
		return false;
	}
	TArray<uint32> Words;
	TArray<FVector3f> Normals;
	bool bSucceeded = false;
	ENQUEUE_RENDER_COMMAND(SubdivRenderTangentReadback)
	([Info, WordsPtr = &Words, NormalsPtr = &Normals, SucceededPtr = &bSucceeded](FRHICommandListImmediate& RHICmdList) {
		*SucceededPtr = ReadFromFreshBuffers(RHICmdList, Info, [&](const FSubdivRenderBuffers& Buffers) {
			// Tangent X is read as one packed uint32 per vertex; normals are read from a buffer in
			// the compute SRV state.
			return SubdivGpuReadback::ReadElements(RHICmdList, Buffers.TangentXBuffer, ERHIAccess::SRVMask, Buffers.NumRenderVerts, *WordsPtr,
					   TEXT("SubdivRenderTangentXRB"))
				&& SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderNormalBuffer, ERHIAccess::SRVCompute, Buffers.NumRenderVerts, *NormalsPtr,
					TEXT("SubdivRenderNormalRB"));
		});
	});
	FlushRenderingCommands();
	if (!bSucceeded)
	{
		return false;
	}
	// Unpacking runs on the game thread after the flush: one FVector4f per word read.
	OutTangentX.SetNumUninitialized(Words.Num());
	for (int32 Vertex = 0; Vertex < Words.Num(); ++Vertex)
	{
		OutTangentX[Vertex] = DecodePackedTangent(Words[Vertex]);
	}
	OutNormals = MoveTemp(Normals);
	return true;
}
