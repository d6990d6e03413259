#include "SubdivGpuReadback.h"

#include "RHICommandList.h"
#include "RHIResources.h"

namespace SubdivGpuReadback
{
	bool ReadBytes(FRHICommandListImmediate& RHICmdList, FRHIBuffer* Buffer, ERHIAccess RestingState, uint32 NumBytes, void* Dest,
		const TCHAR* Name)
	{
		if (Buffer == nullptr || NumBytes > Buffer->GetSize())
		{
			return false;
		}
		if (NumBytes == 0)
		{
			return true;
		}
		// A buffer that rests as a copy source needs no move; every other one goes back where its users expect it.
		const bool bMoves = RestingState != ERHIAccess::CopySrc;
		FRHIGPUBufferReadback Readback(Name);
		if (bMoves)
		{
			RHICmdList.Transition(FRHITransitionInfo(Buffer, RestingState, ERHIAccess::CopySrc));
		}
		Readback.EnqueueCopy(RHICmdList, Buffer, NumBytes);
		if (bMoves)
		{
			RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::CopySrc, RestingState));
		}
		RHICmdList.SubmitCommandsAndFlushGPU();
		const void* Data = Readback.IsReady() ? Readback.Lock(NumBytes) : nullptr;
		if (Data == nullptr)
		{
			return false;
		}
		FMemory::Memcpy(Dest, Data, NumBytes);
		Readback.Unlock();
		return true;
	}
}
