/*
 * Turns a shader's declared bindings into Vulkan descriptor sets. CreateSetLayouts makes one
 * layout per set index. Resolve checks each binding against the uniforms and views bound on the
 * command list. It reports every problem through ReportUsageError and keeps going, so one call
 * surfaces all errors. Write reserves descriptors, which can submit and switch the command buffer,
 * then allocates one set per layout and fills it from the resolved list. MarkWrites flags buffers
 * bound as UAVs, which Resolve rejects until the flag is cleared.
 */
#include "VulkanBindings.h"

#include "RHI.h"
#include "VulkanResources.h"

#include <algorithm>

VkDescriptorType ToDescriptorType(ERHIBindingKind Kind)
{
	// Only the typed kinds and the uniform buffer have their own descriptor type. The storage
	// kinds, and any other kind, become storage buffers.
	switch (Kind)
	{
	case ERHIBindingKind::TypedSRV: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
	case ERHIBindingKind::TypedUAV: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
	case ERHIBindingKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
	default: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
	}
}

VkShaderStageFlags ToVkShaderStages(ERHIShaderStages Stages)
{
	// Stage bits other than vertex, pixel and compute are ignored.
	VkShaderStageFlags Flags = 0;
	Flags |= EnumHasAnyFlags(Stages, ERHIShaderStages::Vertex) ? VK_SHADER_STAGE_VERTEX_BIT : 0;
	Flags |= EnumHasAnyFlags(Stages, ERHIShaderStages::Pixel) ? VK_SHADER_STAGE_FRAGMENT_BIT : 0;
	Flags |= EnumHasAnyFlags(Stages, ERHIShaderStages::Compute) ? VK_SHADER_STAGE_COMPUTE_BIT : 0;
	return Flags;
}

// Unknown has no bits, so stages with none of the three give Unknown. For example, StorageSRV with
// Vertex|Pixel gives SRVGraphicsNonPixel|SRVGraphicsPixel, and TypedUAV with Compute|Pixel gives
// UAVCompute|UAVGraphics.
ERHIAccess GetRequiredAccess(ERHIBindingKind Kind, ERHIShaderStages Stages)
{
	const bool bUAV = Kind == ERHIBindingKind::TypedUAV || Kind == ERHIBindingKind::StorageUAV;
	ERHIAccess Required = ERHIAccess::Unknown;
	if (EnumHasAnyFlags(Stages, ERHIShaderStages::Compute))
	{
		Required |= bUAV ? ERHIAccess::UAVCompute : ERHIAccess::SRVCompute;
	}
	if (EnumHasAnyFlags(Stages, ERHIShaderStages::Vertex))
	{
		Required |= bUAV ? ERHIAccess::UAVGraphics : ERHIAccess::SRVGraphicsNonPixel;
	}
	if (EnumHasAnyFlags(Stages, ERHIShaderStages::Pixel))
	{
		Required |= bUAV ? ERHIAccess::UAVGraphics : ERHIAccess::SRVGraphicsPixel;
	}
	return Required;
}

bool CreateSetLayouts(const TArray<FRHIShaderBinding>& Bindings, std::vector<VkDescriptorSetLayout>& OutLayouts)
{
	OutLayouts.clear();
	uint32 NumSets = 0;
	for (const FRHIShaderBinding& Binding : Bindings)
	{
		// Layouts are made for every set index up to the highest one used. Bindings in sets 0 and
		// 2 give three layouts, and set 1 is empty, so Write can index sets by Binding.Set.
		NumSets = std::max(NumSets, Binding.Set + 1);
	}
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
				// Every binding is a single descriptor.
				Entry.descriptorCount = 1;
				Entry.stageFlags = ToVkShaderStages(Binding.Stages);
				LayoutBindings.push_back(Entry);
			}
		}
		VkDescriptorSetLayoutCreateInfo LayoutInfo{};
		LayoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
		LayoutInfo.bindingCount = uint32(LayoutBindings.size());
		LayoutInfo.pBindings = LayoutBindings.data();
		VkDescriptorSetLayout Layout = VK_NULL_HANDLE;
		if (VulkanFailed(vkCreateDescriptorSetLayout(GVulkanRHI->Device, &LayoutInfo, nullptr, &Layout), "vkCreateDescriptorSetLayout"))
		{
			// On failure the layouts already made are destroyed. OutLayouts is empty whenever the
			// function returns false.
			for (VkDescriptorSetLayout Made : OutLayouts)
			{
				vkDestroyDescriptorSetLayout(GVulkanRHI->Device, Made, nullptr);
			}
			OutLayouts.clear();
			return false;
		}
		OutLayouts.push_back(Layout);
	}
	return true;
}

