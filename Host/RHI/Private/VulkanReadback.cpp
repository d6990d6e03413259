/*
 * Copies a GPU buffer, or a 2D colour region of a texture, into a staging buffer on the rendering
 * thread, then lets the caller poll for completion and map the result. Each readback object
 * creates its staging buffer on the first EnqueueCopy and reuses it for later copies. EnqueueCopy
 * records the copy and its size, IsReady asks the staging buffer whether the submitted copy has
 * completed, Lock maps it only once IsReady holds, and Unlock releases that mapping. Invalid
 * requests are reported through ReportUsageError and return without recording a copy.
 */
#include "RHICommandList.h"

#include "RHI.h"
#include "RHIControl.h"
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
	// Zero means the whole buffer: with a 4096-byte source, NumBytes 0 copies 4096 bytes, while
	// NumBytes 5000 is refused just below.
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
	// Two shared counters decide the fate of pending copies. A "kept" token is taken first, and
	// only when none was available is a "lost" token taken. For example, with Kept 1 and Lost 2,
	// this call takes the kept token and copies normally; the next call finds Kept 0, drops Lost
	// to 1 and loses its copy. Each weak compare-exchange that fails reloads the current value, so
	// the loop ends at zero or after exactly one decrement.
	int32 PendingKept = GRHIControl.PendingKeptBufferReadbacks.load();
	while (PendingKept > 0 && !GRHIControl.PendingKeptBufferReadbacks.compare_exchange_weak(PendingKept, PendingKept - 1))
	{
	}
	int32 PendingLost = PendingKept > 0 ? 0 : GRHIControl.PendingLostBufferReadbacks.load();
	while (PendingLost > 0 && !GRHIControl.PendingLostBufferReadbacks.compare_exchange_weak(PendingLost, PendingLost - 1))
	{
	}
	// A lost copy records nothing, and bCopyLost keeps IsReady false from then on, so Lock reports
	// an error instead of mapping stale data.
	if (PendingLost > 0)
	{
		bCopyLost = true;
		return;
	}
	RHICmdList.CopyToStagingBuffer(SourceBuffer, Staging, 0, Bytes);
	// The byte count comes back from the staging buffer after the copy is recorded; Lock checks
	// requested sizes against it.
	CopiedBytes = ToVulkan(Staging.GetReference())->CopiedBytes;
}

bool FRHIGPUBufferReadback::IsReady() const
{
	// Readiness needs an RHI, a staging buffer from an earlier EnqueueCopy, and a copy that was
	// not lost.
	if (!GVulkanRHI || !Staging || bCopyLost)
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
	// A lock may cover less than was copied, but never more.
	if (NumBytes > CopiedBytes)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': lock of %u bytes, %u copied"), *Name, NumBytes, CopiedBytes));
		return nullptr;
	}
	void* Data = FRHICommandListImmediate::Get().LockStagingBuffer(Staging, 0, NumBytes);
	// Only a successful map sets bLocked, so Unlock never releases a mapping that was not made,
	// and a second Unlock does nothing.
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

FRHIGPUTextureReadback::FRHIGPUTextureReadback(const FString& InName)
	: Name(InName) {}

FRHIGPUTextureReadback::~FRHIGPUTextureReadback() = default;

