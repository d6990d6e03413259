/*
 * Chooses memory types and creates Vulkan buffers with their memory, keeping host-visible ones
 * mapped for their whole life, and hands out upload space for the submission being recorded. Small
 * uploads come from a ring that reuses only space the GPU has finished with, judged by
 * CompletedSerial and the recording serial. When the ring has no room, it either waits for older
 * work or doubles in size. Large uploads get their own buffer. Buffers that queued commands may
 * still read are destroyed through DeferDestroy rather than at once.
 */
#include "VulkanMemory.h"

#include "RHI.h"
#include "RHIControl.h"
#include "VulkanDynamicRHI.h"

#include <algorithm>
#include <cstring>

namespace
{
	// Alignment must be a power of two; AlignUp(10, 4) is 12 and AlignUp(12, 4) stays 12.
	VkDeviceSize AlignUp(VkDeviceSize Value, VkDeviceSize Alignment)
	{
		return (Value + Alignment - 1) & ~(Alignment - 1);
	}

} // namespace

uint32 FVulkanDynamicRHI::FindMemoryType(uint32 TypeBits, EVulkanMemoryUse Use) const
{
	VkMemoryPropertyFlags Required = 0;
	VkMemoryPropertyFlags Preferred = 0;
	switch (Use)
	{
	case EVulkanMemoryUse::DeviceLocal:
		Preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
		break;
	case EVulkanMemoryUse::Upload:
		Required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
		break;
	case EVulkanMemoryUse::Readback:
		Required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
		Preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
		break;
	}
	uint32 Fallback = UINT32_MAX;
	// Returns the first allowed type with both the required and the preferred flags, or failing
	// that, the first with the required flags. Device-local memory has no required flags, so any
	// allowed type can be its fallback; readback prefers cached memory but accepts uncached
	// coherent memory.
	for (uint32 Index = 0; Index < MemoryProperties.memoryTypeCount; ++Index)
	{
		const VkMemoryPropertyFlags Flags = MemoryProperties.memoryTypes[Index].propertyFlags;
		// Bit Index of TypeBits says whether the resource may use memory type Index.
		if (!(TypeBits & (1u << Index)) || (Flags & Required) != Required)
		{
			continue;
		}
		if ((Flags & Preferred) == Preferred)
		{
			return Index;
		}
		if (Fallback == UINT32_MAX)
		{
			Fallback = Index;
		}
	}
	return Fallback;
}

bool FVulkanDynamicRHI::AllocateMemory(const VkMemoryRequirements& Requirements, EVulkanMemoryUse Use, VkDeviceMemory& OutMemory)
{
	const uint32 TypeIndex = FindMemoryType(Requirements.memoryTypeBits, Use);
	if (TypeIndex == UINT32_MAX)
	{
		UE_LOG(LogRHI, Error, TEXT("No memory type for %s memory"), Use == EVulkanMemoryUse::DeviceLocal ? TEXT("device-local") : TEXT("host-visible"));
		return false;
	}
	VkMemoryAllocateInfo Allocate{};
	Allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
	Allocate.allocationSize = Requirements.size;
	Allocate.memoryTypeIndex = TypeIndex;
	if (VulkanFailed(vkAllocateMemory(Device, &Allocate, nullptr, &OutMemory), "vkAllocateMemory"))
	{
		return false;
	}
	// The allocation count is taken under GRHIControl's mutex.
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	++GRHIControl.MemoryAllocations;
	return true;
}

bool FVulkanDynamicRHI::CreateRawBuffer(VkDeviceSize Size, EVulkanMemoryUse Use, FVulkanRawBuffer& Out)
{
	VkBufferCreateInfo Info{};
	Info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
	// Whole words, so that clearing with vkCmdFillBuffer reaches the last byte.
	Info.size = AlignUp(Size, 4);
	// A superset of every use, so a view or copy never fails for a missing usage bit.
	Info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT
		| VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT
		| VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
	Info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	if (VulkanFailed(vkCreateBuffer(Device, &Info, nullptr, &Out.Buffer), "vkCreateBuffer"))
	{
		Out = FVulkanRawBuffer{};
		return false;
	}
	VkMemoryRequirements Requirements;
	vkGetBufferMemoryRequirements(Device, Out.Buffer, &Requirements);
	// Either failure undoes everything through DestroyRawBuffer, leaving Out empty.
	if (!AllocateMemory(Requirements, Use, Out.Memory) || VulkanFailed(vkBindBufferMemory(Device, Out.Buffer, Out.Memory, 0), "vkBindBufferMemory"))
	{
		DestroyRawBuffer(Out);
		return false;
	}
	if (Use != EVulkanMemoryUse::DeviceLocal)
	{
		void* Mapped = nullptr;
		// Host memory stays mapped until it is freed; in Vulkan, freeing mapped memory unmaps it
		// implicitly.
		if (VulkanFailed(vkMapMemory(Device, Out.Memory, 0, VK_WHOLE_SIZE, 0, &Mapped), "vkMapMemory"))
		{
			DestroyRawBuffer(Out);
			return false;
		}
		Out.Mapped = static_cast<uint8*>(Mapped);
	}
	// Records the requested size, not the rounded one: Size 10 creates a 12-byte buffer and
	// records 10.
	Out.Size = Size;
	return true;
}

