#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

#include <limits>

class FRHIBuffer;
class FRHICommandListImmediate;

/** Synchronous copies of GPU buffers to the CPU, for inspection and checks; never part of a frame. */
namespace SubdivGpuReadback
{
	/**
	 * Copies the first NumBytes of Buffer into Dest (NumBytes bytes) through a read-back named Name: Buffer
	 * moves from RestingState to CopySrc for the copy and back to RestingState, and the call blocks until
	 * the GPU is idle. False, Dest untouched, when NumBytes exceeds the buffer or the copy produced nothing.
	 * On the thread that records the immediate command list (the render thread).
	 */
	CORVANE_API bool ReadBytes(FRHICommandListImmediate& RHICmdList, FRHIBuffer* Buffer, ERHIAccess RestingState, uint32 NumBytes, void* Dest,
		const TCHAR* Name);

	/** The first NumElements elements of Buffer into OutElements (replaced); as ReadBytes, OutElements untouched on failure. */
	template <typename ElementType>
	bool ReadElements(FRHICommandListImmediate& RHICmdList, FRHIBuffer* Buffer, ERHIAccess RestingState, int32 NumElements,
		TArray<ElementType>& OutElements, const TCHAR* Name)
	{
		if (NumElements < 0 || uint64(NumElements) * sizeof(ElementType) > uint64(std::numeric_limits<uint32>::max()))
		{
			return false;
		}
		TArray<ElementType> Elements;
		Elements.SetNumUninitialized(NumElements);
		if (!ReadBytes(RHICmdList, Buffer, RestingState, uint32(NumElements * sizeof(ElementType)), Elements.GetData(), Name))
		{
			return false;
		}
		OutElements = MoveTemp(Elements);
		return true;
	}
}
