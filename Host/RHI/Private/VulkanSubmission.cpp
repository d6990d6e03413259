/*
 * Manages the command buffers the RHI records into and decides when released resources may be
 * destroyed. One submission records at a time: GetCommandBuffer starts it with a new serial,
 * reusing a retired command buffer, fence and descriptor pool when one is free, and Submit hands
 * it to the queue behind its prologue. Retire takes finished submissions off the front of the
 * in-flight list in order, resets them for reuse and advances CompletedSerial, then
 * DestroyCompleted deletes every resource whose tagged serial has completed. A resource whose last
 * reference goes is tagged with the newest serial begun, so it outlives every command recorded
 * before its release.
 */
#include "VulkanDynamicRHI.h"

#include "RHICommandList.h"
#include "RHIControl.h"

#include <algorithm>

// While the RHI exists, a resource at zero references goes through DeferDelete rather than being
// deleted on the spot.
uint32 FRHIResource::Release() const
{
	const uint32 Remaining = --NumRefs;
	if (Remaining == 0)
	{
		if (GVulkanRHI)
		{
			GVulkanRHI->DeferDelete(this);
		}
		else
		{
			delete this;
		}
	}
	return Remaining;
}

// Lazily begins the recording submission; later calls return the same buffer until Submit clears
// Recording.
VkCommandBuffer FVulkanDynamicRHI::GetCommandBuffer()
{
	if (Recording.CommandBuffer)
	{
		return Recording.CommandBuffer;
	}
	// Retiring first makes any submission that has finished available for reuse before a new one
	// is allocated.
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
		// A new submission's fence is created unsignaled, and its descriptor pool is sized by
		// VulkanDescriptorPoolCapacity, the same limit that ReserveDescriptors counts against.
		check(vkAllocateCommandBuffers(Device, &Allocate, &Recording.CommandBuffer) == VK_SUCCESS);
		VkFenceCreateInfo FenceInfo{};
		FenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
		check(vkCreateFence(Device, &FenceInfo, nullptr, &Recording.Fence) == VK_SUCCESS);
		VkDescriptorPoolSize Sizes[FVulkanDescriptorCounts::NumTypes];
		for (int32 Index = 0; Index < FVulkanDescriptorCounts::NumTypes; ++Index)
		{
			Sizes[Index] = VkDescriptorPoolSize{FVulkanDescriptorCounts::Types[Index], VulkanDescriptorPoolCapacity.NumByType[Index]};
		}
		VkDescriptorPoolCreateInfo PoolInfo{};
		PoolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
		PoolInfo.maxSets = VulkanDescriptorPoolCapacity.NumSets;
		PoolInfo.poolSizeCount = uint32(FVulkanDescriptorCounts::NumTypes);
		PoolInfo.pPoolSizes = Sizes;
		check(vkCreateDescriptorPool(Device, &PoolInfo, nullptr, &Recording.DescriptorPool) == VK_SUCCESS);
	}
	Recording.Serial = NextSerial++;
	// Published with release ordering because DeferDelete reads it from any thread.
	NewestRecordingSerial.store(Recording.Serial, std::memory_order_release);
	VkCommandBufferBeginInfo Begin{};
	Begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
	Begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
	check(vkBeginCommandBuffer(Recording.CommandBuffer, &Begin) == VK_SUCCESS);
	return Recording.CommandBuffer;
}

void FVulkanDynamicRHI::Submit()
{
	if (!Recording.CommandBuffer)
	{
		return;
	}
	check(vkEndCommandBuffer(Recording.CommandBuffer) == VK_SUCCESS);
	VkCommandBuffer CommandBuffers[2];
	uint32 NumCommandBuffers = 0;
	// The prologue is placed before the main buffer, so setup recorded while a render pass was
	// open runs before that pass begins.
	if (Recording.bPrologueBegun)
	{
		check(vkEndCommandBuffer(Recording.Prologue) == VK_SUCCESS);
		CommandBuffers[NumCommandBuffers++] = Recording.Prologue;
	}
	CommandBuffers[NumCommandBuffers++] = Recording.CommandBuffer;
	VkSubmitInfo SubmitInfo{};
	SubmitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
	SubmitInfo.commandBufferCount = NumCommandBuffers;
	SubmitInfo.pCommandBuffers = CommandBuffers;
	check(vkQueueSubmit(Queue, 1, &SubmitInfo, Recording.Fence) == VK_SUCCESS);
	InFlight.push_back(Recording);
	{
		std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
		++GRHIControl.Submissions;
	}
	// Clearing Recording makes the next GetCommandBuffer begin a new submission with the next
	// serial.
	Recording = FVulkanSubmission{};
}

