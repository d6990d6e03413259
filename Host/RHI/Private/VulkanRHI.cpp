/*
 * Implements the RHI on a single Vulkan queue of the first device that offers a compute-capable
 * queue family. FVulkanDynamicRHI keeps one recording submission, a queue of in-flight submissions
 * and a pool of retired ones for reuse; FRHICommandListImmediate records transitions, lock
 * uploads, copies and dispatches into the recording one. Each submission carries a serial, and a
 * resource whose last reference goes waits in PendingDeletes until the serial that may still use
 * it has completed. All buffers live in host-visible coherent memory, and buffer states are
 * tracked on the CPU so misuse is reported before it reaches Vulkan. FRHITestControl exposes the
 * error lists and counters that tests read.
 */
#include "RHI.h"
#include "Tests/RHITestControl.h"

#include <spirv-tools/libspirv.h>
#include <vulkan/vulkan.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	// Everything the tests read; guarded because the validation layer may call back from any thread.
	struct FControlState
	{
		// Guards the two message lists and the dispatch and transition counters; the live counts
		// are atomics and are read without it.
		std::mutex Mutex;
		TArray<FString> UsageErrors;
		TArray<FString> ValidationErrors;
		int32 Dispatches = 0;
		int32 Transitions = 0;
		std::atomic<int32> LiveBuffers{0};
		std::atomic<int32> LiveViews{0};
		// Set by RHIInit; tests see it as on only while the RHI exists.
		bool bValidation = false;
	} GControl;

	// Misuse is fatal in the engine; here it is reported and counted so a test can see every instance.
	void ReportUsageError(const FString& Message)
	{
		// Logged before the lock is taken, so the mutex is held only for the append.
		UE_LOG(LogRHI, Error, TEXT("%s"), *Message);
		std::lock_guard<std::mutex> Lock(GControl.Mutex);
		GControl.UsageErrors.Add(Message);
	}

	// A null pointer converts as an empty string.
	FString ToText(const char* Text) { return FromUTF8(Text ? Text : ""); }

	// A buffer, its dedicated memory and the host mapping, which stays for the buffer's lifetime.
	// Size is the requested size, which may be below the allocation.
	struct FRawBuffer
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
	struct FUniformArena
	{
		// Owned by the submission and kept when it is reused; on retirement only the cursor is
		// reset, and the chunks are refilled from the start.
		std::vector<FRawBuffer> Chunks;
		// Index of the chunk being filled; equal to Chunks.size() when a new chunk must be made.
		size_t CurrentChunk = 0;
		// First free byte in the current chunk, before alignment.
		VkDeviceSize Offset = 0;
	};

	struct FSubmission
	{
		// VK_NULL_HANDLE in Recording means no submission is being recorded.
		VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
		// Signalled by the queue when this submission's commands complete, and reset on
		// retirement.
		VkFence Fence = VK_NULL_HANDLE;
		// Holds every descriptor set of the submission. It is reset as a whole on retirement; sets
		// are never freed one by one.
		VkDescriptorPool DescriptorPool = VK_NULL_HANDLE;
		FUniformArena Uniforms;
		// Assigned when recording begins. Serials grow by one per submission, starting at 1.
		uint64 Serial = 0;
	};

	// A chunk holds the constants of many dispatches; a larger block gets a chunk of its own size.
	constexpr VkDeviceSize UniformChunkBytes = 64 * 1024;
} // namespace

/** The device, the submissions in flight and the objects waiting for the GPU before deletion. */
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

	// The submission that commands go into. Its CommandBuffer is null between Submit and the next
	// GetCommandBuffer.
	FSubmission Recording;
	// Submitted and not yet retired, oldest at the front. Fences are checked in that order, so a
	// later submission is never retired before an earlier one.
	std::deque<FSubmission> InFlight;
	// Retired submissions, reused with their command buffer, fence, pool and uniform chunks.
	std::vector<FSubmission> FreeSubmissions;
	// The serial the next submission to begin will get.
	uint64 NextSerial = 1;
	// Serial of the last retired submission; every submission up to it has finished on the GPU. It
	// is 0 before any submission completes.
	uint64 CompletedSerial = 0;
	// Each entry is destroyed once CompletedSerial reaches its serial.
	std::vector<std::pair<uint64, const FRHIResource*>> PendingDeletes;

	/** The serial the commands being recorded will complete with. */
	uint64 RecordingSerial() const { return Recording.CommandBuffer ? Recording.Serial : NextSerial; }

	VkCommandBuffer GetCommandBuffer();
	void Submit();
	void Retire(bool bWait);
	void WaitIdle();
	void DeferDelete(const FRHIResource* Resource);
	void DestroyNow(const FRHIResource* Resource) { delete Resource; }
	// Allocates from the recording submission's pool; returns VK_NULL_HANDLE when the pool is full
	// or allocation fails.
	VkDescriptorSet AllocateSet(VkDescriptorSetLayout Layout);
	/** Copies Bytes into the recording submission's uniform memory; false when memory runs out. */
	bool AllocateUniform(const TArray<uint8>& Bytes, VkDescriptorBufferInfo& OutInfo);

	bool CreateRawBuffer(VkDeviceSize Size, FRawBuffer& Out);
	void DestroyRawBuffer(FRawBuffer& Buffer);
};

namespace
{
	// Null before RHIInit succeeds and after RHIExit. Release and the destructors test it to know
	// whether Vulkan calls are still allowed.
	FVulkanDynamicRHI* GRHI = nullptr;
	// Reason for the last RHIInit failure; cleared at the start of each attempt.
	FString GInitError;
	FString GAdapterName;

