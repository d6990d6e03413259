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
	if (!Staging || Staging->GetSize() < Bytes)
	{
		FRHIResourceCreateInfo CreateInfo(TEXT("ReadbackStaging"));
		Staging = RHICmdList.CreateBuffer(Bytes, BUF_None, 0, ERHIAccess::CopyDest, CreateInfo);
		if (!Staging)
		{
			return;
		}
	}
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	VkBufferCopy Region{0, 0, Bytes};
	vkCmdCopyBuffer(CommandBuffer, static_cast<FVulkanBuffer*>(SourceBuffer)->Raw.Buffer, static_cast<FVulkanBuffer*>(Staging.GetReference())->Raw.Buffer, 1, &Region);
	VkMemoryBarrier ToHost{};
	ToHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
	ToHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
	ToHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
	vkCmdPipelineBarrier(CommandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &ToHost, 0, nullptr, 0, nullptr);
	CopiedBytes = Bytes;
	CopySerial = GVulkanRHI->RecordingSerial();
}

bool FRHIGPUBufferReadback::IsReady() const
{
	if (!GVulkanRHI || CopySerial == 0)
	{
		return false;
	}
	// Finding out retires submissions, which is the rendering thread's work.
	if (!FRHICommandListImmediate::Get().CheckRenderingThread(TEXT("FRHIGPUBufferReadback::IsReady")))
	{
		return false;
	}
	GVulkanRHI->Retire(false);
	return GVulkanRHI->CompletedSerial >= CopySerial;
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
	bLocked = true;
	return static_cast<FVulkanBuffer*>(Staging.GetReference())->Raw.Mapped;
}

void FRHIGPUBufferReadback::Unlock()
{
	bLocked = false;
}