void FVulkanDynamicRHI::DestroyRawBuffer(FVulkanRawBuffer& Buffer)
{
	if (Buffer.Buffer)
	{
		vkDestroyBuffer(Device, Buffer.Buffer, nullptr);
	}
	if (Buffer.Memory)
	{
		vkFreeMemory(Device, Buffer.Memory, nullptr);
	}
	// Reset to empty, so a second call on the same buffer does nothing.
	Buffer = FVulkanRawBuffer{};
}

void FVulkanDynamicRHI::DeferDestroyRawBuffer(FVulkanRawBuffer& Buffer)
{
	if (Buffer.Buffer)
	{
		// The lambda holds its own copy of the handles, since the caller's struct is emptied on
		// the next line.
		DeferDestroy([Raw = Buffer]() mutable { GVulkanRHI->DestroyRawBuffer(Raw); });
	}
	Buffer = FVulkanRawBuffer{};
}

bool FVulkanDynamicRHI::AllocateUpload(VkDeviceSize Size, VkDeviceSize Alignment, FVulkanUploadSpace& OutSpace)
{
	// Commands that read the upload go into the submission being recorded, which must exist to own it.
	GetCommandBuffer();
	if (Size <= VulkanLargeUploadBytes)
	{
		// Recording.Serial is valid here because GetCommandBuffer has begun the submission.
		return UploadRing.Allocate(*this, Recording.Serial, Size, Alignment, OutSpace);
	}
	FVulkanRawBuffer Dedicated;
	if (!CreateRawBuffer(Size, EVulkanMemoryUse::Upload, Dedicated))
	{
		return false;
	}
	OutSpace = FVulkanUploadSpace{Dedicated.Buffer, 0, Dedicated.Mapped};
	// Mapped stays usable until the recording submission has run, since destruction waits for
	// that.
	DeferDestroyRawBuffer(Dedicated);
	return true;
}

bool FVulkanDynamicRHI::AllocateUniform(const TArray<uint8>& Bytes, VkDescriptorBufferInfo& OutInfo)
{
	// At least 16 bytes even where the device allows less; a device limit of 256 gives 256.
	const VkDeviceSize Alignment = std::max<VkDeviceSize>(Properties.limits.minUniformBufferOffsetAlignment, 16);
	FVulkanUploadSpace Space;
	if (!AllocateUpload(VkDeviceSize(Bytes.Num()), Alignment, Space))
	{
		return false;
	}
	std::memcpy(Space.Mapped, Bytes.GetData(), size_t(Bytes.Num()));
	OutInfo = VkDescriptorBufferInfo{Space.Buffer, Space.Offset, VkDeviceSize(Bytes.Num())};
	return true;
}

bool FVulkanStagingRing::Init(FVulkanDynamicRHI& RHI, VkDeviceSize Capacity)
{
	// Space restarts empty at the new capacity, so earlier placements are no longer tracked; they
	// live in the buffer that was retired.
	Space = FVulkanRingSpace(Capacity);
	return RHI.CreateRawBuffer(Capacity, EVulkanMemoryUse::Upload, Buffer);
}

void FVulkanStagingRing::Destroy(FVulkanDynamicRHI& RHI)
{
	RHI.DestroyRawBuffer(Buffer);
	Space = FVulkanRingSpace();
}

bool FVulkanStagingRing::Allocate(FVulkanDynamicRHI& RHI, uint64 RecordingSerial, VkDeviceSize Size, VkDeviceSize Alignment, FVulkanUploadSpace& OutSpace)
{
	for (;;)
	{
		uint64 Offset = 0;
		uint64 WaitSerial = 0;
		// Each pass of the loop retries after waiting or growing, with CompletedSerial possibly
		// advanced by the wait.
		switch (Space.Place(RHI.CompletedSerial, RecordingSerial, Size, Alignment, Offset, WaitSerial))
		{
		case FVulkanRingSpace::EPlaceResult::Placed:
			OutSpace = FVulkanUploadSpace{Buffer.Buffer, Offset, Buffer.Mapped + Offset};
			return true;
		case FVulkanRingSpace::EPlaceResult::WaitForOlder:
			RHI.WaitForSerial(WaitSerial);
			break;
		case FVulkanRingSpace::EPlaceResult::Full:
		{
			// The old ring stays until the submission being recorded, which still reads it, has run.
			const VkDeviceSize NewCapacity = std::max(Buffer.Size * 2, AlignUp(Size, 1024) * 2);
			RHI.DeferDestroyRawBuffer(Buffer);
			if (!Init(RHI, NewCapacity))
			{
				// By this point the old ring is already queued for destruction and Buffer is
				// empty.
				UE_LOG(LogRHI, Error, TEXT("The upload ring cannot grow to %llu bytes"), (unsigned long long)NewCapacity);
				return false;
			}
			break;
		}
		}
	}
}
