#pragma once

#include "CoreMinimal.h"
#include "VulkanRingSpace.h"

#include <vulkan/vulkan.h>

class FVulkanDynamicRHI;

/** What a piece of memory is for, which decides its memory type. */
enum class EVulkanMemoryUse : uint8
{
	/** Read and written by the GPU only: buffers and images. Never mapped, even where it could be. */
	DeviceLocal,
	/** Written by the CPU, read by the GPU once: uploads and constants. Mapped. */
	Upload,
	/** Written by the GPU, read by the CPU: read-back copies. Mapped, cached where the device offers it. */
	Readback,
};

/** A Vulkan buffer with its own memory; mapped for the CPU unless it is device-local. */
struct FVulkanRawBuffer
{
	VkBuffer Buffer = VK_NULL_HANDLE;
	VkDeviceMemory Memory = VK_NULL_HANDLE;
	uint8* Mapped = nullptr;
	VkDeviceSize Size = 0;
};

/** A mapped range the CPU writes and the GPU then copies or reads from. */
struct FVulkanUploadSpace
{
	VkBuffer Buffer = VK_NULL_HANDLE;
	VkDeviceSize Offset = 0;
	uint8* Mapped = nullptr;
};

/**
 * The upload memory of every submission: one host-visible buffer used as a ring (FVulkanRingSpace
 * keeps its books). An allocation is read by the submission being recorded and is free again once
 * that submission has completed. When the ring is full it first waits for the oldest submissions
 * still holding space; only when the submission being recorded holds it all does it grow (a new
 * buffer twice as large, the old one released after that submission). So after the first frames,
 * uploads allocate no memory. Rendering thread.
 */
class FVulkanStagingRing
{
public:
	/** What the ring starts with; a frame of typical uploads and constants fits several times over. */
	static constexpr VkDeviceSize InitialCapacity = 4 * 1024 * 1024;

	bool Init(FVulkanDynamicRHI& RHI, VkDeviceSize Capacity);
	void Destroy(FVulkanDynamicRHI& RHI);

	/**
	 * Size bytes at an offset that is a multiple of Alignment (a power of two), for the submission
	 * with serial RecordingSerial. False, with the failure logged, when memory runs out.
	 */
	bool Allocate(FVulkanDynamicRHI& RHI, uint64 RecordingSerial, VkDeviceSize Size, VkDeviceSize Alignment, FVulkanUploadSpace& OutSpace);
	VkDeviceSize GetCapacity() const { return Buffer.Size; }

private:
	FVulkanRawBuffer Buffer;
	FVulkanRingSpace Space;
};

/** Larger uploads get a buffer of their own, released after the submission, instead of flooding the ring. */
constexpr VkDeviceSize VulkanLargeUploadBytes = 8 * 1024 * 1024;
