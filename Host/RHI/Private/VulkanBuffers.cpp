#include "RHI.h"
#include "VulkanBarriers.h"
#include "VulkanResources.h"

#include <cstring>

VkFormat ToVkFormat(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
	case PF_R32_UINT: return VK_FORMAT_R32_UINT;
	case PF_R32_SINT: return VK_FORMAT_R32_SINT;
	case PF_G32R32F: return VK_FORMAT_R32G32_SFLOAT;
	case PF_R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
	case PF_A32B32G32R32F: return VK_FORMAT_R32G32B32A32_SFLOAT;
	case PF_R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
	default: return VK_FORMAT_UNDEFINED;
	}
}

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
	const FString Name = CreateInfo.DebugName ? FString(CreateInfo.DebugName) : FString(TEXT("Unnamed"));
	if (Size == 0)
	{
		ReportUsageError(FString::Printf(TEXT("Buffer '%s': size must be greater than 0"), *Name));
		return nullptr;
	}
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
	TRefCountPtr<FVulkanBuffer> Buffer = new FVulkanBuffer(Size, Stride, Usage, ResourceState, Name);
	if (!GVulkanRHI->CreateRawBuffer(Size, Buffer->Raw))
	{
		return nullptr;
	}
	// A new buffer is used by no command yet, so its initial data can be written directly.
	if (CreateInfo.ResourceArray)
	{
		const uint32 Bytes = CreateInfo.ResourceArray->GetResourceDataSize();
		if (Bytes > Size)
		{
			ReportUsageError(FString::Printf(TEXT("Buffer '%s': initial data of %u bytes exceeds its size %u"), *Name, Bytes, Size));
			return nullptr;
		}
		std::memcpy(Buffer->Raw.Mapped, CreateInfo.ResourceArray->GetResourceData(), Bytes);
		std::memset(Buffer->Raw.Mapped + Bytes, 0, Size - Bytes);
	}
	else
	{
		std::memset(Buffer->Raw.Mapped, 0, Size);
	}
	return FBufferRHIRef(Buffer.GetReference());
}

namespace
{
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
			if (FormatBytes == 0 || VulkanFormat == VK_FORMAT_UNDEFINED)
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': unsupported format %d"), ViewName, *Buffer->GetName(), int32(Format)));
				return nullptr;
			}
			VkFormatProperties Properties;
			vkGetPhysicalDeviceFormatProperties(GVulkanRHI->PhysicalDevice, VulkanFormat, &Properties);
			const VkFormatFeatureFlags Feature = bUAV ? VK_FORMAT_FEATURE_STORAGE_TEXEL_BUFFER_BIT : VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT;
			if (!(Properties.bufferFeatures & Feature))
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': the device cannot use %s in a texel buffer"), ViewName, *Buffer->GetName(), GetPixelFormatName(Format)));
				return nullptr;
			}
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
			if (VulkanFailed(vkCreateBufferView(GVulkanRHI->Device, &Info, nullptr, &View->TexelView), "vkCreateBufferView"))
			{
				return nullptr;
			}
			return TRefCountPtr<ViewType>(View.GetReference());
		}
		const bool bStructured = EnumHasAnyFlags(Buffer->GetUsage(), BUF_StructuredBuffer);
		const bool bByteAddress = EnumHasAnyFlags(Buffer->GetUsage(), BUF_ByteAddressBuffer);
		if (!bStructured && !bByteAddress)
		{
			ReportUsageError(FString::Printf(TEXT("%s of '%s' without a format needs BUF_StructuredBuffer or BUF_ByteAddressBuffer"), ViewName, *Buffer->GetName()));
			return nullptr;
		}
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

void* FRHICommandListImmediate::LockBuffer(FRHIBuffer* BufferRHI, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("LockBuffer")))
	{
		return nullptr;
	}
	FVulkanBuffer* Buffer = static_cast<FVulkanBuffer*>(BufferRHI);
	if (!Buffer || Buffer->bLocked)
	{
		ReportUsageError(Buffer ? FString::Printf(TEXT("Buffer '%s' is already locked"), *Buffer->GetName()) : FString(TEXT("Lock of a null buffer")));
		return nullptr;
	}
	if (SizeRHI == 0 || uint64(Offset) + SizeRHI > Buffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("Lock of '%s': range [%u, %u) outside its %u bytes"), *Buffer->GetName(), Offset, Offset + SizeRHI, Buffer->GetSize()));
		return nullptr;
	}
	Buffer->bLocked = true;
	Buffer->LockOffset = Offset;
	Buffer->LockSize = SizeRHI;
	Buffer->bLockedForWrite = LockMode != RLM_ReadOnly;
	if (LockMode == RLM_ReadOnly)
	{
		// The CPU may only look once every recorded write has landed.
		GVulkanRHI->WaitIdle();
		return Buffer->Raw.Mapped + Offset;
	}
	if (!GVulkanRHI->CreateRawBuffer(SizeRHI, Buffer->LockStaging))
	{
		Buffer->bLocked = false;
		return nullptr;
	}
	return Buffer->LockStaging.Mapped;
}

void FRHICommandListImmediate::UnlockBuffer(FRHIBuffer* BufferRHI)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("UnlockBuffer")))
	{
		return;
	}
	FVulkanBuffer* Buffer = static_cast<FVulkanBuffer*>(BufferRHI);
	if (!Buffer || !Buffer->bLocked)
	{
		ReportUsageError(Buffer ? FString::Printf(TEXT("Unlock of '%s', which is not locked"), *Buffer->GetName()) : FString(TEXT("Unlock of a null buffer")));
		return;
	}
	Buffer->bLocked = false;
	if (!Buffer->bLockedForWrite)
	{
		return;
	}
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	// The upload sits between earlier and later commands whatever the buffer's tracked state.
	FullBarrier(CommandBuffer);
	VkBufferCopy Region{0, Buffer->LockOffset, Buffer->LockSize};
	vkCmdCopyBuffer(CommandBuffer, Buffer->LockStaging.Buffer, Buffer->Raw.Buffer, 1, &Region);
	FullBarrier(CommandBuffer);
	// The staging memory is freed with a stand-in object once this submission completes.
	struct FStagingHolder final : FRHIResource
	{
		FVulkanRawBuffer Raw;
		virtual ~FStagingHolder() override
		{
			if (GVulkanRHI)
			{
				GVulkanRHI->DestroyRawBuffer(Raw);
			}
		}
	};
	FStagingHolder* Holder = new FStagingHolder;
	Holder->Raw = Buffer->LockStaging;
	Buffer->LockStaging = FVulkanRawBuffer{};
	Holder->AddRef();
	Holder->Release();
}

void FRHICommandListImmediate::CopyBufferRegion(FRHIBuffer* DestBuffer, uint64 DstOffset, FRHIBuffer* SourceBuffer, uint64 SrcOffset, uint64 NumBytes)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("CopyBufferRegion")))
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
