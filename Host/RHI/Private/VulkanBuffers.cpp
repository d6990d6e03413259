/*
 * Implements buffer creation, SRV and UAV views over buffers, CPU locks and buffer copies for the
 * immediate command list, plus staging buffers for reading results back without stalling. Entry
 * points that record GPU work first check that they run on the rendering thread, and most also
 * check that no render pass is open; a failed check or bad argument is sent to ReportUsageError
 * and the call returns null or does nothing. A write lock hands out a CPU shadow array that is
 * uploaded at unlock, while a read lock copies the range into a readback buffer and waits for the
 * GPU. Staging reads are asynchronous: CopyToStagingBuffer records a copy and a submission serial,
 * and LockStagingBuffer refuses until that serial has completed.
 */
#include "RHI.h"
#include "VulkanBarriers.h"
#include "VulkanResources.h"

#include <cstring>

// Forwards to the immediate command list so the free function gets the same thread and argument
// checks.
FBufferRHIRef RHICreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo)
{
	return FRHICommandListImmediate::Get().CreateBuffer(Size, Usage, Stride, ResourceState, CreateInfo);
}

FBufferRHIRef FRHICommandListImmediate::CreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("CreateBuffer")))
	{
		return nullptr;
	}
	// Every error below names the buffer by this string, so unnamed buffers all read as 'Unnamed'.
	const FString Name = CreateInfo.DebugName ? FString(CreateInfo.DebugName) : FString(TEXT("Unnamed"));
	if (Size == 0)
	{
		ReportUsageError(FString::Printf(TEXT("Buffer '%s': size must be greater than 0"), *Name));
		return nullptr;
	}
	// The || short-circuits, so a zero stride is refused before the modulo can divide by it; for
	// example Size 100 with Stride 16 leaves 4 and is refused, while 96 is accepted.
	if (EnumHasAnyFlags(Usage, BUF_StructuredBuffer) && (Stride == 0 || Size % Stride != 0))
	{
		ReportUsageError(FString::Printf(TEXT("Structured buffer '%s': size %u is not a multiple of stride %u"), *Name, Size, Stride));
		return nullptr;
	}
	if (EnumHasAnyFlags(Usage, BUF_ByteAddressBuffer) && Size % 4 != 0)
	{
		ReportUsageError(FString::Printf(TEXT("Byte-address buffer '%s': size %u is not a multiple of 4"), *Name, Size));
		return nullptr;
	}
	if (ResourceState == ERHIAccess::Unknown)
	{
		// As the engine picks a default from the usage: writable buffers start ready for UAV work.
		ResourceState = EnumHasAnyFlags(Usage, BUF_UnorderedAccess) ? ERHIAccess::UAVCompute
			: EnumHasAnyFlags(Usage, BUF_ShaderResource)            ? ERHIAccess::SRVCompute
																	: ERHIAccess::CopyDest;
	}
	// Stays 0 without a resource array, which selects the zero fill further down.
	uint32 InitialBytes = 0;
	if (CreateInfo.ResourceArray)
	{
		InitialBytes = CreateInfo.ResourceArray->GetResourceDataSize();
		if (InitialBytes > Size)
		{
			ReportUsageError(FString::Printf(TEXT("Buffer '%s': initial data of %u bytes exceeds its size %u"), *Name, InitialBytes, Size));
			return nullptr;
		}
	}
	// If CreateRawBuffer fails, the early return drops this reference and the half-made object
	// goes with it.
	TRefCountPtr<FVulkanBuffer> Buffer = new FVulkanBuffer(Size, Stride, Usage, ResourceState, Name);
	if (!GVulkanRHI->CreateRawBuffer(Size, EVulkanMemoryUse::DeviceLocal, Buffer->Raw))
	{
		return nullptr;
	}
	// The contents are written by the first commands of the buffer's life, before anything else can use it.
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetSetupCommandBuffer();
	// The upload covers the whole Size, not just the initial data, so one copy writes every byte;
	// for Size 64 with 40 initial bytes, the last 24 bytes are zeroed in upload memory.
	if (InitialBytes > 0)
	{
		FVulkanUploadSpace Upload;
		if (!GVulkanRHI->AllocateUpload(Size, 16, Upload))
		{
			return nullptr;
		}
		std::memcpy(Upload.Mapped, CreateInfo.ResourceArray->GetResourceData(), InitialBytes);
		std::memset(Upload.Mapped + InitialBytes, 0, Size - InitialBytes);
		const VkBufferCopy Region{Upload.Offset, 0, Size};
		vkCmdCopyBuffer(CommandBuffer, Upload.Buffer, Buffer->Raw.Buffer, 1, &Region);
	}
	else
	{
		// Without initial data the whole buffer is filled with zeros, so its first contents are
		// defined either way.
		vkCmdFillBuffer(CommandBuffer, Buffer->Raw.Buffer, 0, VK_WHOLE_SIZE, 0);
	}
	// Both the copy path and the fill path end with this barrier before the buffer is handed out.
	TransferBarrier(CommandBuffer);
	return FBufferRHIRef(Buffer.GetReference());
}