	// Called by the validation layer, possibly on another thread. Errors are logged and recorded
	// for tests, warnings are only logged, and other severities are not requested. Returning
	// VK_FALSE lets the Vulkan call that raised the message proceed.
	VkBool32 VKAPI_PTR OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT Severity, VkDebugUtilsMessageTypeFlagsEXT,
		const VkDebugUtilsMessengerCallbackDataEXT* Data, void*)
	{
		const FString Message = ToText(Data && Data->pMessage ? Data->pMessage : "(no message)");
		if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
		{
			UE_LOG(LogRHI, Error, TEXT("Vulkan validation: %s"), *Message);
			std::lock_guard<std::mutex> Lock(GControl.Mutex);
			GControl.ValidationErrors.Add(Message);
		}
		else if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
		{
			UE_LOG(LogRHI, Warning, TEXT("Vulkan validation: %s"), *Message);
		}
		return VK_FALSE;
	}

	// True, with the call named in the log, for any result other than VK_SUCCESS, including
	// non-error codes.
	bool Failed(VkResult Result, const char* What)
	{
		if (Result == VK_SUCCESS)
		{
			return false;
		}
		UE_LOG(LogRHI, Error, TEXT("%s failed with VkResult %d"), *ToText(What), int32(Result));
		return true;
	}

	// Only the listed pixel formats are mapped. Every other format gives VK_FORMAT_UNDEFINED,
	// which callers treat as unsupported.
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

	/** Where a state is produced or consumed, for the source and destination halves of a barrier. */
	void ToStageAndAccess(ERHIAccess Access, VkPipelineStageFlags& Stages, VkAccessFlags& Flags)
	{
		// Each access bit adds its own stages and access masks, so a combination is their union.
		// For example, SRVCompute|CopySrc gives the compute-shader and transfer stages with
		// shader-read and transfer-read access.
		Stages = 0;
		Flags = 0;
		// Unknown is treated as every stage reading and writing, the widest possible source.
		if (Access == ERHIAccess::Unknown)
		{
			Stages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
			Flags = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
			return;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::CPURead))
		{
			Stages |= VK_PIPELINE_STAGE_HOST_BIT;
			Flags |= VK_ACCESS_HOST_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::IndirectArgs))
		{
			Stages |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
			Flags |= VK_ACCESS_INDIRECT_COMMAND_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::VertexOrIndexBuffer))
		{
			Stages |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
			Flags |= VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_INDEX_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::SRVCompute))
		{
			Stages |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
			Flags |= VK_ACCESS_SHADER_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::SRVGraphics))
		{
			Stages |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
			Flags |= VK_ACCESS_SHADER_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::UAVCompute))
		{
			Stages |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
			Flags |= VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::UAVGraphics))
		{
			Stages |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
			Flags |= VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::CopySrc))
		{
			Stages |= VK_PIPELINE_STAGE_TRANSFER_BIT;
			Flags |= VK_ACCESS_TRANSFER_READ_BIT;
		}
		if (EnumHasAnyFlags(Access, ERHIAccess::CopyDest))
		{
			Stages |= VK_PIPELINE_STAGE_TRANSFER_BIT;
			Flags |= VK_ACCESS_TRANSFER_WRITE_BIT;
		}
	}

	/** A full barrier around work the RHI inserts itself (lock uploads), which the tracker does not see. */
	void FullBarrier(VkCommandBuffer CommandBuffer)
	{
		// Every earlier memory access must complete before any later one, which serializes all
		// work at this point.
		VkMemoryBarrier Barrier{};
		Barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
		Barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
		Barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
		vkCmdPipelineBarrier(CommandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
			1, &Barrier, 0, nullptr, 0, nullptr);
	}

	// The Vulkan side of an RHI buffer: its memory in Raw plus the state of an open lock.
	// LiveBuffers counts instances for leak tests.
	class FVulkanBuffer final : public FRHIBuffer
	{
	public:
		FVulkanBuffer(uint32 InSize, uint32 InStride, EBufferUsageFlags InUsage, ERHIAccess InAccess, FString InName)
			: FRHIBuffer(InSize, InStride, InUsage, InAccess, std::move(InName)) { ++GControl.LiveBuffers; }
		// Runs from Retire once no submission can still use the buffer, or at once when the RHI is
		// gone; in that case no Vulkan call is made.
		virtual ~FVulkanBuffer() override
		{
			if (GRHI)
			{
				GRHI->DestroyRawBuffer(Raw);
				GRHI->DestroyRawBuffer(LockStaging);
			}
			--GControl.LiveBuffers;
		}

		// The buffer's own memory, mapped for its whole life. Views, copies and barriers all name
		// Raw.Buffer.
		FRawBuffer Raw;
		// A write-only lock fills this and unlock copies it into Raw at that point of the command stream.
		FRawBuffer LockStaging;
		// UnlockBuffer copies LockSize bytes from the staging buffer to LockOffset in Raw.
		uint32 LockOffset = 0;
		uint32 LockSize = 0;
		// Set from LockBuffer to UnlockBuffer; a dispatch refuses the buffer while it is set.
		bool bLocked = false;
		// False for read-only locks, whose unlock records nothing.
		bool bLockedForWrite = false;
		friend class ::FRHICommandListImmediate;
	};

	// An SRV or UAV of a buffer. Only typed views own a VkBufferView; structured and byte-address
	// views bind the buffer range directly.
	template <typename Base>
	class TVulkanView final : public Base
	{
	public:
		TVulkanView(FRHIBuffer* InBuffer, ERHIViewKind InKind, EPixelFormat InFormat, uint32 InOffset, uint32 InNumBytes)
			: Base(InBuffer, InKind, InFormat, InOffset, InNumBytes) { ++GControl.LiveViews; }
		virtual ~TVulkanView() override
		{
			if (GRHI && TexelView)
			{
				vkDestroyBufferView(GRHI->Device, TexelView, nullptr);
			}
			--GControl.LiveViews;
		}
		// VK_NULL_HANDLE for structured and byte-address views.
		VkBufferView TexelView = VK_NULL_HANDLE;
	};
	using FVulkanSRV = TVulkanView<FRHIShaderResourceView>;
	using FVulkanUAV = TVulkanView<FRHIUnorderedAccessView>;

	// Owns the module, one set layout per set number, the pipeline layout and the pipeline. The
	// destructor destroys them in reverse order of creation; any handle never made is
	// VK_NULL_HANDLE, which Vulkan's destroy calls accept.
	class FVulkanComputeShader final : public FRHIComputeShader
	{
	public:
		FVulkanComputeShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
			: FRHIComputeShader(std::move(InBindings), std::move(InEntryPoint)) {}
		virtual ~FVulkanComputeShader() override
		{
			if (!GRHI)
			{
				return;
			}
			vkDestroyPipeline(GRHI->Device, Pipeline, nullptr);
			vkDestroyPipelineLayout(GRHI->Device, PipelineLayout, nullptr);
			for (VkDescriptorSetLayout Layout : SetLayouts)
			{
				vkDestroyDescriptorSetLayout(GRHI->Device, Layout, nullptr);
			}
			vkDestroyShaderModule(GRHI->Device, Module, nullptr);
		}
		VkShaderModule Module = VK_NULL_HANDLE;
		// Index i holds the layout of set i, including empty sets, so the vector lines up with the
		// set numbers a dispatch binds.
		std::vector<VkDescriptorSetLayout> SetLayouts;
		VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;
		VkPipeline Pipeline = VK_NULL_HANDLE;
	};

	// StorageSRV, StorageUAV and any other kind use a plain storage buffer.
	VkDescriptorType ToDescriptorType(ERHIBindingKind Kind)
	{
		switch (Kind)
		{
		case ERHIBindingKind::TypedSRV: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
		case ERHIBindingKind::TypedUAV: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
		case ERHIBindingKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
		default: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
		}
	}

	// Used in messages; StorageUAV and any unknown kind both read as a structured/byte-address
	// UAV.
	const TCHAR* GetBindingKindName(ERHIBindingKind Kind)
	{
		switch (Kind)
		{
		case ERHIBindingKind::TypedSRV: return TEXT("typed SRV");
		case ERHIBindingKind::TypedUAV: return TEXT("typed UAV");
		case ERHIBindingKind::StorageSRV: return TEXT("structured/byte-address SRV");
		case ERHIBindingKind::UniformBuffer: return TEXT("uniform buffer");
		default: return TEXT("structured/byte-address UAV");
		}
	}

	bool IsValidationRequested()
	{
		// Only the exact value 1 turns validation on; unset, empty or any other value leaves it
		// off.
		const char* Value = std::getenv("CORVANE_VULKAN_VALIDATION");
		return Value && std::strcmp(Value, "1") == 0;
	}

	bool IsValidationLayerInstalled()
	{
		// Uses the usual two-call pattern: count first, then fill a vector of that size.
		uint32 Count = 0;
		vkEnumerateInstanceLayerProperties(&Count, nullptr);
		std::vector<VkLayerProperties> Available(Count);
		vkEnumerateInstanceLayerProperties(&Count, Available.data());
		bool bFound = false;
		for (const VkLayerProperties& Layer : Available)
		{
			bFound |= std::strcmp(Layer.layerName, "VK_LAYER_KHRONOS_validation") == 0;
		}
		return bFound;
	}
} // namespace

// When the last reference goes and the RHI exists, the object joins DeferDelete's queue so
// commands already recorded can still use it. Without an RHI it is deleted at once.
uint32 FRHIResource::Release() const
{
	const uint32 Remaining = --NumRefs;
	if (Remaining == 0)
	{
		if (GRHI)
		{
			GRHI->DeferDelete(this);
		}
		else
		{
			delete this;
		}
	}
	return Remaining;
}

// While a submission is open, every call returns its command buffer. Otherwise finished
// submissions are retired first so one can be reused, and only when none is free are a new command
// buffer, fence and descriptor pool made. The submission takes its serial before recording begins.
VkCommandBuffer FVulkanDynamicRHI::GetCommandBuffer()
{
	if (Recording.CommandBuffer)
	{
		return Recording.CommandBuffer;
	}
	Retire(false);
	if (!FreeSubmissions.empty())
	{
		Recording = FreeSubmissions.back();
		FreeSubmissions.pop_back();
	}
	else
	{
		VkCommandBufferAllocateInfo Allocate{};
		Allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
		Allocate.commandPool = CommandPool;
		Allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
		Allocate.commandBufferCount = 1;
		check(vkAllocateCommandBuffers(Device, &Allocate, &Recording.CommandBuffer) == VK_SUCCESS);
		// Created unsignalled, matching a submission that has not been queued yet.
		VkFenceCreateInfo FenceInfo{};
		FenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
		check(vkCreateFence(Device, &FenceInfo, nullptr, &Recording.Fence) == VK_SUCCESS);
		// Sized for a frame's worth of dispatches; a full pool ends the submission early (AllocateSet).
		const VkDescriptorPoolSize Sizes[] = {
			{VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 4096},
			{VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER, 4096},
			{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 4096},
			{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1024},
		};
		VkDescriptorPoolCreateInfo PoolInfo{};
		PoolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
		// Up to 1024 sets per submission. Past that, or past a descriptor count, AllocateSet
		// returns null and the dispatch moves to a fresh submission.
		PoolInfo.maxSets = 1024;
		PoolInfo.poolSizeCount = uint32(UE_ARRAY_COUNT(Sizes));
		PoolInfo.pPoolSizes = Sizes;
		check(vkCreateDescriptorPool(Device, &PoolInfo, nullptr, &Recording.DescriptorPool) == VK_SUCCESS);
	}
	// Serials are handed out only here, so they follow recording order.
	Recording.Serial = NextSerial++;
	VkCommandBufferBeginInfo Begin{};
	Begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
	// Each recording is submitted once; Retire resets the command buffer before it is reused.
	Begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
	check(vkBeginCommandBuffer(Recording.CommandBuffer, &Begin) == VK_SUCCESS);
	return Recording.CommandBuffer;
}

