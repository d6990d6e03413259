#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"
#include "VulkanMemory.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

/**
 * Descriptor sets and descriptors by type. A submission's pool holds VulkanDescriptorPoolCapacity;
 * the RHI counts what it takes rather than waiting for the driver to refuse, since drivers may hand
 * out more than a pool was created with (lavapipe does) and a GPU's driver then fails where lavapipe
 * did not.
 */
struct FVulkanDescriptorCounts
{
	/** The descriptor types of the pool, in the order of NumByType. */
	static constexpr VkDescriptorType Types[] = {
		VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
		VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER,
		VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
		VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
	};
	static constexpr int32 NumTypes = int32(UE_ARRAY_COUNT(Types));

	uint32 NumSets = 0;
	uint32 NumByType[NumTypes] = {};

	void AddDescriptor(VkDescriptorType Type);
	/** Whether this plus Other stays within Capacity. */
	bool Fits(const FVulkanDescriptorCounts& Other, const FVulkanDescriptorCounts& Capacity) const;
	void Add(const FVulkanDescriptorCounts& Other);
};

/** Sized for a frame's worth of dispatches; a full pool ends the submission early. */
extern const FVulkanDescriptorCounts VulkanDescriptorPoolCapacity;

/** One command buffer with what its commands use, recycled once the GPU has run it. */
struct FVulkanSubmission
{
	VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
	VkFence Fence = VK_NULL_HANDLE;
	VkDescriptorPool DescriptorPool = VK_NULL_HANDLE;
	FVulkanDescriptorCounts DescriptorsUsed;
	/** Runs before CommandBuffer: the setup of resources created while a render pass is open. */
	VkCommandBuffer Prologue = VK_NULL_HANDLE;
	bool bPrologueBegun = false;
	uint64 Serial = 0;
};

/** The Vulkan side of the render pass the command list has open. */
struct FVulkanActiveRenderPass
{
	/** The same pass loading every attachment, for its parts after a split. */
	VkRenderPass ContinueRenderPass = VK_NULL_HANDLE;
	VkFramebuffer Framebuffer = VK_NULL_HANDLE;
	VkExtent2D Extent{};
	VkViewport Viewport{};
	VkRect2D Scissor{};
};

/**
 * The device, the submissions in flight and the objects waiting for the GPU before deletion.
 * Recording, submitting and retiring happen on the rendering thread only (the command list checks
 * it); DeferDelete is called from any thread, by the last release of a resource.
 */
class FVulkanDynamicRHI
{
public:
	VkInstance Instance = VK_NULL_HANDLE;
	VkDebugUtilsMessengerEXT Messenger = VK_NULL_HANDLE;
	VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
	VkPhysicalDeviceProperties Properties{};
	VkPhysicalDeviceMemoryProperties MemoryProperties{};
	VkDevice Device = VK_NULL_HANDLE;
	VkQueue Queue = VK_NULL_HANDLE;
	uint32 QueueFamily = 0;
	VkCommandPool CommandPool = VK_NULL_HANDLE;
	/** What PF_DepthStencil is on this device: 32-bit float depth where it can be a depth target, else 24-bit. */
	VkFormat DepthStencilFormat = VK_FORMAT_UNDEFINED;
	/** Whether wireframe and point fill modes were enabled. */
	bool bFillModeNonSolid = false;

	FVulkanStagingRing UploadRing;
	FVulkanActiveRenderPass ActiveRenderPass;

	FVulkanSubmission Recording;
	std::deque<FVulkanSubmission> InFlight;
	std::vector<FVulkanSubmission> FreeSubmissions;
	uint64 NextSerial = 1;
	uint64 CompletedSerial = 0;
	/** The serial of the submission begun last; read by releases on any thread. */
	std::atomic<uint64> NewestRecordingSerial{0};
	/** Released objects and the serial that must complete before they go; guarded by PendingDeletesMutex. */
	std::vector<std::pair<uint64, const FRHIResource*>> PendingDeletes;
	std::mutex PendingDeletesMutex;

	/** The serial the commands being recorded will complete with. */
	uint64 RecordingSerial() const { return Recording.CommandBuffer ? Recording.Serial : NextSerial; }

	/** The command buffer being recorded, begun on first use. */
	VkCommandBuffer GetCommandBuffer();
	/**
	 * Where a new resource's first commands go (its initial data, its first layout): the command
	 * buffer being recorded, or its prologue while a render pass is open there.
	 */
	VkCommandBuffer GetSetupCommandBuffer();
	/** Submits what has been recorded, without waiting. */
	void Submit();
	/**
	 * Submits so that recording can go on in a fresh submission (a full descriptor pool). An open
	 * render pass is ended before and begun again after, loading what its first part stored.
	 */
	void SubmitAndContinue();
	/** Recycles completed submissions and destroys what they kept alive; bWait waits for all of them. */
	void Retire(bool bWait);
	void WaitIdle();
	/** Waits until the submission with Serial has completed, retiring what completes on the way. */
	void WaitForSerial(uint64 Serial);
	/** Destroys the released objects whose submissions have completed. Rendering thread. */
	void DestroyCompleted();
	/** Destroys the resource once every command recorded or submitted so far has completed. Any thread. */
	void DeferDelete(const FRHIResource* Resource);
	/** Deletes the resource now, and forgets any binding the command list still has of it. Rendering thread. */
	void DestroyNow(const FRHIResource* Resource);
	/** Takes Needed from the recording submission's pool; false, taking nothing, when the pool cannot hold it. */
	bool ReserveDescriptors(const FVulkanDescriptorCounts& Needed);
	/** A descriptor set from the recording submission's pool, which ReserveDescriptors made room for. */
	VkDescriptorSet AllocateSet(VkDescriptorSetLayout Layout);
	/** Copies Bytes into upload memory the recording submission reads as a uniform buffer; false when memory runs out. */
	bool AllocateUniform(const TArray<uint8>& Bytes, VkDescriptorBufferInfo& OutInfo);
	/** Mapped upload memory for commands of the recording submission (which it begins if needed). */
	bool AllocateUpload(VkDeviceSize Size, VkDeviceSize Alignment, FVulkanUploadSpace& OutSpace);

	/** The memory type for Use among TypeBits; UINT32_MAX when there is none. */
	uint32 FindMemoryType(uint32 TypeBits, EVulkanMemoryUse Use) const;
	/** One device allocation, counted for tests; false, logged, when it fails. */
	bool AllocateMemory(const VkMemoryRequirements& Requirements, EVulkanMemoryUse Use, VkDeviceMemory& OutMemory);
	bool CreateRawBuffer(VkDeviceSize Size, EVulkanMemoryUse Use, FVulkanRawBuffer& Out);
	void DestroyRawBuffer(FVulkanRawBuffer& Buffer);
	/** Destroys Buffer once the commands recorded so far have run, and empties it. */
	void DeferDestroyRawBuffer(FVulkanRawBuffer& Buffer);
	/** Runs Destroy once the commands recorded so far have run. */
	void DeferDestroy(TUniqueFunction<void()>&& Destroy);
	void DestroySubmission(FVulkanSubmission& Submission);
	/** Drops what the command list holds, so nothing it bound outlives the device. */
	void ResetCommandList();
};

/** The RHI's device; null before RHIInit and after RHIExit. */
extern FVulkanDynamicRHI* GVulkanRHI;

FString VulkanText(const char* Text);
/** Logs a failed Vulkan call; true when Result is a failure. */
bool VulkanFailed(VkResult Result, const char* What);
bool IsVulkanValidationLayerInstalled();