namespace
{
	// Shared by all four view creators. bTyped picks a texel-buffer view with a VkBufferView and a
	// format; otherwise the view needs a structured or byte-address buffer and has no Vulkan
	// object of its own. Both kinds always start at offset 0.
	template <typename ViewType>
	TRefCountPtr<ViewType> CreateView(FRHIBuffer* Buffer, bool bTyped, EPixelFormat Format, bool bUAV)
	{
		check(GVulkanRHI);
		if (!Buffer)
		{
			ReportUsageError(TEXT("A view needs a buffer"));
			return nullptr;
		}
		const TCHAR* ViewName = bUAV ? TEXT("UAV") : TEXT("SRV");
		// UAVs need BUF_UnorderedAccess and SRVs need BUF_ShaderResource, whatever other usage
		// flags are present.
		const EBufferUsageFlags Needed = bUAV ? BUF_UnorderedAccess : BUF_ShaderResource;
		if (!EnumHasAnyFlags(Buffer->GetUsage(), Needed))
		{
			ReportUsageError(FString::Printf(TEXT("Buffer '%s' lacks %s for a %s"), *Buffer->GetName(),
				bUAV ? TEXT("BUF_UnorderedAccess") : TEXT("BUF_ShaderResource"), ViewName));
			return nullptr;
		}
		const VkPhysicalDeviceLimits& Limits = GVulkanRHI->Properties.limits;
		if (bTyped)
		{
			const uint32 FormatBytes = GetPixelFormatBytes(Format);
			const VkFormat VulkanFormat = ToVkFormat(Format);
			// A zero byte size is refused here, which also keeps the element division below from
			// dividing by zero.
			if (FormatBytes == 0 || VulkanFormat == VK_FORMAT_UNDEFINED)
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': unsupported format %d"), ViewName, *Buffer->GetName(), int32(Format)));
				return nullptr;
			}
			VkFormatProperties Properties;
			vkGetPhysicalDeviceFormatProperties(GVulkanRHI->PhysicalDevice, VulkanFormat, &Properties);
			// The device must support the format as a storage texel buffer for UAVs, or as a
			// uniform texel buffer for SRVs.
			const VkFormatFeatureFlags Feature = bUAV ? VK_FORMAT_FEATURE_STORAGE_TEXEL_BUFFER_BIT : VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT;
			if (!(Properties.bufferFeatures & Feature))
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': the device cannot use %s in a texel buffer"), ViewName, *Buffer->GetName(), GetPixelFormatName(Format)));
				return nullptr;
			}
			// Rounds down, so trailing bytes that do not fill an element fall outside the view; a
			// 100-byte buffer with a 16-byte format gives 6 elements and a 96-byte range.
			const uint32 Elements = Buffer->GetSize() / FormatBytes;
			if (Elements > Limits.maxTexelBufferElements)
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': %u elements exceed the device limit of %u"), ViewName, *Buffer->GetName(), Elements, Limits.maxTexelBufferElements));
				return nullptr;
			}
			TRefCountPtr<TVulkanView<ViewType>> View = new TVulkanView<ViewType>(Buffer, ERHIViewKind::Typed, Format, 0, Elements * FormatBytes);
			VkBufferViewCreateInfo Info{};
			Info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
			Info.buffer = static_cast<FVulkanBuffer*>(Buffer)->Raw.Buffer;
			Info.format = VulkanFormat;
			Info.offset = 0;
			Info.range = Elements * FormatBytes;
			// On failure the view object is released with its reference when the function returns.
			if (VulkanFailed(vkCreateBufferView(GVulkanRHI->Device, &Info, nullptr, &View->TexelView), "vkCreateBufferView"))
			{
				return nullptr;
			}
			return TRefCountPtr<ViewType>(View.GetReference());
		}
		// When both flags are set, the view is treated as structured.
		const bool bStructured = EnumHasAnyFlags(Buffer->GetUsage(), BUF_StructuredBuffer);
		const bool bByteAddress = EnumHasAnyFlags(Buffer->GetUsage(), BUF_ByteAddressBuffer);
		if (!bStructured && !bByteAddress)
		{
			ReportUsageError(FString::Printf(TEXT("%s of '%s' without a format needs BUF_StructuredBuffer or BUF_ByteAddressBuffer"), ViewName, *Buffer->GetName()));
			return nullptr;
		}
		// Untyped views always span the whole buffer, so the buffer size itself must fit the
		// storage range limit.
		if (Buffer->GetSize() > Limits.maxStorageBufferRange)
		{
			ReportUsageError(FString::Printf(TEXT("%s of '%s': %u bytes exceed the storage range limit of %u"), ViewName, *Buffer->GetName(), Buffer->GetSize(), Limits.maxStorageBufferRange));
			return nullptr;
		}
		return TRefCountPtr<ViewType>(new TVulkanView<ViewType>(Buffer, bStructured ? ERHIViewKind::Structured : ERHIViewKind::ByteAddress, PF_Unknown, 0, Buffer->GetSize()));
	}
} // namespace