// Queues the recording submission with its fence and moves it to InFlight. Recording is then
// emptied, so the next command starts a new submission.
void FVulkanDynamicRHI::Submit()
{
	if (!Recording.CommandBuffer)
	{
		return;
	}
	check(vkEndCommandBuffer(Recording.CommandBuffer) == VK_SUCCESS);
	VkSubmitInfo SubmitInfo{};
	SubmitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
	SubmitInfo.commandBufferCount = 1;
	SubmitInfo.pCommandBuffers = &Recording.CommandBuffer;
	check(vkQueueSubmit(Queue, 1, &SubmitInfo, Recording.Fence) == VK_SUCCESS);
	InFlight.push_back(Recording);
	Recording = FSubmission{};
}

// Retires in-flight submissions from the oldest, stopping at the first unfinished one unless bWait
// makes it block on each fence. A retired submission has its fence, descriptor pool, command
// buffer and uniform cursor reset, goes back to FreeSubmissions, and advances CompletedSerial to
// its serial. Deferred deletes at or below that serial run afterwards.
void FVulkanDynamicRHI::Retire(bool bWait)
{
	while (!InFlight.empty())
	{
		FSubmission& Oldest = InFlight.front();
		if (bWait)
		{
			check(vkWaitForFences(Device, 1, &Oldest.Fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS);
		}
		else if (vkGetFenceStatus(Device, Oldest.Fence) != VK_SUCCESS)
		{
			break;
		}
		vkResetFences(Device, 1, &Oldest.Fence);
		vkResetDescriptorPool(Device, Oldest.DescriptorPool, 0);
		vkResetCommandBuffer(Oldest.CommandBuffer, 0);
		Oldest.Uniforms.CurrentChunk = 0;
		Oldest.Uniforms.Offset = 0;
		CompletedSerial = Oldest.Serial;
		FreeSubmissions.push_back(Oldest);
		InFlight.pop_front();
	}
	// Deleting may release further objects (a view its buffer), which land at the end of the list.
	for (size_t Index = 0; Index < PendingDeletes.size();)
	{
		if (PendingDeletes[Index].first <= CompletedSerial)
		{
			const FRHIResource* Resource = PendingDeletes[Index].second;
			// The entry is removed before DestroyNow, so entries a destructor appends do not shift
			// under the index.
			PendingDeletes.erase(PendingDeletes.begin() + Index);
			DestroyNow(Resource);
		}
		else
		{
			++Index;
		}
	}
}

// Submits whatever is recorded, then waits for and retires every in-flight submission, which also
// runs the deferred deletes those serials allow.
void FVulkanDynamicRHI::WaitIdle()
{
	Submit();
	Retire(true);
	vkQueueWaitIdle(Queue);
}

void FVulkanDynamicRHI::DeferDelete(const FRHIResource* Resource)
{
	// Commands recorded or submitted so far may still use it: it goes once the last of them completes.
	const uint64 Serial = Recording.CommandBuffer ? Recording.Serial : NextSerial - 1;
	if (Serial <= CompletedSerial)
	{
		DestroyNow(Resource);
		return;
	}
	PendingDeletes.emplace_back(Serial, Resource);
}

// Uses the recording submission's pool, so the caller must have called GetCommandBuffer first.
VkDescriptorSet FVulkanDynamicRHI::AllocateSet(VkDescriptorSetLayout Layout)
{
	VkDescriptorSetAllocateInfo Allocate{};
	Allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
	Allocate.descriptorPool = Recording.DescriptorPool;
	Allocate.descriptorSetCount = 1;
	Allocate.pSetLayouts = &Layout;
	VkDescriptorSet Set = VK_NULL_HANDLE;
	if (vkAllocateDescriptorSets(Device, &Allocate, &Set) == VK_SUCCESS)
	{
		return Set;
	}
	return VK_NULL_HANDLE;
}

// Packs blocks one after another into the recording submission's chunks; with a 256-byte
// alignment, a 40-byte block lands at 0 and the next at 256. A block that does not fit moves to
// the next chunk, and a block larger than the last chunk gets a chunk of exactly its size
// appended.
bool FVulkanDynamicRHI::AllocateUniform(const TArray<uint8>& Bytes, VkDescriptorBufferInfo& OutInfo)
{
	FUniformArena& Arena = Recording.Uniforms;
	// At least 16 bytes, even where the device allows less.
	const VkDeviceSize Alignment = std::max<VkDeviceSize>(Properties.limits.minUniformBufferOffsetAlignment, 16);
	const VkDeviceSize Size = VkDeviceSize(Bytes.Num());
	while (true)
	{
		// Past the last chunk, a new one is made: 64 KiB, or the block's size if that is larger.
		if (Arena.CurrentChunk == Arena.Chunks.size())
		{
			FRawBuffer Chunk;
			if (!CreateRawBuffer(std::max(UniformChunkBytes, Size), Chunk))
			{
				return false;
			}
			Arena.Chunks.push_back(Chunk);
			Arena.Offset = 0;
		}
		const FRawBuffer& Chunk = Arena.Chunks[Arena.CurrentChunk];
		// Rounds up to the alignment: offset 40 with alignment 64 gives 64.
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
			// A chunk is appended only when this is the last one. When smaller chunks remain after
			// it, the loop tries each of them in turn and adds a new chunk only at the end.
			FRawBuffer Large;
			if (!CreateRawBuffer(Size, Large))
			{
				return false;
			}
			Arena.Chunks.push_back(Large);
		}
		// The rest of a chunk that cannot hold the block stays unused for this submission.
		++Arena.CurrentChunk;
		Arena.Offset = 0;
	}
}

// Creates a buffer with every usage bit and binds it to a dedicated allocation from the
// lowest-indexed memory type that the buffer allows and that is host-visible and coherent. The
// memory stays mapped whole for its lifetime. On any failure Out is left empty and false is
// returned.
bool FVulkanDynamicRHI::CreateRawBuffer(VkDeviceSize Size, FRawBuffer& Out)
{
	VkBufferCreateInfo Info{};
	Info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
	Info.size = Size;
	// A superset of every use, so a view or copy never fails for a missing usage bit.
	Info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT
		| VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT
		| VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
	Info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	if (Failed(vkCreateBuffer(Device, &Info, nullptr, &Out.Buffer), "vkCreateBuffer"))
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
		Out = FRawBuffer{};
		return false;
	}
	VkMemoryAllocateInfo Allocate{};
	Allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
	Allocate.allocationSize = Requirements.size;
	Allocate.memoryTypeIndex = TypeIndex;
	void* Mapped = nullptr;
	if (Failed(vkAllocateMemory(Device, &Allocate, nullptr, &Out.Memory), "vkAllocateMemory")
		|| Failed(vkBindBufferMemory(Device, Out.Buffer, Out.Memory, 0), "vkBindBufferMemory")
		|| Failed(vkMapMemory(Device, Out.Memory, 0, VK_WHOLE_SIZE, 0, &Mapped), "vkMapMemory"))
	{
		// DestroyRawBuffer skips handles that are still null, so this cleans up after whichever
		// step failed.
		DestroyRawBuffer(Out);
		return false;
	}
	Out.Mapped = static_cast<uint8*>(Mapped);
	// The requested size, not Requirements.size, so range checks use what the caller asked for.
	Out.Size = Size;
	return true;
}

// Destroys the buffer, then frees its memory, which also unmaps it. The struct is reset, so a
// second call does nothing.
void FVulkanDynamicRHI::DestroyRawBuffer(FRawBuffer& Buffer)
{
	if (Buffer.Buffer)
	{
		vkDestroyBuffer(Device, Buffer.Buffer, nullptr);
	}
	if (Buffer.Memory)
	{
		vkFreeMemory(Device, Buffer.Memory, nullptr);
	}
	Buffer = FRawBuffer{};
}