// Gives names for messages. The default case covers StorageUAV.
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

bool FVulkanBindings::Resolve(FRHICommandListImmediate& RHICmdList, const FString& Use, const TArray<FRHIShaderBinding>& Bindings,
	std::vector<FVulkanResolvedBinding>& OutResolved)
{
	// On failure OutResolved holds only the bindings that passed.
	OutResolved.clear();
	bool bOk = true;
	for (const FRHIShaderBinding& Binding : Bindings)
	{
		if (Binding.Kind == ERHIBindingKind::UniformBuffer)
		{
			const FRHICommandListImmediate::FBoundUniformData* FoundData = nullptr;
			// The search does not stop at the first match, so if a set and binding was bound more
			// than once, the last entry wins.
			for (const FRHICommandListImmediate::FBoundUniformData& Bound : RHICmdList.BoundUniforms)
			{
				if (Bound.Set == Binding.Set && Bound.Binding == Binding.Binding)
				{
					FoundData = &Bound;
				}
			}
			// Missing constants and empty constants are both reported as unbound.
			if (!FoundData || FoundData->Bytes.Num() == 0)
			{
				ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u (uniform buffer) is not bound"), *Use, Binding.Set, Binding.Binding));
				bOk = false;
				continue;
			}
			// Fewer bytes than the shader reads is an error, for example 16 bound where 64 are
			// read. Extra bytes are accepted.
			if (uint32(FoundData->Bytes.Num()) < Binding.UniformBufferSize)
			{
				ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u has %d bytes of constants but the shader reads %u"),
					*Use, Binding.Set, Binding.Binding, FoundData->Bytes.Num(), Binding.UniformBufferSize));
				bOk = false;
				continue;
			}
			// This stores pointers into Bindings and into the command list's bound data. Both must
			// stay unchanged until Write has used them.
			OutResolved.push_back(FVulkanResolvedBinding{&Binding, nullptr, false, &FoundData->Bytes});
			continue;
		}
		const FRHICommandListImmediate::FBoundView* Found = nullptr;
		for (const FRHICommandListImmediate::FBoundView& Bound : RHICmdList.BoundViews)
		{
			if (Bound.Set == Binding.Set && Bound.Binding == Binding.Binding)
			{
				Found = &Bound;
			}
		}
		const TCHAR* KindName = GetBindingKindName(Binding.Kind);
		if (!Found || !Found->View)
		{
			ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u (%s) is not bound"), *Use, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		if (Found->View->GetRefCount() == 0)
		{
			ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u holds a view whose last reference was released"), *Use, Binding.Set, Binding.Binding));
			bOk = false;
			continue;
		}
		const bool bWantUAV = Binding.Kind == ERHIBindingKind::TypedUAV || Binding.Kind == ERHIBindingKind::StorageUAV;
		const bool bWantTyped = Binding.Kind == ERHIBindingKind::TypedSRV || Binding.Kind == ERHIBindingKind::TypedUAV;
		FRHIView* View = Found->View;
		// Both the UAV-or-SRV side and the typed-or-untyped side must match. A typed view bound
		// where StorageSRV is declared gets "needs a structured/byte-address SRV".
		if (Found->bUAV != bWantUAV || (View->GetKind() == ERHIViewKind::Typed) != bWantTyped)
		{
			ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u needs a %s"), *Use, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		// A binding format of PF_Unknown skips the format check.
		if (bWantTyped && Binding.Format != PF_Unknown && Binding.Format != View->GetFormat())
		{
			ReportUsageError(FString::Printf(TEXT("%s: set %u binding %u reads %s but the view is %s"), *Use, Binding.Set, Binding.Binding,
				GetPixelFormatName(Binding.Format), GetPixelFormatName(View->GetFormat())));
			bOk = false;
			continue;
		}
		FRHIBuffer* Buffer = View->GetBuffer();
		if (ToVulkan(Buffer)->bLocked)
		{
			ReportUsageError(FString::Printf(TEXT("%s: buffer '%s' is locked"), *Use, *Buffer->GetName()));
			bOk = false;
			continue;
		}
		// A failed state check only clears bOk here. This function adds no message of its own.
		if (!RHICmdList.CheckBufferState(Buffer, GetRequiredAccess(Binding.Kind, Binding.Stages), bWantUAV ? "a UAV binding" : "an SRV binding"))
		{
			bOk = false;
			continue;
		}
		// Lavapipe runs dispatches in order, so a missing UAV barrier would pass here and fail on a GPU.
		if (Buffer->bWrittenWithoutBarrier)
		{
			// The message names the state the binding's stages write in, for example
			// "UAVCompute->UAVCompute" for a compute binding.
			const FString WrittenState = GetRHIAccessName(GetRequiredAccess(ERHIBindingKind::StorageUAV, Binding.Stages));
			ReportUsageError(FString::Printf(TEXT("%s: buffer '%s' was written by earlier work without a %s->%s transition since"),
				*Use, *Buffer->GetName(), *WrittenState, *WrittenState));
			bOk = false;
			continue;
		}
		OutResolved.push_back(FVulkanResolvedBinding{&Binding, View, Found->bUAV, nullptr});
	}
	return bOk;
}

