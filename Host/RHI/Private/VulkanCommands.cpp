/*
 * Provides the immediate command list: one process-wide instance that keeps the shader, views,
 * uniform data and stream sources bound so far and records Vulkan commands from them. Transition
 * checks each requested state change against the tracked access of the buffer or texture, records
 * barriers and updates that tracked state, which the copy and dispatch checks then rely on. A
 * dispatch runs a fixed sequence: FVulkanBindings::Resolve matches the bound state to the shader's
 * bindings, Write fills descriptor sets, then the pipeline and sets are bound, the dispatch is
 * recorded, and MarkWrites flags the UAV targets. Counters in GRHIControl are updated under its
 * mutex.
 */
#include "RHICommandList.h"

#include "HAL/PlatformTLS.h"
#include "RHI.h"
#include "VulkanBarriers.h"
#include "VulkanBindings.h"
#include "VulkanResources.h"

FRHICommandListImmediate& FRHICommandListImmediate::Get()
{
	// A function-local static, so it is built on first use and shared by every caller.
	static FRHICommandListImmediate Instance;
	return Instance;
}

bool FRHICommandListImmediate::CheckBufferState(const FRHIBuffer* Buffer, ERHIAccess Required, const char* Use)
{
	// Every required flag must be present, but extra ones are allowed; a buffer tracked as
	// SRVCompute plus CopySrc passes a CopySrc check.
	if (EnumHasAllFlags(Buffer->TrackedAccess, Required))
	{
		return true;
	}
	ReportUsageError(FString::Printf(TEXT("Buffer '%s' is in state %s but %s needs %s: a transition is missing"),
		*Buffer->GetName(), *GetRHIAccessName(Buffer->TrackedAccess), *VulkanText(Use), *GetRHIAccessName(Required)));
	return false;
}

bool FRHICommandListImmediate::CheckTextureState(const FRHITexture* Texture, ERHIAccess Required, const char* Use)
{
	if (EnumHasAllFlags(Texture->TrackedAccess, Required))
	{
		return true;
	}
	ReportUsageError(FString::Printf(TEXT("Texture '%s' is in state %s but %s needs %s: a transition is missing"),
		*Texture->GetName(), *GetRHIAccessName(Texture->TrackedAccess), *VulkanText(Use), *GetRHIAccessName(Required)));
	return false;
}

bool FRHICommandListImmediate::CheckRenderingThread(const TCHAR* Command) const
{
	if (IsInRenderingThread())
	{
		return true;
	}
	ReportUsageError(FString::Printf(TEXT("%s called off the rendering thread (thread %u): command lists are recorded on the rendering thread only"),
		Command, FPlatformTLS::GetCurrentThreadId()));
	return false;
}

// Drops every binding, including the graphics pipeline and stream sources; ResetCommandList goes
// through here.
void FRHICommandListImmediate::ResetBoundState()
{
	CurrentShader.SafeRelease();
	CurrentGraphicsPipeline.SafeRelease();
	BoundViews.Empty();
	BoundUniforms.Empty();
	for (FStreamSource& Stream : StreamSources)
	{
		Stream = FStreamSource{};
	}
}

// Removes every bound view and stream source that points at Resource. The shader, the pipeline and
// the uniform data stay as they are.
void FRHICommandListImmediate::ForgetResource(const FRHIResource* Resource)
{
	BoundViews.RemoveAll([Resource](const FBoundView& Bound) { return Bound.View == Resource; });
	for (FStreamSource& Stream : StreamSources)
	{
		if (Stream.Buffer == Resource)
		{
			Stream = FStreamSource{};
		}
	}
}

void FVulkanDynamicRHI::ResetCommandList()
{
	FRHICommandListImmediate::Get().ResetBoundState();
}

void FRHICommandListImmediate::Transition(const FRHITransitionInfo& Info)
{
	Transition(TArray<FRHITransitionInfo>{Info});
}