// Creates the instance, the optional validation messenger, the device, the queue and the command
// pool, in that order. A second call while initialized returns true at once. A failure stores its
// reason for GetRHIInitError and logs it as a warning.
bool RHIInit()
{
	if (GRHI)
	{
		return true;
	}
	GInitError.Empty();
	// Destroys what a partial RHI holds in reverse order of creation, skipping handles left null.
	auto Fail = [](const FString& Reason, FVulkanDynamicRHI* Partial) {
		GInitError = Reason;
		UE_LOG(LogRHI, Warning, TEXT("Vulkan RHI not available: %s"), *Reason);
		if (Partial)
		{
			if (Partial->Device)
			{
				vkDestroyDevice(Partial->Device, nullptr);
			}
			if (Partial->Messenger)
			{
				auto Destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(Partial->Instance, "vkDestroyDebugUtilsMessengerEXT"));
				if (Destroy)
				{
					Destroy(Partial->Instance, Partial->Messenger, nullptr);
				}
			}
			if (Partial->Instance)
			{
				vkDestroyInstance(Partial->Instance, nullptr);
			}
			delete Partial;
		}
		return false;
	};

	const bool bValidation = IsValidationRequested();
	std::vector<const char*> Layers;
	std::vector<const char*> Extensions;
	// Validation adds the Khronos layer and the debug-utils extension its messenger needs.
	if (bValidation)
	{
		if (!IsValidationLayerInstalled())
		{
			// Asked for and absent: running unchecked would let tests pass that should not.
			return Fail(TEXT("CORVANE_VULKAN_VALIDATION=1 but VK_LAYER_KHRONOS_validation is not installed (vulkan-validationlayers)"), nullptr);
		}
		Layers.push_back("VK_LAYER_KHRONOS_validation");
		Extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
	}

	VkApplicationInfo App{};
	App.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
	App.pApplicationName = "Corvane";
	App.pEngineName = "Corvane host";
	// Vulkan 1.1, the same environment spvValidate checks compute shaders against.
	App.apiVersion = VK_API_VERSION_1_1;

	VkDebugUtilsMessengerCreateInfoEXT MessengerInfo{};
	MessengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
	// Info and verbose messages are never delivered.
	MessengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
	MessengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
		| VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
	MessengerInfo.pfnUserCallback = &OnValidationMessage;

	VkInstanceCreateInfo InstanceInfo{};
	InstanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
	InstanceInfo.pApplicationInfo = &App;
	InstanceInfo.enabledLayerCount = uint32(Layers.size());
	InstanceInfo.ppEnabledLayerNames = Layers.data();
	InstanceInfo.enabledExtensionCount = uint32(Extensions.size());
	InstanceInfo.ppEnabledExtensionNames = Extensions.data();
	// Chained so that messages about instance creation itself are counted too.
	InstanceInfo.pNext = bValidation ? &MessengerInfo : nullptr;

	// Every error path below hands this object to Fail, which deletes it.
	FVulkanDynamicRHI* RHI = new FVulkanDynamicRHI;
	if (const VkResult Result = vkCreateInstance(&InstanceInfo, nullptr, &RHI->Instance); Result != VK_SUCCESS)
	{
		// Cleared so that Fail does not destroy an instance that was never made.
		RHI->Instance = VK_NULL_HANDLE;
		return Fail(FString::Printf(TEXT("vkCreateInstance failed (VkResult %d)"), int32(Result)), RHI);
	}
	if (bValidation)
	{
		auto Create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(RHI->Instance, "vkCreateDebugUtilsMessengerEXT"));
		if (!Create || Create(RHI->Instance, &MessengerInfo, nullptr, &RHI->Messenger) != VK_SUCCESS)
		{
			return Fail(TEXT("cannot create the validation messenger"), RHI);
		}
	}

	uint32 DeviceCount = 0;
	vkEnumeratePhysicalDevices(RHI->Instance, &DeviceCount, nullptr);
	std::vector<VkPhysicalDevice> Devices(DeviceCount);
	vkEnumeratePhysicalDevices(RHI->Instance, &DeviceCount, Devices.data());
	// Takes the first device in enumeration order that has any compute-capable queue family, and
	// the first such family on it.
	for (VkPhysicalDevice Candidate : Devices)
	{
		uint32 FamilyCount = 0;
		vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &FamilyCount, nullptr);
		std::vector<VkQueueFamilyProperties> Families(FamilyCount);
		vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &FamilyCount, Families.data());
		for (uint32 Family = 0; Family < FamilyCount; ++Family)
		{
			if (Families[Family].queueFlags & VK_QUEUE_COMPUTE_BIT)
			{
				RHI->PhysicalDevice = Candidate;
				RHI->QueueFamily = Family;
				break;
			}
		}
		if (RHI->PhysicalDevice)
		{
			break;
		}
	}
	if (!RHI->PhysicalDevice)
	{
		return Fail(FString::Printf(TEXT("no compute-capable Vulkan device among %d"), int32(DeviceCount)), RHI);
	}
	vkGetPhysicalDeviceProperties(RHI->PhysicalDevice, &RHI->Properties);
	vkGetPhysicalDeviceMemoryProperties(RHI->PhysicalDevice, &RHI->MemoryProperties);
	VkPhysicalDeviceFeatures Supported{};
	vkGetPhysicalDeviceFeatures(RHI->PhysicalDevice, &Supported);

	const float Priority = 1.0f;
	VkDeviceQueueCreateInfo QueueInfo{};
	QueueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
	QueueInfo.queueFamilyIndex = RHI->QueueFamily;
	QueueInfo.queueCount = 1;
	QueueInfo.pQueuePriorities = &Priority;
	// Out-of-range reads and writes of a faulty kernel stay harmless instead of corrupting memory.
	VkPhysicalDeviceFeatures Enabled{};
	// Enabled only when the device offers it; every other feature stays off.
	Enabled.robustBufferAccess = Supported.robustBufferAccess;
	VkDeviceCreateInfo DeviceInfo{};
	DeviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
	DeviceInfo.queueCreateInfoCount = 1;
	DeviceInfo.pQueueCreateInfos = &QueueInfo;
	DeviceInfo.pEnabledFeatures = &Enabled;
	if (const VkResult Result = vkCreateDevice(RHI->PhysicalDevice, &DeviceInfo, nullptr, &RHI->Device); Result != VK_SUCCESS)
	{
		RHI->Device = VK_NULL_HANDLE;
		return Fail(FString::Printf(TEXT("vkCreateDevice failed (VkResult %d)"), int32(Result)), RHI);
	}
	vkGetDeviceQueue(RHI->Device, RHI->QueueFamily, 0, &RHI->Queue);
	VkCommandPoolCreateInfo PoolInfo{};
	PoolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
	// Lets Retire reset command buffers one at a time.
	PoolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
	PoolInfo.queueFamilyIndex = RHI->QueueFamily;
	if (vkCreateCommandPool(RHI->Device, &PoolInfo, nullptr, &RHI->CommandPool) != VK_SUCCESS)
	{
		return Fail(TEXT("vkCreateCommandPool failed"), RHI);
	}
	// Copied from the device properties and returned by GetRHIAdapterName.
	GAdapterName = ToText(RHI->Properties.deviceName);
	GControl.bValidation = bValidation;
	// Set last, so the rest of the RHI sees either no device or a complete one.
	GRHI = RHI;
	UE_LOG(LogRHI, Display, TEXT("Vulkan RHI on %s%s"), *GAdapterName, bValidation ? TEXT(" with validation") : TEXT(""));
	return true;
}