FShaderResourceViewRHIRef RHICreateShaderResourceView(FRHIBuffer* Buffer)
{
	return CreateView<FRHIShaderResourceView>(Buffer, false, PF_Unknown, false);
}

FShaderResourceViewRHIRef RHICreateShaderResourceView(FRHIBuffer* Buffer, uint32 Stride, uint8 Format)
{
	// The stride has to equal the format's byte size, so a 4-byte format needs a stride of exactly
	// 4.
	if (Stride != GetPixelFormatBytes(EPixelFormat(Format)))
	{
		ReportUsageError(FString::Printf(TEXT("Typed SRV: stride %u does not match %s"), Stride, GetPixelFormatName(EPixelFormat(Format))));
		return nullptr;
	}
	return CreateView<FRHIShaderResourceView>(Buffer, true, EPixelFormat(Format), false);
}

FUnorderedAccessViewRHIRef RHICreateUnorderedAccessView(FRHIBuffer* Buffer, bool bUseUAVCounter, bool bAppendBuffer)
{
	if (bUseUAVCounter || bAppendBuffer)
	{
		ReportUsageError(TEXT("UAV counters and append buffers are not supported"));
		return nullptr;
	}
	return CreateView<FRHIUnorderedAccessView>(Buffer, false, PF_Unknown, true);
}

FUnorderedAccessViewRHIRef RHICreateUnorderedAccessView(FRHIBuffer* Buffer, uint8 Format)
{
	return CreateView<FRHIUnorderedAccessView>(Buffer, true, EPixelFormat(Format), true);
}