// Each entry is checked on its own, so a bad entry is reported and skipped while the rest still
// apply. Texture changes are recorded right away, while buffer barriers are collected and recorded
// together in one call at the end.
void FRHICommandListImmediate::Transition(const TArray<FRHITransitionInfo>& Infos)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("Transition")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("Transition")))
	{
		return;
	}
	std::vector<VkBufferMemoryBarrier> Barriers;
	VkPipelineStageFlags SrcStages = 0;
	VkPipelineStageFlags DstStages = 0;
	for (const FRHITransitionInfo& Info : Infos)
	{
		FRHIBuffer* Buffer = Info.Buffer;
		FRHITexture* Texture = Info.Texture;
		if (!Buffer && !Texture)
		{
			ReportUsageError(TEXT("Transition of a null resource"));
			continue;
		}
		const FString& Name = Texture ? Texture->GetName() : Buffer->GetName();
		const ERHIAccess Current = Texture ? Texture->TrackedAccess : Buffer->TrackedAccess;
		if (Info.AccessAfter == ERHIAccess::Unknown)
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' to Unknown"), *Name));
			continue;
		}
		if (EnumHasAnyFlags(Info.AccessAfter, ERHIAccess::WritableMask) && EnumHasAnyFlags(Info.AccessAfter, ERHIAccess::ReadOnlyMask))
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' to %s mixes writable and read-only states"), *Name, *GetRHIAccessName(Info.AccessAfter)));
			continue;
		}
		// Unknown as the before state means "whatever is tracked", and any other value must match
		// the tracked state exactly.
		if (Info.AccessBefore != ERHIAccess::Unknown && Info.AccessBefore != Current)
		{
			ReportUsageError(FString::Printf(TEXT("Transition of '%s' from %s, but it is in %s"), *Name, *GetRHIAccessName(Info.AccessBefore), *GetRHIAccessName(Current)));
			continue;
		}
		if (Texture)
		{
			FString Reason;
			if (!IsTextureAccessAllowed(Texture->GetDesc(), Info.AccessAfter, Reason))
			{
				ReportUsageError(FString::Printf(TEXT("Transition of texture '%s' to %s: %s"), *Name, *GetRHIAccessName(Info.AccessAfter), *Reason));
				continue;
			}
			RecordImageTransition(GVulkanRHI->GetCommandBuffer(), *ToVulkan(Texture), Current, Info.AccessAfter);
			Texture->TrackedAccess = Info.AccessAfter;
			std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
			++GRHIControl.Transitions;
			continue;
		}
		// These states only make sense for images, so a buffer asking for any of them is refused.
		const ERHIAccess TextureOnly = ERHIAccess::RTV | ERHIAccess::DSVRead | ERHIAccess::DSVWrite | ERHIAccess::Present | ERHIAccess::ResolveSrc | ERHIAccess::ResolveDst;
		if (EnumHasAnyFlags(Info.AccessAfter, TextureOnly))
		{
			ReportUsageError(FString::Printf(TEXT("Transition of buffer '%s' to %s: %s is a texture state"), *Name, *GetRHIAccessName(Info.AccessAfter),
				*GetRHIAccessName(Info.AccessAfter & TextureOnly)));
			continue;
		}
		VkPipelineStageFlags Src, Dst;
		VkAccessFlags SrcAccess, DstAccess;
		// The source side comes from the tracked state, which equals AccessBefore whenever a
		// before state was given.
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
		// Clearing this flag lets Resolve accept the buffer again after UAV writes.
		Buffer->bWrittenWithoutBarrier = false;
		std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
		++GRHIControl.Transitions;
	}
	// Stages from all buffers are combined into one barrier. If every entry was a texture or was
	// refused, nothing is recorded.
	if (!Barriers.empty())
	{
		vkCmdPipelineBarrier(GVulkanRHI->GetCommandBuffer(), SrcStages, DstStages, 0, 0, nullptr, uint32(Barriers.size()), Barriers.data(), 0, nullptr);
	}
}

// Replacing the shader clears the views and uniform data, so bindings must be set after
// SetComputeShader, not before.
void FRHICommandListImmediate::SetComputeShader(FRHIComputeShader* Shader)
{
	if (!CheckRenderingThread(TEXT("SetComputeShader")))
	{
		return;
	}
	CurrentShader = Shader;
	BoundViews.Empty();
	BoundUniforms.Empty();
}