// Tears down in dependency order. Listeners are told first, the bound compute shader is dropped,
// the GPU is drained and every pending delete runs. Then the submissions, command pool, device,
// messenger and instance go. GRHI is cleared before the object is freed, so later releases delete
// at once without Vulkan calls.
void RHIExit()
{
	if (!GRHI)
	{
		return;
	}
	GetRHIPreExitDelegate().Broadcast();
	// Drops the immediate list's reference to its shader so the shader can be deleted below.
	FRHICommandListImmediate::Get().SetComputeShader(nullptr);
	FVulkanDynamicRHI* RHI = GRHI;
	RHI->WaitIdle();
	// Objects still referenced by the caller outlive the device only as empty shells.
	// Everything submitted has completed; deleting may release more objects, which go at once.
	RHI->CompletedSerial = RHI->NextSerial;
	// With CompletedSerial above every serial handed out, each pending delete qualifies. Any
	// object a destructor releases during this pass is deleted at once by DeferDelete.
	RHI->Retire(true);
	auto DestroySubmission = [RHI](FSubmission& Submission) {
		vkDestroyFence(RHI->Device, Submission.Fence, nullptr);
		vkDestroyDescriptorPool(RHI->Device, Submission.DescriptorPool, nullptr);
		for (FRawBuffer& Chunk : Submission.Uniforms.Chunks)
		{
			RHI->DestroyRawBuffer(Chunk);
		}
	};
	// After WaitIdle and Retire, every submission is in FreeSubmissions and Recording is empty.
	for (FSubmission& Submission : RHI->FreeSubmissions)
	{
		DestroySubmission(Submission);
	}
	// Destroying the pool also frees every command buffer allocated from it.
	vkDestroyCommandPool(RHI->Device, RHI->CommandPool, nullptr);
	vkDestroyDevice(RHI->Device, nullptr);
	if (RHI->Messenger)
	{
		auto Destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(RHI->Instance, "vkDestroyDebugUtilsMessengerEXT"));
		Destroy(RHI->Instance, RHI->Messenger, nullptr);
	}
	vkDestroyInstance(RHI->Instance, nullptr);
	GRHI = nullptr;
	delete RHI;
}

bool IsRHIInitialized() { return GRHI != nullptr; }

// A function-local static, so listeners can register before RHIInit.
FSimpleMulticastDelegate& GetRHIPreExitDelegate()
{
	static FSimpleMulticastDelegate Delegate;
	return Delegate;
}
FString GetRHIAdapterName() { return GAdapterName; }
FString GetRHIInitError() { return GInitError; }

FBufferRHIRef RHICreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo)
{
	return FRHICommandListImmediate::Get().CreateBuffer(Size, Usage, Stride, ResourceState, CreateInfo);
}

// Validates size and layout, picks a starting tracked state, allocates host-visible memory and
// writes the initial contents through the mapping. Each validation failure reports a usage error
// and returns null. A failed allocation, already logged by CreateRawBuffer, also returns null.
FBufferRHIRef FRHICommandListImmediate::CreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo)
{
	check(GRHI);
	const FString Name = CreateInfo.DebugName ? FString(CreateInfo.DebugName) : FString(TEXT("Unnamed"));
	if (Size == 0)
	{
		ReportUsageError(FString::Printf(TEXT("Buffer '%s': size must be greater than 0"), *Name));
		return nullptr;
	}
	// Example: a structured buffer of 48 bytes with stride 12 passes; 50 bytes, or stride 0, is
	// refused.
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
	// Example: BUF_UnorderedAccess|BUF_ShaderResource starts in UAVCompute, since the UAV test
	// comes first.
	if (ResourceState == ERHIAccess::Unknown)
	{
		// As the engine picks a default from the usage: writable buffers start ready for UAV work.
		ResourceState = EnumHasAnyFlags(Usage, BUF_UnorderedAccess) ? ERHIAccess::UAVCompute
			: EnumHasAnyFlags(Usage, BUF_ShaderResource)            ? ERHIAccess::SRVCompute
																	: ERHIAccess::CopyDest;
	}
	TRefCountPtr<FVulkanBuffer> Buffer = new FVulkanBuffer(Size, Stride, Usage, ResourceState, Name);
	// On any failure from here, the reference held above releases the half-made buffer.
	if (!GRHI->CreateRawBuffer(Size, Buffer->Raw))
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
		// Bytes past the initial data are zeroed; 12 bytes of data in a 16-byte buffer leave bytes
		// 12 to 15 at 0.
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
	// Every view needs the buffer to carry the usage it requires. A typed view also needs a mapped
	// format that the device supports in texel buffers, within maxTexelBufferElements. An untyped
	// view needs a structured or byte-address buffer no larger than maxStorageBufferRange, and it
	// spans the whole buffer.
	template <typename ViewType>
	TRefCountPtr<ViewType> CreateView(FRHIBuffer* Buffer, bool bTyped, EPixelFormat Format, bool bUAV)
	{
		check(GRHI);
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
		const VkPhysicalDeviceLimits& Limits = GRHI->Properties.limits;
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
			vkGetPhysicalDeviceFormatProperties(GRHI->PhysicalDevice, VulkanFormat, &Properties);
			const VkFormatFeatureFlags Feature = bUAV ? VK_FORMAT_FEATURE_STORAGE_TEXEL_BUFFER_BIT : VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT;
			if (!(Properties.bufferFeatures & Feature))
			{
				ReportUsageError(FString::Printf(TEXT("Typed %s of '%s': the device cannot use %s in a texel buffer"), ViewName, *Buffer->GetName(), GetPixelFormatName(Format)));
				return nullptr;
			}
			// Rounds down to whole elements: a 10-byte buffer viewed as 4-byte PF_R32_FLOAT holds
			// 2 elements, and the view covers 8 bytes.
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
			// On failure the view is released with TexelView still null, so its destructor
			// destroys nothing.
			if (Failed(vkCreateBufferView(GRHI->Device, &Info, nullptr, &View->TexelView), "vkCreateBufferView"))
			{
				return nullptr;
			}
			return TRefCountPtr<ViewType>(View.GetReference());
		}
		// A buffer with both flags gets a structured view.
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

// The stride must equal the format's size, 4 for PF_R32_FLOAT; after the check only the format is
// used.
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

// The module is screened before Vulkan sees it, first by a header check and then by full SPIR-V
// validation, and duplicate set/binding pairs are refused. Then the module, one set layout per set
// number, the pipeline layout and the compute pipeline are made in that order. A failure at any
// step releases the shader, whose destructor destroys whatever was made.
FComputeShaderRHIRef RHICreateComputeShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings)
{
	check(GRHI);
	// A SPIR-V header is five 32-bit words, so 20 bytes is the minimum. The first word must be the
	// SPIR-V magic number in host byte order.
	if (SpirV.Num() < 20 || SpirV.Num() % 4 != 0 || *reinterpret_cast<const uint32*>(SpirV.GetData()) != 0x07230203u)
	{
		ReportUsageError(FString::Printf(TEXT("Compute shader '%s': %d bytes are not a SPIR-V module"), *EntryPoint, SpirV.Num()));
		return nullptr;
	}
	// Lavapipe crashes on some malformed modules instead of failing, so nothing unvalidated reaches it.
	{
		spv_context Context = spvContextCreate(SPV_ENV_VULKAN_1_1);
		spv_const_binary_t Binary{reinterpret_cast<const uint32*>(SpirV.GetData()), size_t(SpirV.Num() / 4)};
		spv_diagnostic Diagnostic = nullptr;
		const spv_result_t Result = spvValidate(Context, &Binary, &Diagnostic);
		FString Reason = Diagnostic && Diagnostic->error ? ToText(Diagnostic->error) : FString();
		// The diagnostic text is copied before the diagnostic is freed.
		spvDiagnosticDestroy(Diagnostic);
		spvContextDestroy(Context);
		if (Result != SPV_SUCCESS)
		{
			ReportUsageError(FString::Printf(TEXT("Compute shader '%s': invalid SPIR-V: %s"), *EntryPoint, *Reason));
			return nullptr;
		}
	}
	// Each binding is compared with all earlier ones.
	for (int32 Index = 0; Index < Bindings.Num(); ++Index)
	{
		for (int32 Other = 0; Other < Index; ++Other)
		{
			if (Bindings[Index].Set == Bindings[Other].Set && Bindings[Index].Binding == Bindings[Other].Binding)
			{
				ReportUsageError(FString::Printf(TEXT("Compute shader '%s': set %u binding %u declared twice"), *EntryPoint, Bindings[Index].Set, Bindings[Index].Binding));
				return nullptr;
			}
		}
	}
	TRefCountPtr<FVulkanComputeShader> Shader = new FVulkanComputeShader(Bindings, EntryPoint);
	VkDevice Device = GRHI->Device;
	VkShaderModuleCreateInfo ModuleInfo{};
	ModuleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
	ModuleInfo.codeSize = size_t(SpirV.Num());
	ModuleInfo.pCode = reinterpret_cast<const uint32*>(SpirV.GetData());
	if (Failed(vkCreateShaderModule(Device, &ModuleInfo, nullptr, &Shader->Module), "vkCreateShaderModule"))
	{
		return nullptr;
	}
	uint32 NumSets = 0;
	for (const FRHIShaderBinding& Binding : Bindings)
	{
		// The layout count is one past the highest set number: bindings in sets 0 and 2 give three
		// layouts, with set 1 empty.
		NumSets = std::max(NumSets, Binding.Set + 1);
	}
	// Sets the shader skips still need a (empty) layout so later set numbers line up.
	for (uint32 Set = 0; Set < NumSets; ++Set)
	{
		std::vector<VkDescriptorSetLayoutBinding> LayoutBindings;
		for (const FRHIShaderBinding& Binding : Bindings)
		{
			if (Binding.Set == Set)
			{
				VkDescriptorSetLayoutBinding Entry{};
				Entry.binding = Binding.Binding;
				Entry.descriptorType = ToDescriptorType(Binding.Kind);
				Entry.descriptorCount = 1;
				// Every binding is visible to the compute stage only, as a single descriptor.
				Entry.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
				LayoutBindings.push_back(Entry);
			}
		}
		VkDescriptorSetLayoutCreateInfo LayoutInfo{};
		LayoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
		LayoutInfo.bindingCount = uint32(LayoutBindings.size());
		LayoutInfo.pBindings = LayoutBindings.data();
		VkDescriptorSetLayout Layout = VK_NULL_HANDLE;
		if (Failed(vkCreateDescriptorSetLayout(Device, &LayoutInfo, nullptr, &Layout), "vkCreateDescriptorSetLayout"))
		{
			return nullptr;
		}
		Shader->SetLayouts.push_back(Layout);
	}
	VkPipelineLayoutCreateInfo PipelineLayoutInfo{};
	PipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
	PipelineLayoutInfo.setLayoutCount = NumSets;
	PipelineLayoutInfo.pSetLayouts = Shader->SetLayouts.data();
	if (Failed(vkCreatePipelineLayout(Device, &PipelineLayoutInfo, nullptr, &Shader->PipelineLayout), "vkCreatePipelineLayout"))
	{
		return nullptr;
	}
	const std::string Entry = ToUTF8(EntryPoint);
	VkComputePipelineCreateInfo PipelineInfo{};
	PipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
	PipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
	PipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
	PipelineInfo.stage.module = Shader->Module;
	PipelineInfo.stage.pName = Entry.c_str();
	PipelineInfo.layout = Shader->PipelineLayout;
	if (Failed(vkCreateComputePipelines(Device, VK_NULL_HANDLE, 1, &PipelineInfo, nullptr, &Shader->Pipeline), "vkCreateComputePipelines"))
	{
		ReportUsageError(FString::Printf(TEXT("Compute shader '%s': pipeline creation failed"), *EntryPoint));
		return nullptr;
	}
	return FComputeShaderRHIRef(Shader.GetReference());
}