// Only one lock per buffer at a time. Write locks touch no GPU memory until UnlockBuffer, while
// read locks block until the GPU has copied the range back.
void* FRHICommandListImmediate::LockBuffer(FRHIBuffer* BufferRHI, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("LockBuffer")))
	{
		return nullptr;
	}
	if (!CheckOutsideRenderPass(TEXT("LockBuffer")))
	{
		return nullptr;
	}
	FVulkanBuffer* Buffer = static_cast<FVulkanBuffer*>(BufferRHI);
	if (!Buffer || Buffer->bLocked)
	{
		ReportUsageError(Buffer ? FString::Printf(TEXT("Buffer '%s' is already locked"), *Buffer->GetName()) : FString(TEXT("Lock of a null buffer")));
		return nullptr;
	}
	// The sum is taken in 64 bits so an offset near the top of the uint32 range cannot wrap around
	// and slip past the size check.
	if (SizeRHI == 0 || uint64(Offset) + SizeRHI > Buffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("Lock of '%s': range [%u, %u) outside its %u bytes"), *Buffer->GetName(), Offset, Offset + SizeRHI, Buffer->GetSize()));
		return nullptr;
	}
	Buffer->bLocked = true;
	Buffer->LockOffset = Offset;
	Buffer->LockSize = SizeRHI;
	// Every mode other than RLM_ReadOnly counts as a write lock.
	Buffer->bLockedForWrite = LockMode != RLM_ReadOnly;
	if (LockMode != RLM_ReadOnly)
	{
		// The shadow starts uninitialized and all LockSize bytes are uploaded at unlock, so a
		// writer must fill the whole locked range.
		Buffer->LockShadow.SetNumUninitialized(int32(SizeRHI));
		return Buffer->LockShadow.GetData();
	}
	if (!GVulkanRHI->CreateRawBuffer(SizeRHI, EVulkanMemoryUse::Readback, Buffer->LockReadback))
	{
		// Undoing the lock flag lets the caller try again.
		Buffer->bLocked = false;
		return nullptr;
	}
	// The copy sits after every recorded write whatever the buffer's tracked state, and the CPU looks once it has run.
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	FullBarrier(CommandBuffer);
	const VkBufferCopy Region{Offset, 0, SizeRHI};
	vkCmdCopyBuffer(CommandBuffer, Buffer->Raw.Buffer, Buffer->LockReadback.Buffer, 1, &Region);
	FullBarrier(CommandBuffer);
	// After the wait, Mapped holds the requested range, so the pointer can be read as soon as it
	// is returned.
	GVulkanRHI->WaitIdle();
	return Buffer->LockReadback.Mapped;
}

// A read lock only frees its readback copy, while a write lock uploads the shadow into the locked
// range with barriers on both sides.
void FRHICommandListImmediate::UnlockBuffer(FRHIBuffer* BufferRHI)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("UnlockBuffer")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("UnlockBuffer")))
	{
		return;
	}
	FVulkanBuffer* Buffer = static_cast<FVulkanBuffer*>(BufferRHI);
	if (!Buffer || !Buffer->bLocked)
	{
		ReportUsageError(Buffer ? FString::Printf(TEXT("Unlock of '%s', which is not locked"), *Buffer->GetName()) : FString(TEXT("Unlock of a null buffer")));
		return;
	}
	// The flag is cleared first, so a failed upload below still leaves the buffer unlocked, with
	// its GPU contents unchanged.
	Buffer->bLocked = false;
	if (!Buffer->bLockedForWrite)
	{
		// The GPU was idle when the lock returned and nothing recorded since reads the copy.
		GVulkanRHI->DestroyRawBuffer(Buffer->LockReadback);
		return;
	}
	FVulkanUploadSpace Upload;
	if (!GVulkanRHI->AllocateUpload(Buffer->LockSize, 16, Upload))
	{
		ReportUsageError(FString::Printf(TEXT("Unlock of '%s': no upload memory for %u bytes"), *Buffer->GetName(), Buffer->LockSize));
		return;
	}
	std::memcpy(Upload.Mapped, Buffer->LockShadow.GetData(), Buffer->LockSize);
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	// The upload sits between earlier and later commands whatever the buffer's tracked state.
	FullBarrier(CommandBuffer);
	// The shadow lands at LockOffset, so locking bytes 256 to 320 and unlocking rewrites only
	// those 64 bytes.
	const VkBufferCopy Region{Upload.Offset, Buffer->LockOffset, Buffer->LockSize};
	vkCmdCopyBuffer(CommandBuffer, Upload.Buffer, Buffer->Raw.Buffer, 1, &Region);
	FullBarrier(CommandBuffer);
}

