#pragma once

#include "CoreMinimal.h"

#include <vulkan/vulkan.h>

#include <vector>

/** A Vulkan buffer with its own memory, mapped for the CPU. */
struct FVulkanRawBuffer
{
	VkBuffer Buffer = VK_NULL_HANDLE;
	VkDeviceMemory Memory = VK_NULL_HANDLE;
	uint8* Mapped = nullptr;
	VkDeviceSize Size = 0;
};

/**
 * Constants of the dispatches of one submission, packed into host-visible chunks that are reused
 * once the submission has completed.
 */
struct FVulkanUniformArena
{
	std::vector<FVulkanRawBuffer> Chunks;
	size_t CurrentChunk = 0;
	VkDeviceSize Offset = 0;
};

/** A chunk holds the constants of many dispatches; a larger block gets a chunk of its own size. */
constexpr VkDeviceSize VulkanUniformChunkBytes = 64 * 1024;