// One immediate list per process, made on first use.
FRHICommandListImmediate& FRHICommandListImmediate::Get()
{
	static FRHICommandListImmediate Instance;
	return Instance;
}

// Passes when the tracked state holds every bit named in Required; a state with extra bits also
// passes, such as CopySrc|SRVCompute checked for CopySrc.
bool FRHICommandListImmediate::CheckBufferState(const FRHIBuffer* Buffer, ERHIAccess Required, const char* Use)
{
	if (EnumHasAllFlags(Buffer->TrackedAccess, Required))
	{
		return true;
	}
	ReportUsageError(FString::Printf(TEXT("Buffer '%s' is in state %s but %s needs %s: a transition is missing"),
		*Buffer->GetName(), *GetRHIAccessName(Buffer->TrackedAccess), *ToText(Use), *GetRHIAccessName(Required)));
	return false;
}

void FRHICommandListImmediate::Transition(const FRHITransitionInfo& Info)
{
	Transition(TArray<FRHITransitionInfo>{Info});
}

// Each valid entry becomes a whole-buffer barrier from its tracked state to AccessAfter. All the
// barriers go into one vkCmdPipelineBarrier whose stage masks are the union of every entry's.
// Invalid entries are reported and skipped without stopping the rest. The tracked state changes on
// the CPU at once, in recording order.
void FRHICommandListImmediate::Transition(const TArray<FRHITransitionInfo>& Infos)
{
	check(GRHI);
	std::vector<VkBufferMemoryBarrier> Barriers;
	VkPipelineStageFlags SrcStages = 0;
	VkPipelineStageFlags DstStages = 0;
	for (const FRHITransitionInfo& Info : Infos)
	{
		FRHIBuffer* Buffer = Info.Buffer;
		if (!Buffer)
		{
			ReportUsageError(TEXT("Transition of a null resource"));
			continue;
		}
		if (Info.AccessAfter == ERHIAccess::Unknown)
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' to Unknown"), *Buffer->GetName()));
			continue;
		}
		if (EnumHasAnyFlags(Info.AccessAfter, ERHIAccess::WritableMask) && EnumHasAnyFlags(Info.AccessAfter, ERHIAccess::ReadOnlyMask))
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' to %s mixes writable and read-only states"), *Buffer->GetName(), *GetRHIAccessName(Info.AccessAfter)));
			continue;
		}
		// An AccessBefore of Unknown leaves the source state to the tracker.
		if (Info.AccessBefore != ERHIAccess::Unknown && Info.AccessBefore != Buffer->TrackedAccess)
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' from %s, but it is in %s"), *Buffer->GetName(),
				*GetRHIAccessName(Info.AccessBefore), *GetRHIAccessName(Buffer->TrackedAccess)));
			continue;
		}
		VkPipelineStageFlags Src, Dst;
		VkAccessFlags SrcAccess, DstAccess;
		ToStageAndAccess(Buffer->TrackedAccess, Src, SrcAccess);
		ToStageAndAccess(Info.AccessAfter, Dst, DstAccess);
		SrcStages |= Src;
		DstStages |= Dst;
		VkBufferMemoryBarrier Barrier{};
		Barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
		Barrier.srcAccessMask = SrcAccess;
		Barrier.dstAccessMask = DstAccess;
		Barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
		Barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
		Barrier.buffer = static_cast<FVulkanBuffer*>(Buffer)->Raw.Buffer;
		Barrier.offset = 0;
		Barrier.size = VK_WHOLE_SIZE;
		Barriers.push_back(Barrier);
		Buffer->TrackedAccess = Info.AccessAfter;
		// Any transition, including UAVCompute to UAVCompute, clears the mark a dispatch leaves on
		// buffers it wrote.
		Buffer->bWrittenWithoutBarrier = false;
		std::lock_guard<std::mutex> Lock(GControl.Mutex);
		++GControl.Transitions;
	}
	// A list whose every entry failed records nothing and opens no submission.
	if (!Barriers.empty())
	{
		vkCmdPipelineBarrier(GRHI->GetCommandBuffer(), SrcStages, DstStages, 0, 0, nullptr, uint32(Barriers.size()), Barriers.data(), 0, nullptr);
	}
}

// A read-only lock drains the GPU and returns a pointer straight into the buffer's mapping. Any
// other mode returns a fresh staging buffer of SizeRHI bytes, whose contents reach the buffer only
// at UnlockBuffer. Only one lock per buffer may be open at a time.
void* FRHICommandListImmediate::LockBuffer(FRHIBuffer* BufferRHI, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
	check(GRHI);
	FVulkanBuffer* Buffer = static_cast<FVulkanBuffer*>(BufferRHI);
	if (!Buffer || Buffer->bLocked)
	{
		ReportUsageError(Buffer ? FString::Printf(TEXT("Buffer '%s' is already locked"), *Buffer->GetName()) : FString(TEXT("Lock of a null buffer")));
		return nullptr;
	}
	// Summed in 64 bits so a large offset cannot wrap: offset 4294967280 plus 32 bytes would give
	// 16 in 32 bits.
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
		GRHI->WaitIdle();
		return Buffer->Raw.Mapped + Offset;
	}
	if (!GRHI->CreateRawBuffer(SizeRHI, Buffer->LockStaging))
	{
		// The lock is undone so the caller may try again.
		Buffer->bLocked = false;
		return nullptr;
	}
	return Buffer->LockStaging.Mapped;
}