void FRHICommandListImmediate::SetShaderResourceView(uint32 Set, uint32 Binding, FRHIShaderResourceView* SRV)
{
	if (!CheckRenderingThread(TEXT("SetShaderResourceView")))
	{
		return;
	}
	// Appends rather than replaces, so setting the same set and binding twice leaves both entries,
	// and Resolve uses the last one.
	BoundViews.Add(FBoundView{Set, Binding, SRV, false});
}

void FRHICommandListImmediate::SetUnorderedAccessView(uint32 Set, uint32 Binding, FRHIUnorderedAccessView* UAV)
{
	if (!CheckRenderingThread(TEXT("SetUnorderedAccessView")))
	{
		return;
	}
	BoundViews.Add(FBoundView{Set, Binding, UAV, true});
}

void FRHICommandListImmediate::SetShaderUniformData(uint32 Set, uint32 Binding, const void* Data, uint32 NumBytes)
{
	if (!CheckRenderingThread(TEXT("SetShaderUniformData")))
	{
		return;
	}
	FBoundUniformData& Bound = BoundUniforms.AddDefaulted_GetRef();
	Bound.Set = Set;
	Bound.Binding = Binding;
	// A null or empty payload still records an entry for the set and binding, with no bytes.
	if (Data && NumBytes > 0)
	{
		Bound.Bytes.Append(static_cast<const uint8*>(Data), int32(NumBytes));
	}
}

void FRHICommandListImmediate::DispatchComputeShader(uint32 GroupsX, uint32 GroupsY, uint32 GroupsZ)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("DispatchComputeShader")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("DispatchComputeShader")))
	{
		return;
	}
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
	// Zero groups in any dimension is a silent no-op, checked only after the limit check has
	// passed.
	if (GroupsX == 0 || GroupsY == 0 || GroupsZ == 0)
	{
		return;
	}
	std::vector<FVulkanResolvedBinding> Resolved;
	const FString Use = FString::Printf(TEXT("Dispatch of '%s'"), *Name);
	if (!FVulkanBindings::Resolve(*this, Use, Shader->GetBindings(), Resolved))
	{
		return;
	}
	// Fetched before Write because Write may submit and move it to the next command buffer; the
	// bind and dispatch below must go into the updated one.
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	std::vector<VkDescriptorSet> Sets;
	if (!FVulkanBindings::Write(Use, Shader->SetLayouts, Resolved, Sets, CommandBuffer))
	{
		return;
	}
	vkCmdBindPipeline(CommandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, Shader->Pipeline);
	// Shaders with no descriptor sets skip the bind.
	if (!Sets.empty())
	{
		vkCmdBindDescriptorSets(CommandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, Shader->PipelineLayout, 0, uint32(Sets.size()), Sets.data(), 0, nullptr);
	}
	vkCmdDispatch(CommandBuffer, GroupsX, GroupsY, GroupsZ);
	// Marked after recording, so the next use of these buffers without a Transition is refused.
	FVulkanBindings::MarkWrites(Resolved);
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	++GRHIControl.Dispatches;
}

void FRHICommandListImmediate::SubmitCommandsHint()
{
	if (!CheckRenderingThread(TEXT("SubmitCommandsHint")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("SubmitCommandsHint")))
	{
		return;
	}
	if (GVulkanRHI)
	{
		// Submits without waiting; Retire then takes care of whatever work has already completed.
		GVulkanRHI->Submit();
		GVulkanRHI->Retire(false);
	}
}

void FRHICommandListImmediate::SubmitCommandsAndFlushGPU()
{
	if (!CheckRenderingThread(TEXT("SubmitCommandsAndFlushGPU")))
	{
		return;
	}
	if (!CheckOutsideRenderPass(TEXT("SubmitCommandsAndFlushGPU")))
	{
		return;
	}
	if (GVulkanRHI)
	{
		// Only waits for the GPU to go idle; unlike SubmitCommandsHint, there is no separate
		// Submit call.
		GVulkanRHI->WaitIdle();
	}
}

void FRHICommandListImmediate::BlockUntilGPUIdle()
{
	SubmitCommandsAndFlushGPU();
}