void FRHIGPUTextureReadback::EnqueueCopy(FRHICommandListImmediate& RHICmdList, FRHITexture* SourceTexture, const FIntVector& SourcePosition, uint32 SourceSlice,
	const FIntVector& Size)
{
	check(GVulkanRHI);
	if (!RHICmdList.CheckRenderingThread(TEXT("FRHIGPUTextureReadback::EnqueueCopy")) || !RHICmdList.CheckOutsideRenderPass(TEXT("FRHIGPUTextureReadback::EnqueueCopy")))
	{
		return;
	}
	if (!SourceTexture)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s' of a null texture"), *Name));
		return;
	}
	const FIntPoint Extent = SourceTexture->GetSizeXY();
	// A non-positive size means "to the edge": a 256 x 128 texture read from (10, 20) with Size 0
	// x 0 gives 246 x 108 pixels.
	const int32 Width = Size.X > 0 ? Size.X : Extent.X - SourcePosition.X;
	const int32 Height = Size.Y > 0 ? Size.Y : Extent.Y - SourcePosition.Y;
	// Only slice 0 of a 2D image is read, and the whole region must lie inside the texture.
	if (SourceSlice != 0 || SourcePosition.Z != 0 || SourcePosition.X < 0 || SourcePosition.Y < 0 || Width <= 0 || Height <= 0
		|| SourcePosition.X + Width > Extent.X || SourcePosition.Y + Height > Extent.Y)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': %d x %d pixels at (%d, %d) are not inside '%s' (%d x %d)"), *Name, Width, Height,
			SourcePosition.X, SourcePosition.Y, *SourceTexture->GetName(), Extent.X, Extent.Y));
		return;
	}
	// Only the colour aspect is copied below, so depth and stencil formats are refused here.
	if (IsDepthOrStencilFormat(SourceTexture->GetFormat()))
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': '%s' is a depth texture, which is not read back"), *Name, *SourceTexture->GetName()));
		return;
	}
	if (!RHICmdList.CheckTextureState(SourceTexture, ERHIAccess::CopySrc, "a read-back copy"))
	{
		return;
	}
	if (!Staging)
	{
		Staging = RHICreateStagingBuffer();
	}
	FVulkanStagingBuffer* StagingBuffer = ToVulkan(Staging.GetReference());
	// Copying into a staging buffer that is still mapped would change memory the caller is
	// reading, so it is refused.
	if (StagingBuffer->bLocked)
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s': copy while locked"), *Name));
		return;
	}
	const uint32 PixelBytes = GetPixelFormatBytes(SourceTexture->GetFormat());
	// For example, 246 x 108 pixels at 4 bytes each come to 106272 bytes.
	const uint32 NumBytes = uint32(Width) * uint32(Height) * PixelBytes;
	// If the staging buffer cannot hold the region, the copy is abandoned and the previous copy's
	// dimensions stay recorded.
	if (!StagingBuffer->Reserve(NumBytes))
	{
		return;
	}
	VkBufferImageCopy Region{};
	Region.bufferOffset = 0;
	// Zero row length and height: rows are packed tightly.
	Region.imageSubresource = VkImageSubresourceLayers{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
	Region.imageOffset = VkOffset3D{SourcePosition.X, SourcePosition.Y, 0};
	Region.imageExtent = VkExtent3D{uint32(Width), uint32(Height), 1};
	FVulkanTexture* Texture = ToVulkan(SourceTexture);
	vkCmdCopyImageToBuffer(GVulkanRHI->GetCommandBuffer(), Texture->Image, Texture->Layout, StagingBuffer->Raw.Buffer, 1, &Region);
	StagingBuffer->MarkCopied(NumBytes);
	// These are recorded only after the copy is in the command buffer; Lock and GetGPUSizeBytes
	// size the mapping from them.
	CopiedWidth = Width;
	CopiedHeight = Height;
	BytesPerPixel = PixelBytes;
}

bool FRHIGPUTextureReadback::IsReady() const
{
	if (!GVulkanRHI || !Staging || !FRHICommandListImmediate::Get().CheckRenderingThread(TEXT("FRHIGPUTextureReadback::IsReady")))
	{
		return false;
	}
	return ToVulkan(Staging.GetReference())->IsCopyComplete();
}

void* FRHIGPUTextureReadback::Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight)
{
	if (!IsReady())
	{
		ReportUsageError(FString::Printf(TEXT("Readback '%s' locked before its copy finished"), *Name));
		return nullptr;
	}
	// Rows were copied tightly packed, so the mapped size is width x height x pixel bytes, and the
	// row pitch equals the copied width.
	void* Data = FRHICommandListImmediate::Get().LockStagingBuffer(Staging, 0, uint32(CopiedWidth) * uint32(CopiedHeight) * BytesPerPixel);
	bLocked = Data != nullptr;
	OutRowPitchInPixels = CopiedWidth;
	if (OutBufferHeight)
	{
		*OutBufferHeight = CopiedHeight;
	}
	return Data;
}

void FRHIGPUTextureReadback::Unlock()
{
	if (bLocked)
	{
		FRHICommandListImmediate::Get().UnlockStagingBuffer(Staging);
	}
	bLocked = false;
}

uint64 FRHIGPUTextureReadback::GetGPUSizeBytes() const
{
	// Widened to 64 bits, so a large region cannot overflow the product that the 32-bit lock size
	// uses.
	return uint64(CopiedWidth) * uint64(CopiedHeight) * BytesPerPixel;
}