// For a write lock, records a copy from the staging buffer into the locked range with full
// barriers on both sides. The staging memory then passes to a holder object, which the
// deferred-delete queue frees after the submission.
void FRHICommandListImmediate::UnlockBuffer(FRHIBuffer* BufferRHI)
{
	check(GRHI);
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
	VkCommandBuffer CommandBuffer = GRHI->GetCommandBuffer();
	// The upload sits between earlier and later commands whatever the buffer's tracked state.
	FullBarrier(CommandBuffer);
	VkBufferCopy Region{0, Buffer->LockOffset, Buffer->LockSize};
	vkCmdCopyBuffer(CommandBuffer, Buffer->LockStaging.Buffer, Buffer->Raw.Buffer, 1, &Region);
	FullBarrier(CommandBuffer);
	// The staging memory is freed with a stand-in object once this submission completes.
	struct FStagingHolder final : FRHIResource
	{
		FRawBuffer Raw;
		virtual ~FStagingHolder() override
		{
			if (GRHI)
			{
				GRHI->DestroyRawBuffer(Raw);
			}
		}
	};
	FStagingHolder* Holder = new FStagingHolder;
	Holder->Raw = Buffer->LockStaging;
	Buffer->LockStaging = FRawBuffer{};
	// Taking and dropping one reference sends the holder through Release and so through
	// DeferDelete, behind the recording submission that reads the staging memory.
	Holder->AddRef();
	Holder->Release();
}

// Validates the request and records one copy into the recording submission. The source must be
// tracked in CopySrc and the destination in CopyDest, which the caller sets up with Transition.
void FRHICommandListImmediate::CopyBufferRegion(FRHIBuffer* DestBuffer, uint64 DstOffset, FRHIBuffer* SourceBuffer, uint64 SrcOffset, uint64 NumBytes)
{
	check(GRHI);
	if (!DestBuffer || !SourceBuffer || NumBytes == 0)
	{
		ReportUsageError(TEXT("CopyBufferRegion needs two buffers and a size"));
		return;
	}
	// Each range must end inside its buffer; 16 bytes from offset 8 need a buffer of at least 24
	// bytes.
	if (SrcOffset + NumBytes > SourceBuffer->GetSize() || DstOffset + NumBytes > DestBuffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("CopyBufferRegion from '%s' to '%s': range out of bounds"), *SourceBuffer->GetName(), *DestBuffer->GetName()));
		return;
	}
	// Copying within one buffer is refused, even for disjoint ranges.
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
	vkCmdCopyBuffer(GRHI->GetCommandBuffer(), static_cast<FVulkanBuffer*>(SourceBuffer)->Raw.Buffer, static_cast<FVulkanBuffer*>(DestBuffer)->Raw.Buffer, 1, &Region);
}

// Changing the shader forgets every view and constant block set for the previous one, so bindings
// must be set after the shader.
void FRHICommandListImmediate::SetComputeShader(FRHIComputeShader* Shader)
{
	CurrentShader = Shader;
	BoundViews.Empty();
	BoundUniforms.Empty();
}

void FRHICommandListImmediate::SetShaderResourceView(uint32 Set, uint32 Binding, FRHIShaderResourceView* SRV)
{
	// Bindings are appended, not replaced; a dispatch uses the last one added for each set and
	// binding.
	BoundViews.Add(FBoundView{Set, Binding, SRV, false});
}

void FRHICommandListImmediate::SetUnorderedAccessView(uint32 Set, uint32 Binding, FRHIUnorderedAccessView* UAV)
{
	BoundViews.Add(FBoundView{Set, Binding, UAV, true});
}

// The bytes are copied at once, so the caller may reuse its memory after the call. A null or empty
// block is kept but counts as unbound at dispatch.
void FRHICommandListImmediate::SetShaderUniformData(uint32 Set, uint32 Binding, const void* Data, uint32 NumBytes)
{
	FBoundUniformData& Bound = BoundUniforms.AddDefaulted_GetRef();
	Bound.Set = Set;
	Bound.Binding = Binding;
	if (Data && NumBytes > 0)
	{
		Bound.Bytes.Append(static_cast<const uint8*>(Data), int32(NumBytes));
	}
}

// Resolves and checks every binding the shader declares before touching the command buffer; if any
// check fails, all problems found are reported and nothing is recorded. Otherwise it allocates one
// descriptor set per set layout, writes the views and freshly packed constants, binds and
// dispatches. Every buffer bound as a UAV is then marked as written without a barrier.
void FRHICommandListImmediate::DispatchComputeShader(uint32 GroupsX, uint32 GroupsY, uint32 GroupsZ)
{
	check(GRHI);
	FVulkanComputeShader* Shader = static_cast<FVulkanComputeShader*>(CurrentShader.GetReference());
	if (!Shader)
	{
		ReportUsageError(TEXT("Dispatch without a compute shader"));
		return;
	}
	const FString& Name = Shader->GetEntryPoint();
	const uint32 Max = GRHIMaxDispatchThreadGroupsPerDimensionValue;
	if (GroupsX > Max || GroupsY > Max || GroupsZ > Max)
	{
		// Lavapipe would run it; a GPU would not, so the caller must split the work.
		ReportUsageError(FString::Printf(TEXT("Dispatch of '%s' with %u x %u x %u groups exceeds %u per dimension"), *Name, GroupsX, GroupsY, GroupsZ, Max));
		return;
	}
	// Empty dispatches return after the limit check; they record nothing and are not counted.
	if (GroupsX == 0 || GroupsY == 0 || GroupsZ == 0)
	{
		return;
	}
	// Resolve each declared binding to the last view or constants set for it, checking kind, format and state.
	std::vector<const FBoundView*> Resolved;
	std::vector<const FBoundUniformData*> ResolvedUniforms;
	bool bOk = true;
	// Resolved and ResolvedUniforms gain one entry per binding on every path that leaves bOk true.
	// So when the loop ends with bOk still set, index i in both lists matches binding i.
	for (const FRHIShaderBinding& Binding : Shader->GetBindings())
	{
		if (Binding.Kind == ERHIBindingKind::UniformBuffer)
		{
			const FBoundUniformData* FoundData = nullptr;
			for (const FBoundUniformData& Bound : BoundUniforms)
			{
				if (Bound.Set == Binding.Set && Bound.Binding == Binding.Binding)
				{
					FoundData = &Bound;
				}
			}
			// A block set with no bytes counts as unbound.
			if (!FoundData || FoundData->Bytes.Num() == 0)
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u (uniform buffer) is not bound"), *Name, Binding.Set, Binding.Binding));
				bOk = false;
			}
			else if (uint32(FoundData->Bytes.Num()) < Binding.UniformBufferSize)
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u has %d bytes of constants but the shader reads %u"),
					*Name, Binding.Set, Binding.Binding, FoundData->Bytes.Num(), Binding.UniformBufferSize));
				bOk = false;
			}
			Resolved.push_back(nullptr);
			ResolvedUniforms.push_back(FoundData);
			continue;
		}
		const FBoundView* Found = nullptr;
		for (const FBoundView& Bound : BoundViews)
		{
			if (Bound.Set == Binding.Set && Bound.Binding == Binding.Binding)
			{
				Found = &Bound;
			}
		}
		const TCHAR* KindName = GetBindingKindName(Binding.Kind);
		if (!Found || !Found->View)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u (%s) is not bound"), *Name, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		const bool bWantUAV = Binding.Kind == ERHIBindingKind::TypedUAV || Binding.Kind == ERHIBindingKind::StorageUAV;
		const bool bWantTyped = Binding.Kind == ERHIBindingKind::TypedSRV || Binding.Kind == ERHIBindingKind::TypedUAV;
		const FRHIView* View = Found->View;
		// The view must match both as SRV or UAV and as typed or untyped; a structured SRV bound
		// where a typed SRV is declared is refused.
		if (Found->bUAV != bWantUAV || (View->GetKind() == ERHIViewKind::Typed) != bWantTyped)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u needs a %s"), *Name, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		// PF_Unknown in the declaration accepts a typed view of any format.
		if (bWantTyped && Binding.Format != PF_Unknown && Binding.Format != View->GetFormat())
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u reads %s but the view is %s"), *Name, Binding.Set, Binding.Binding,
				GetPixelFormatName(Binding.Format), GetPixelFormatName(View->GetFormat())));
			bOk = false;
			continue;
		}
		FRHIBuffer* Buffer = View->GetBuffer();
		if (static_cast<FVulkanBuffer*>(Buffer)->bLocked)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': buffer '%s' is locked"), *Name, *Buffer->GetName()));
			bOk = false;
			continue;
		}
		if (!CheckBufferState(Buffer, bWantUAV ? ERHIAccess::UAVCompute : ERHIAccess::SRVCompute, bWantUAV ? "a UAV binding" : "an SRV binding"))
		{
			bOk = false;
			continue;
		}
		// Lavapipe runs dispatches in order, so a missing UAV barrier would pass here and fail on a GPU.
		if (Buffer->bWrittenWithoutBarrier)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': buffer '%s' was written by an earlier dispatch without a UAVCompute->UAVCompute transition since"),
				*Name, *Buffer->GetName()));
			bOk = false;
			continue;
		}
		Resolved.push_back(Found);
		ResolvedUniforms.push_back(nullptr);
	}
	if (!bOk)
	{
		return;
	}
	VkCommandBuffer CommandBuffer = GRHI->GetCommandBuffer();
	std::vector<VkDescriptorSet> Sets;
	// Sets[i] belongs to set number i, since the shader has one layout per set number.
	for (VkDescriptorSetLayout Layout : Shader->SetLayouts)
	{
		VkDescriptorSet Set = GRHI->AllocateSet(Layout);
		// Sets already taken from the full pool are dropped and come back when that submission's
		// pool is reset. The check below requires a fresh pool to hold every set one dispatch
		// needs.
		if (!Set)
		{
			// The pool of this submission is full: submit it and carry on in a fresh one.
			GRHI->Submit();
			CommandBuffer = GRHI->GetCommandBuffer();
			Sets.clear();
			for (VkDescriptorSetLayout Retry : Shader->SetLayouts)
			{
				Set = GRHI->AllocateSet(Retry);
				check(Set);
				Sets.push_back(Set);
			}
			break;
		}
		Sets.push_back(Set);
	}
	std::vector<VkWriteDescriptorSet> Writes;
	// Sized up front, so the pointers stored in Writes stay valid until vkUpdateDescriptorSets.
	std::vector<VkDescriptorBufferInfo> BufferInfos(Resolved.size());
	std::vector<VkBufferView> TexelViews(Resolved.size());
	for (size_t Index = 0; Index < Resolved.size(); ++Index)
	{
		const FRHIShaderBinding& Binding = Shader->GetBindings()[int32(Index)];
		const FBoundView* Bound = Resolved[Index];
		VkWriteDescriptorSet Write{};
		Write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
		Write.dstSet = Sets[Binding.Set];
		Write.dstBinding = Binding.Binding;
		Write.descriptorCount = 1;
		Write.descriptorType = ToDescriptorType(Binding.Kind);
		if (const FBoundUniformData* Constants = ResolvedUniforms[Index])
		{
			// Constants are copied into this submission's uniform memory now, so later
			// SetShaderUniformData calls do not change this dispatch.
			if (!GRHI->AllocateUniform(Constants->Bytes, BufferInfos[Index]))
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': no memory for %d bytes of constants"), *Name, Constants->Bytes.Num()));
				return;
			}
			Write.pBufferInfo = &BufferInfos[Index];
		}
		else if (Bound->View->GetKind() == ERHIViewKind::Typed)
		{
			TexelViews[Index] = Bound->bUAV ? static_cast<const FVulkanUAV*>(Bound->View)->TexelView : static_cast<const FVulkanSRV*>(Bound->View)->TexelView;
			Write.pTexelBufferView = &TexelViews[Index];
		}
		else
		{
			BufferInfos[Index] = VkDescriptorBufferInfo{static_cast<FVulkanBuffer*>(Bound->View->GetBuffer())->Raw.Buffer, Bound->View->GetOffset(), Bound->View->GetNumBytes()};
			Write.pBufferInfo = &BufferInfos[Index];
		}
		Writes.push_back(Write);
	}
	// The sets were just allocated and no recorded command uses them yet, so updating them now is
	// allowed.
	vkUpdateDescriptorSets(GRHI->Device, uint32(Writes.size()), Writes.data(), 0, nullptr);
	vkCmdBindPipeline(CommandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, Shader->Pipeline);
	if (!Sets.empty())
	{
		vkCmdBindDescriptorSets(CommandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, Shader->PipelineLayout, 0, uint32(Sets.size()), Sets.data(), 0, nullptr);
	}
	vkCmdDispatch(CommandBuffer, GroupsX, GroupsY, GroupsZ);
	// Each buffer written here must go through a Transition before another dispatch binds it.
	for (const FBoundView* Bound : Resolved)
	{
		if (Bound && Bound->bUAV)
		{
			Bound->View->GetBuffer()->bWrittenWithoutBarrier = true;
		}
	}
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	++GControl.Dispatches;
}