// Recorded in command order with no barrier of its own, so the source must already be tracked as
// CopySrc and the destination as CopyDest through Transition.
void FRHICommandListImmediate::CopyBufferRegion(FRHIBuffer* DestBuffer, uint64 DstOffset, FRHIBuffer* SourceBuffer, uint64 SrcOffset, uint64 NumBytes)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("CopyBufferRegion")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("CopyBufferRegion")))
	{
		return;
	}
	if (!DestBuffer || !SourceBuffer || NumBytes == 0)
	{
		ReportUsageError(TEXT("CopyBufferRegion needs two buffers and a size"));
		return;
	}
	if (SrcOffset + NumBytes > SourceBuffer->GetSize() || DstOffset + NumBytes > DestBuffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("CopyBufferRegion from '%s' to '%s': range out of bounds"), *SourceBuffer->GetName(), *DestBuffer->GetName()));
		return;
	}
	// Copies within one buffer are refused even when the ranges do not overlap.
	if (DestBuffer == SourceBuffer)
	{
		ReportUsageError(FString::Printf(TEXT("CopyBufferRegion within '%s' is not supported"), *SourceBuffer->GetName()));
		return;
	}
	if (!CheckBufferState(SourceBuffer, ERHIAccess::CopySrc, "a copy source") || !CheckBufferState(DestBuffer, ERHIAccess::CopyDest, "a copy destination"))
	{
		return;
	}
	VkBufferCopy Region{SrcOffset, DstOffset, NumBytes};
	vkCmdCopyBuffer(GVulkanRHI->GetCommandBuffer(), static_cast<FVulkanBuffer*>(SourceBuffer)->Raw.Buffer, static_cast<FVulkanBuffer*>(DestBuffer)->Raw.Buffer, 1, &Region);
}

FStagingBufferRHIRef RHICreateStagingBuffer()
{
	// The buffer starts with no memory; Reserve allocates it on the first copy.
	return new FVulkanStagingBuffer;
}

// Keeps the current memory when it is already large enough; otherwise the old buffer goes to
// deferred destruction rather than being freed now, and a larger one replaces it.
bool FVulkanStagingBuffer::Reserve(uint32 NumBytes)
{
	if (Raw.Buffer && Raw.Size >= NumBytes)
	{
		return true;
	}
	GVulkanRHI->DeferDestroyRawBuffer(Raw);
	return GVulkanRHI->CreateRawBuffer(NumBytes, EVulkanMemoryUse::Readback, Raw);
}

bool FVulkanStagingBuffer::IsCopyComplete() const
{
	// A serial of 0 means no copy has ever been recorded into this buffer.
	if (CopySerial == 0)
	{
		return false;
	}
	// Retire is called first so that CompletedSerial reflects the GPU's progress before the
	// comparison.
	GVulkanRHI->Retire(false);
	return GVulkanRHI->CompletedSerial >= CopySerial;
}

