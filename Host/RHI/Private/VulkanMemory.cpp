#include "VulkanMemory.h"

#include "RHI.h"
#include "VulkanDynamicRHI.h"

#include <algorithm>
#include <cstring>

bool FVulkanDynamicRHI::AllocateUniform(const TArray<uint8>& Bytes, VkDescriptorBufferInfo& OutInfo)
{
	FVulkanUniformArena& Arena = Recording.Uniforms;
	const VkDeviceSize Alignment = std::max<VkDeviceSize>(Properties.limits.minUniformBufferOffsetAlignment, 16);
	const VkDeviceSize Size = VkDeviceSize(Bytes.Num());
	while (true)
	{
		if (Arena.CurrentChunk == Arena.Chunks.size())
		{
			FVulkanRawBuffer Chunk;
			if (!CreateRawBuffer(std::max(VulkanUniformChunkBytes, Size), Chunk))
			{
				return false;
			}
			Arena.Chunks.push_back(Chunk);
			Arena.Offset = 0;
		}
		const FVulkanRawBuffer& Chunk = Arena.Chunks[Arena.CurrentChunk];
		const VkDeviceSize Start = (Arena.Offset + Alignment - 1) / Alignment * Alignment;
		if (Start + Size <= Chunk.Size)
		{
			std::memcpy(Chunk.Mapped + Start, Bytes.GetData(), size_t(Size));
			OutInfo = VkDescriptorBufferInfo{Chunk.Buffer, Start, Size};
			Arena.Offset = Start + Size;
			return true;
		}
		// Too small for this block: oversized blocks get a chunk of their own at the end.
		if (Chunk.Size < Size && Arena.CurrentChunk + 1 == Arena.Chunks.size())
		{
			FVulkanRawBuffer Large;
			if (!CreateRawBuffer(Size, Large))
			{
				return false;
			}
			Arena.Chunks.push_back(Large);
		}
		++Arena.CurrentChunk;
		Arena.Offset = 0;
	}
}

bool FVulkanDynamicRHI::CreateRawBuffer(VkDeviceSize Size, FVulkanRawBuffer& Out)
{
	VkBufferCreateInfo Info{};
	Info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
	Info.size = Size;
	// A superset of every use, so a view or copy never fails for a missing usage bit.
	Info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT
		| VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT
		| VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
	Info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	if (VulkanFailed(vkCreateBuffer(Device, &Info, nullptr, &Out.Buffer), "vkCreateBuffer"))
	{
		return false;
	}
	VkMemoryRequirements Requirements;
	vkGetBufferMemoryRequirements(Device, Out.Buffer, &Requirements);
	// Host-visible coherent memory keeps locks and read-back simple; lavapipe has only that kind.
	const VkMemoryPropertyFlags Wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
	uint32 TypeIndex = UINT32_MAX;
	for (uint32 Index = 0; Index < MemoryProperties.memoryTypeCount; ++Index)
	{
		if ((Requirements.memoryTypeBits & (1u << Index)) && (MemoryProperties.memoryTypes[Index].propertyFlags & Wanted) == Wanted)
		{
			TypeIndex = Index;
			break;
		}
	}
	if (TypeIndex == UINT32_MAX)
	{
		UE_LOG(LogRHI, Error, TEXT("No host-visible coherent memory type for a buffer"));
		vkDestroyBuffer(Device, Out.Buffer, nullptr);
		Out = FVulkanRawBuffer{};
		return false;
	}
	VkMemoryAllocateInfo Allocate{};
	Allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
	Allocate.allocationSize = Requirements.size;
	Allocate.memoryTypeIndex = TypeIndex;
	void* Mapped = nullptr;
	if (VulkanFailed(vkAllocateMemory(Device, &Allocate, nullptr, &Out.Memory), "vkAllocateMemory")
		|| VulkanFailed(vkBindBufferMemory(Device, Out.Buffer, Out.Memory, 0), "vkBindBufferMemory")
		|| VulkanFailed(vkMapMemory(Device, Out.Memory, 0, VK_WHOLE_SIZE, 0, &Mapped), "vkMapMemory"))
	{
		DestroyRawBuffer(Out);
		return false;
	}
	Out.Mapped = static_cast<uint8*>(Mapped);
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
	Buffer = FVulkanRawBuffer{};
}