// Queues the recorded work and retires whatever has already finished, without waiting.
void FRHICommandListImmediate::SubmitCommandsHint()
{
	if (GRHI)
	{
		GRHI->Submit();
		GRHI->Retire(false);
	}
}

// Blocks until the GPU has finished everything recorded so far, and runs the deferred deletes that
// this allows.
void FRHICommandListImmediate::SubmitCommandsAndFlushGPU()
{
	if (GRHI)
	{
		GRHI->WaitIdle();
	}
}

void FRHICommandListImmediate::BlockUntilGPUIdle()
{
	SubmitCommandsAndFlushGPU();
}

FRHIGPUBufferReadback::FRHIGPUBufferReadback(const FString& InName)
	: Name(InName) {}

FRHIGPUBufferReadback::~FRHIGPUBufferReadback() = default;

// Records a copy from the start of SourceBuffer, NumBytes long or the whole buffer when NumBytes
// is 0, into a staging buffer owned by this readback. A barrier then makes the transfer visible to
// host reads. The staging buffer is reused while it is large enough; a larger request replaces it,
// and the old one goes through deferred deletion.
void FRHIGPUBufferReadback::EnqueueCopy(FRHICommandListImmediate& RHICmdList, FRHIBuffer* SourceBuffer, uint32 NumBytes)
{
	check(GRHI);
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
	VkCommandBuffer CommandBuffer = GRHI->GetCommandBuffer();
	VkBufferCopy Region{0, 0, Bytes};
	vkCmdCopyBuffer(CommandBuffer, static_cast<FVulkanBuffer*>(SourceBuffer)->Raw.Buffer, static_cast<FVulkanBuffer*>(Staging.GetReference())->Raw.Buffer, 1, &Region);
	VkMemoryBarrier ToHost{};
	ToHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
	ToHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
	ToHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
	vkCmdPipelineBarrier(CommandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &ToHost, 0, nullptr, 0, nullptr);
	CopiedBytes = Bytes;
	// The copy counts as done once this submission retires. It must still be submitted, for
	// example through SubmitCommandsHint, before IsReady can return true.
	CopySerial = GRHI->RecordingSerial();
}

// False before any copy is enqueued. Otherwise it retires finished submissions without waiting and
// compares the completed serial with the copy's.
bool FRHIGPUBufferReadback::IsReady() const
{
	if (!GRHI || CopySerial == 0)
	{
		return false;
	}
	GRHI->Retire(false);
	return GRHI->CompletedSerial >= CopySerial;
}

// Returns the start of the staging memory, which is host-coherent, so no invalidation is needed.
// NumBytes only bounds the request against the copied size.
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
	// Nothing is released; the mapping lasts as long as the staging buffer.
	bLocked = false;
}

// Read under the same mutex that ReportUsageError and the validation callback write under.
int32 FRHITestControl::GetUsageErrorCount()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.UsageErrors.Num();
}
TArray<FString> FRHITestControl::GetUsageErrors()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.UsageErrors;
}
int32 FRHITestControl::GetValidationErrorCount()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.ValidationErrors.Num();
}
TArray<FString> FRHITestControl::GetValidationErrors()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.ValidationErrors;
}
bool FRHITestControl::IsValidationEnabled() { return GRHI && GControl.bValidation; }
bool FRHITestControl::IsValidationLayerInstalled() { return ::IsValidationLayerInstalled(); }
int32 FRHITestControl::GetDispatchCount()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.Dispatches;
}
int32 FRHITestControl::GetTransitionCount()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	return GControl.Transitions;
}
// Atomic loads; no lock is needed.
int32 FRHITestControl::GetLiveBufferCount() { return GControl.LiveBuffers.load(); }
int32 FRHITestControl::GetLiveViewCount() { return GControl.LiveViews.load(); }
// Clears the messages and counters before the next test. The live buffer and view counts are left
// alone, since they count objects that still exist.
void FRHITestControl::Reset()
{
	std::lock_guard<std::mutex> Lock(GControl.Mutex);
	GControl.UsageErrors.Empty();
	GControl.ValidationErrors.Empty();
	GControl.Dispatches = 0;
	GControl.Transitions = 0;
}