bool FVulkanBindings::Write(const FString& Use, const std::vector<VkDescriptorSetLayout>& Layouts, const std::vector<FVulkanResolvedBinding>& Resolved,
	std::vector<VkDescriptorSet>& OutSets, VkCommandBuffer& InOutCommandBuffer)
{
	// The request counts the sets plus one descriptor of the matching type per resolved binding.
	FVulkanDescriptorCounts Needed;
	Needed.NumSets = uint32(Layouts.size());
	for (const FVulkanResolvedBinding& Bound : Resolved)
	{
		Needed.AddDescriptor(ToDescriptorType(Bound.Binding->Kind));
	}
	if (!GVulkanRHI->ReserveDescriptors(Needed))
	{
		// The pool of this submission is full: submit it and carry on in a fresh one.
		GVulkanRHI->SubmitAndContinue();
		// After a submit the caller must record into the command buffer returned here, not the old
		// one. The second reservation is expected to succeed in the fresh pool.
		InOutCommandBuffer = GVulkanRHI->GetCommandBuffer();
		check(GVulkanRHI->ReserveDescriptors(Needed));
	}
	OutSets.clear();
	for (VkDescriptorSetLayout Layout : Layouts)
	{
		// One set is allocated per layout, so the index into OutSets is the set number.
		OutSets.push_back(GVulkanRHI->AllocateSet(Layout));
	}
	std::vector<VkWriteDescriptorSet> Writes;
	// Both arrays are sized before the loop because Writes keeps pointers into them. Growing
	// either one would move the elements and leave those pointers dangling.
	std::vector<VkDescriptorBufferInfo> BufferInfos(Resolved.size());
	std::vector<VkBufferView> TexelViews(Resolved.size());
	for (size_t Index = 0; Index < Resolved.size(); ++Index)
	{
		const FVulkanResolvedBinding& Bound = Resolved[Index];
		const FRHIShaderBinding& Binding = *Bound.Binding;
		VkWriteDescriptorSet Write{};
		Write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
		Write.dstSet = OutSets[Binding.Set];
		Write.dstBinding = Binding.Binding;
		Write.descriptorCount = 1;
		Write.descriptorType = ToDescriptorType(Binding.Kind);
		if (Bound.Constants)
		{
			// Constants are copied into uniform memory. On failure the function returns with sets
			// allocated but none of them updated.
			if (!GVulkanRHI->AllocateUniform(*Bound.Constants, BufferInfos[Index]))
			{
				ReportUsageError(FString::Printf(TEXT("%s: no memory for %d bytes of constants"), *Use, Bound.Constants->Num()));
				return false;
			}
			Write.pBufferInfo = &BufferInfos[Index];
		}
		else if (Bound.View->GetKind() == ERHIViewKind::Typed)
		{
			// The texel view is taken from the UAV or the SRV object, depending on which side was
			// bound.
			TexelViews[Index] = Bound.bUAV ? static_cast<const FVulkanUAV*>(Bound.View)->TexelView : static_cast<const FVulkanSRV*>(Bound.View)->TexelView;
			Write.pTexelBufferView = &TexelViews[Index];
		}
		else
		{
			// Untyped views describe a byte range of the buffer: the view's offset and size.
			BufferInfos[Index] = VkDescriptorBufferInfo{ToVulkan(Bound.View->GetBuffer())->Raw.Buffer, Bound.View->GetOffset(), Bound.View->GetNumBytes()};
			Write.pBufferInfo = &BufferInfos[Index];
		}
		Writes.push_back(Write);
	}
	// All writes are applied in one call, after every descriptor has been filled.
	vkUpdateDescriptorSets(GVulkanRHI->Device, uint32(Writes.size()), Writes.data(), 0, nullptr);
	return true;
}

void FVulkanBindings::MarkWrites(const std::vector<FVulkanResolvedBinding>& Resolved)
{
	for (const FVulkanResolvedBinding& Bound : Resolved)
	{
		// Only UAV views set the flag. SRVs and uniform constants leave buffers unmarked.
		if (Bound.View && Bound.bUAV)
		{
			Bound.View->GetBuffer()->bWrittenWithoutBarrier = true;
		}
	}
}