void FVulkanDynamicRHI::Retire(bool bWait)
{
	// Submissions are retired strictly in submission order: without waiting, the loop stops at the
	// first unfinished one even if later ones are done, so CompletedSerial only increases.
	while (!InFlight.empty())
	{
		FVulkanSubmission& Oldest = InFlight.front();
		if (bWait)
		{
			check(vkWaitForFences(Device, 1, &Oldest.Fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS);
		}
		else if (vkGetFenceStatus(Device, Oldest.Fence) != VK_SUCCESS)
		{
			break;
		}
		// Fence, pool, counts and command buffers are reset here, so a submission in
		// FreeSubmissions is ready to be begun again.
		vkResetFences(Device, 1, &Oldest.Fence);
		vkResetDescriptorPool(Device, Oldest.DescriptorPool, 0);
		Oldest.DescriptorsUsed = FVulkanDescriptorCounts{};
		vkResetCommandBuffer(Oldest.CommandBuffer, 0);
		if (Oldest.bPrologueBegun)
		{
			vkResetCommandBuffer(Oldest.Prologue, 0);
			Oldest.bPrologueBegun = false;
		}
		CompletedSerial = Oldest.Serial;
		FreeSubmissions.push_back(Oldest);
		InFlight.pop_front();
	}
	DestroyCompleted();
}

void FVulkanDynamicRHI::WaitForSerial(uint64 Serial)
{
	// Each pass waits on the oldest fence, then Retire retires it along with any later submissions
	// already finished; for example, waiting for serial 5 with 3, 4 and 5 in flight waits on 3,
	// then on whichever is still oldest.
	while (CompletedSerial < Serial && !InFlight.empty())
	{
		check(vkWaitForFences(Device, 1, &InFlight.front().Fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS);
		Retire(false);
	}
}

void FVulkanDynamicRHI::DestroyCompleted()
{
	// Deleting may release further objects (a view its buffer), which join the list while it is unlocked.
	for (;;)
	{
		// Only entries whose serial has completed are taken. stable_partition keeps the rest in
		// their order, and the lock is released before deleting because a destructor may release
		// further resources into this list.
		std::vector<const FRHIResource*> Ready;
		{
			std::lock_guard<std::mutex> Lock(PendingDeletesMutex);
			const auto FirstPending = std::stable_partition(PendingDeletes.begin(), PendingDeletes.end(),
				[this](const std::pair<uint64, const FRHIResource*>& Entry) { return Entry.first <= CompletedSerial; });
			for (auto Entry = PendingDeletes.begin(); Entry != FirstPending; ++Entry)
			{
				Ready.push_back(Entry->second);
			}
			PendingDeletes.erase(PendingDeletes.begin(), FirstPending);
		}
		if (Ready.empty())
		{
			return;
		}
		for (const FRHIResource* Resource : Ready)
		{
			DestroyNow(Resource);
		}
	}
}

void FVulkanDynamicRHI::WaitIdle()
{
	// Submitting first makes the recording submission one of those waited for.
	Submit();
	Retire(true);
	vkQueueWaitIdle(Queue);
}

namespace
{
	/** Runs a destruction once the GPU has run the commands recorded before it, through deferred deletion. */
	class FVulkanDeferredDestruction final : public FRHIResource
	{
	public:
		explicit FVulkanDeferredDestruction(TUniqueFunction<void()>&& InDestroy)
			: Destroy(MoveTemp(InDestroy)) {}
		// The destruction is skipped once GVulkanRHI is gone.
		virtual ~FVulkanDeferredDestruction() override
		{
			if (GVulkanRHI)
			{
				Destroy();
			}
		}

	private:
		TUniqueFunction<void()> Destroy;
	};
} // namespace

// Holder's reference is the only one, so Release reaches zero as the function returns.
void FVulkanDynamicRHI::DeferDestroy(TUniqueFunction<void()>&& Destroy)
{
	// Holding and dropping the one reference hands it to deferred deletion.
	TRefCountPtr<FVulkanDeferredDestruction> Holder = new FVulkanDeferredDestruction(MoveTemp(Destroy));
}

VkCommandBuffer FVulkanDynamicRHI::GetSetupCommandBuffer()
{
	// Ensures a submission is recording, so Recording refers to the current one.
	GetCommandBuffer();
	if (!FRHICommandListImmediate::Get().IsInsideRenderPass())
	{
		return Recording.CommandBuffer;
	}
	// Inside a render pass, setup work goes into the submission's prologue, which runs before it.
	if (!Recording.Prologue)
	{
		VkCommandBufferAllocateInfo Allocate{};
		Allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
		Allocate.commandPool = CommandPool;
		Allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
		Allocate.commandBufferCount = 1;
		check(vkAllocateCommandBuffers(Device, &Allocate, &Recording.Prologue) == VK_SUCCESS);
	}
	if (!Recording.bPrologueBegun)
	{
		VkCommandBufferBeginInfo Begin{};
		Begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
		Begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
		check(vkBeginCommandBuffer(Recording.Prologue, &Begin) == VK_SUCCESS);
		Recording.bPrologueBegun = true;
	}
	return Recording.Prologue;
}

void FVulkanDynamicRHI::DestroyNow(const FRHIResource* Resource)
{
	// The immediate command list forgets the resource before its memory is freed.
	FRHICommandListImmediate::Get().ForgetResource(Resource);
	delete Resource;
}

void FVulkanDynamicRHI::DeferDelete(const FRHIResource* Resource)
{
	// Every command that used it was recorded before its last reference went, so into a submission
	// no later than the newest one begun: it goes once that one completes.
	const uint64 Serial = NewestRecordingSerial.load(std::memory_order_acquire);
	// Only the rendering thread deletes immediately; other threads always queue the resource under
	// the mutex.
	if (IsInRenderingThread() && Serial <= CompletedSerial)
	{
		DestroyNow(Resource);
		return;
	}
	std::lock_guard<std::mutex> Lock(PendingDeletesMutex);
	PendingDeletes.emplace_back(Serial, Resource);
}

// One set limit and one count per descriptor type, in the order of FVulkanDescriptorCounts::Types.
const FVulkanDescriptorCounts VulkanDescriptorPoolCapacity = {1024, {4096, 4096, 4096, 1024}};

void FVulkanDescriptorCounts::AddDescriptor(VkDescriptorType Type)
{
	for (int32 Index = 0; Index < NumTypes; ++Index)
	{
		if (Types[Index] == Type)
		{
			++NumByType[Index];
			return;
		}
	}
	// A descriptor type that is not in Types stops here, since the pool has no room for it.
	checkf(false, TEXT("Descriptor type %d has no room in the submission's pool"), int32(Type));
}

bool FVulkanDescriptorCounts::Fits(const FVulkanDescriptorCounts& Other, const FVulkanDescriptorCounts& Capacity) const
{
	// The set count and every per-type count must all stay within Capacity; one overflow is enough
	// to refuse.
	bool bFits = NumSets + Other.NumSets <= Capacity.NumSets;
	for (int32 Index = 0; Index < NumTypes; ++Index)
	{
		bFits &= NumByType[Index] + Other.NumByType[Index] <= Capacity.NumByType[Index];
	}
	return bFits;
}

void FVulkanDescriptorCounts::Add(const FVulkanDescriptorCounts& Other)
{
	NumSets += Other.NumSets;
	for (int32 Index = 0; Index < NumTypes; ++Index)
	{
		NumByType[Index] += Other.NumByType[Index];
	}
}

bool FVulkanDynamicRHI::ReserveDescriptors(const FVulkanDescriptorCounts& Needed)
{
	GetCommandBuffer();
	// On refusal nothing is counted, so the recording submission's totals stay as they were.
	if (!Recording.DescriptorsUsed.Fits(Needed, VulkanDescriptorPoolCapacity))
	{
		return false;
	}
	Recording.DescriptorsUsed.Add(Needed);
	return true;
}

// Allocates from the recording submission's pool, so call it only after ReserveDescriptors has
// counted the set.
VkDescriptorSet FVulkanDynamicRHI::AllocateSet(VkDescriptorSetLayout Layout)
{
	VkDescriptorSetAllocateInfo Allocate{};
	Allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
	Allocate.descriptorPool = Recording.DescriptorPool;
	Allocate.descriptorSetCount = 1;
	Allocate.pSetLayouts = &Layout;
	VkDescriptorSet Set = VK_NULL_HANDLE;
	// The pool was reserved for, so a refusal means the accounting is wrong.
	check(vkAllocateDescriptorSets(Device, &Allocate, &Set) == VK_SUCCESS);
	return Set;
}

// Destroys only the fence and descriptor pool; the command buffers belong to CommandPool.
void FVulkanDynamicRHI::DestroySubmission(FVulkanSubmission& Submission)
{
	vkDestroyFence(Device, Submission.Fence, nullptr);
	vkDestroyDescriptorPool(Device, Submission.DescriptorPool, nullptr);
}