// The barrier makes the transfer writes visible to host reads. The copy counts as done once the
// recording submission's serial completes.
void FVulkanStagingBuffer::MarkCopied(uint32 NumBytes)
{
	VkMemoryBarrier ToHost{};
	ToHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
	ToHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
	ToHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
	vkCmdPipelineBarrier(GVulkanRHI->GetCommandBuffer(), VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &ToHost, 0, nullptr, 0, nullptr);
	CopiedBytes = NumBytes;
	CopySerial = GVulkanRHI->RecordingSerial();
}

// Nothing here waits for the GPU; the caller polls LockStagingBuffer, which fails until the copy
// has run.
void FRHICommandListImmediate::CopyToStagingBuffer(FRHIBuffer* SourceBuffer, FRHIStagingBuffer* StagingBufferRHI, uint32 Offset, uint32 NumBytes)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("CopyToStagingBuffer")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("CopyToStagingBuffer")))
	{
		return;
	}
	FVulkanStagingBuffer* StagingBuffer = ToVulkan(StagingBufferRHI);
	if (!SourceBuffer || !StagingBuffer || NumBytes == 0 || uint64(Offset) + NumBytes > SourceBuffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("CopyToStagingBuffer from '%s': range [%u, %llu) is empty or outside the buffer"),
			SourceBuffer ? *SourceBuffer->GetName() : TEXT("(null)"), Offset, (unsigned long long)Offset + NumBytes));
		return;
	}
	// Reserve could replace the memory the CPU is reading through a lock, so a locked staging
	// buffer takes no new copy.
	if (StagingBuffer->bLocked)
	{
		ReportUsageError(FString::Printf(TEXT("CopyToStagingBuffer from '%s': the staging buffer is locked"), *SourceBuffer->GetName()));
		return;
	}
	if (!CheckBufferState(SourceBuffer, ERHIAccess::CopySrc, "a read-back copy") || !StagingBuffer->Reserve(NumBytes))
	{
		return;
	}
	// The source range lands at staging offset 0, so a copy from offset 256 of 64 bytes is later
	// read with a lock of offset 0 and size 64.
	const VkBufferCopy Region{Offset, 0, NumBytes};
	vkCmdCopyBuffer(GVulkanRHI->GetCommandBuffer(), ToVulkan(SourceBuffer)->Raw.Buffer, StagingBuffer->Raw.Buffer, 1, &Region);
	StagingBuffer->MarkCopied(NumBytes);
}

void* FRHICommandListImmediate::LockStagingBuffer(FRHIStagingBuffer* StagingBufferRHI, uint32 Offset, uint32 NumBytes)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("LockStagingBuffer")))
	{
		return nullptr;
	}
	FVulkanStagingBuffer* StagingBuffer = ToVulkan(StagingBufferRHI);
	if (!StagingBuffer || !StagingBuffer->IsCopyComplete())
	{
		ReportUsageError(TEXT("Staging buffer locked before a copy into it has run"));
		return nullptr;
	}
	// Offsets here are relative to the staging buffer, and the range must fit within the bytes of
	// the last copy.
	if (uint64(Offset) + NumBytes > StagingBuffer->CopiedBytes)
	{
		ReportUsageError(FString::Printf(TEXT("Staging buffer lock of [%u, %llu), %u bytes copied"), Offset, (unsigned long long)Offset + NumBytes, StagingBuffer->CopiedBytes));
		return nullptr;
	}
	StagingBuffer->bLocked = true;
	return StagingBuffer->Raw.Mapped + Offset;
}

// Clears the flag without checking that the buffer was locked, so an extra unlock does nothing.
void FRHICommandListImmediate::UnlockStagingBuffer(FRHIStagingBuffer* StagingBufferRHI)
{
	if (!CheckRenderingThread(TEXT("UnlockStagingBuffer")))
	{
		return;
	}
	if (StagingBufferRHI)
	{
		ToVulkan(StagingBufferRHI)->bLocked = false;
	}
}
