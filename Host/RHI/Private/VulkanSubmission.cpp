#include "VulkanDynamicRHI.h"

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
		PoolInfo.maxSets = 1024;
		PoolInfo.poolSizeCount = uint32(UE_ARRAY_COUNT(Sizes));
		PoolInfo.pPoolSizes = Sizes;
		check(vkCreateDescriptorPool(Device, &PoolInfo, nullptr, &Recording.DescriptorPool) == VK_SUCCESS);
	}
	Recording.Serial = NextSerial++;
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
	VkSubmitInfo SubmitInfo{};
	SubmitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
	SubmitInfo.commandBufferCount = 1;
	SubmitInfo.pCommandBuffers = &Recording.CommandBuffer;
	check(vkQueueSubmit(Queue, 1, &SubmitInfo, Recording.Fence) == VK_SUCCESS);
	InFlight.push_back(Recording);
	Recording = FVulkanSubmission{};
}

void FVulkanDynamicRHI::Retire(bool bWait)
{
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
			PendingDeletes.erase(PendingDeletes.begin() + Index);
			DestroyNow(Resource);
		}
		else
		{
			++Index;
		}
	}
}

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

void FVulkanDynamicRHI::DestroySubmission(FVulkanSubmission& Submission)
{
	vkDestroyFence(Device, Submission.Fence, nullptr);
	vkDestroyDescriptorPool(Device, Submission.DescriptorPool, nullptr);
	for (FVulkanRawBuffer& Chunk : Submission.Uniforms.Chunks)
	{
		DestroyRawBuffer(Chunk);
	}
}
