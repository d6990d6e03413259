#include "RHICommandList.h"

#include "RHI.h"
#include "VulkanResources.h"

FRHIGPUBufferReadback::FRHIGPUBufferReadback(const FString& InName)
	: Name(InName) {}

FRHIGPUBufferReadback::~FRHIGPUBufferReadback() = default;

void FRHIGPUBufferReadback::EnqueueCopy(FRHICommandListImmediate& RHICmdList, FRHIBuffer* SourceBuffer, uint32 NumBytes)
{
	check(GVulkanRHI);
	if (!RHICmdList.CheckRenderingThread(TEXT("FRHIGPUBufferReadback::EnqueueCopy")))
	{
		return;
	}
	if (!SourceBuffer)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s' of a null buffer"), *Name));
		return;
	}
	const uint32 Bytes = NumBytes ? NumBytes : SourceBuffer->GetSize();
	if (Bytes > SourceBuffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': %u bytes from '%s' of %u"), *Name, Bytes, *SourceBuffer->GetName(), SourceBuffer->GetSize()));
		return;
	}
	if (!RHICmdList.CheckBufferState(SourceBuffer, ERHIAccess::CopySrc, "a read-back copy"))
	{
		return;
	}
	if (!Staging)
	{
		Staging = RHICreateStagingBuffer();
	}
	RHICmdList.CopyToStagingBuffer(SourceBuffer, Staging, 0, Bytes);
	CopiedBytes = ToVulkan(Staging.GetReference())->CopiedBytes;
}

bool FRHIGPUBufferReadback::IsReady() const
{
	if (!GVulkanRHI || !Staging)
	{
		return false;
	}
	// Finding out retires submissions, which is the rendering thread's work.
	if (!FRHICommandListImmediate::Get().CheckRenderingThread(TEXT("FRHIGPUBufferReadback::IsReady")))
	{
		return false;
	}
	return ToVulkan(Staging.GetReference())->IsCopyComplete();
}

void* FRHIGPUBufferReadback::Lock(uint32 NumBytes)
{
	if (!IsReady())
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s' locked before its copy finished"), *Name));
		return nullptr;
	}
	if (NumBytes > CopiedBytes)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': lock of %u bytes, %u copied"), *Name, NumBytes, CopiedBytes));
		return nullptr;
	}
	void* Data = FRHICommandListImmediate::Get().LockStagingBuffer(Staging, 0, NumBytes);
	bLocked = Data != nullptr;
	return Data;
}

void FRHIGPUBufferReadback::Unlock()
{
	if (bLocked)
	{
		FRHICommandListImmediate::Get().UnlockStagingBuffer(Staging);
	}
	bLocked = false;
}
