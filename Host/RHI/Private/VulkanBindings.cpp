#include "VulkanBindings.h"

#include "RHI.h"
#include "VulkanResources.h"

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

bool FVulkanBindings::Resolve(FRHICommandListImmediate& RHICmdList, const FString& Name, const TArray<FRHIShaderBinding>& Bindings,
	std::vector<FVulkanResolvedBinding>& OutResolved)
{
	OutResolved.clear();
	bool bOk = true;
	for (const FRHIShaderBinding& Binding : Bindings)
	{
		if (Binding.Kind == ERHIBindingKind::UniformBuffer)
		{
			const FRHICommandListImmediate::FBoundUniformData* FoundData = nullptr;
			for (const FRHICommandListImmediate::FBoundUniformData& Bound : RHICmdList.BoundUniforms)
			{
				if (Bound.Set == Binding.Set && Bound.Binding == Binding.Binding)
				{
					FoundData = &Bound;
				}
			}
			if (!FoundData || FoundData->Bytes.Num() == 0)
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u (uniform buffer) is not bound"), *Name, Binding.Set, Binding.Binding));
				bOk = false;
				continue;
			}
			if (uint32(FoundData->Bytes.Num()) < Binding.UniformBufferSize)
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u has %d bytes of constants but the shader reads %u"),
					*Name, Binding.Set, Binding.Binding, FoundData->Bytes.Num(), Binding.UniformBufferSize));
				bOk = false;
				continue;
			}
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
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u (%s) is not bound"), *Name, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		if (Found->View->GetRefCount() == 0)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u holds a view whose last reference was released"), *Name, Binding.Set, Binding.Binding));
			bOk = false;
			continue;
		}
		const bool bWantUAV = Binding.Kind == ERHIBindingKind::TypedUAV || Binding.Kind == ERHIBindingKind::StorageUAV;
		const bool bWantTyped = Binding.Kind == ERHIBindingKind::TypedSRV || Binding.Kind == ERHIBindingKind::TypedUAV;
		FRHIView* View = Found->View;
		if (Found->bUAV != bWantUAV || (View->GetKind() == ERHIViewKind::Typed) != bWantTyped)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u needs a %s"), *Name, Binding.Set, Binding.Binding, KindName));
			bOk = false;
			continue;
		}
		if (bWantTyped && Binding.Format != PF_Unknown && Binding.Format != View->GetFormat())
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': set %u binding %u reads %s but the view is %s"), *Name, Binding.Set, Binding.Binding,
				GetPixelFormatName(Binding.Format), GetPixelFormatName(View->GetFormat())));
			bOk = false;
			continue;
		}
		FRHIBuffer* Buffer = View->GetBuffer();
		if (ToVulkan(Buffer)->bLocked)
		{
			ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': buffer '%s' is locked"), *Name, *Buffer->GetName()));
			bOk = false;
			continue;
		}
		if (!RHICmdList.CheckBufferState(Buffer, bWantUAV ? ERHIAccess::UAVCompute : ERHIAccess::SRVCompute, bWantUAV ? "a UAV binding" : "an SRV binding"))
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
		OutResolved.push_back(FVulkanResolvedBinding{&Binding, View, Found->bUAV, nullptr});
	}
	return bOk;
}

bool FVulkanBindings::Write(const FString& Name, const std::vector<VkDescriptorSetLayout>& Layouts, const std::vector<FVulkanResolvedBinding>& Resolved,
	std::vector<VkDescriptorSet>& OutSets, VkCommandBuffer& InOutCommandBuffer)
{
	FVulkanDescriptorCounts Needed;
	Needed.NumSets = uint32(Layouts.size());
	for (const FVulkanResolvedBinding& Bound : Resolved)
	{
		Needed.AddDescriptor(ToDescriptorType(Bound.Binding->Kind));
	}
	if (!GVulkanRHI->ReserveDescriptors(Needed))
	{
		// The pool of this submission is full: submit it and carry on in a fresh one.
		GVulkanRHI->Submit();
		InOutCommandBuffer = GVulkanRHI->GetCommandBuffer();
		check(GVulkanRHI->ReserveDescriptors(Needed));
	}
	OutSets.clear();
	for (VkDescriptorSetLayout Layout : Layouts)
	{
		OutSets.push_back(GVulkanRHI->AllocateSet(Layout));
	}
	std::vector<VkWriteDescriptorSet> Writes;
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
			if (!GVulkanRHI->AllocateUniform(*Bound.Constants, BufferInfos[Index]))
			{
				ReportUsageError(FString::Printf(TEXT("Dispatch of '%s': no memory for %d bytes of constants"), *Name, Bound.Constants->Num()));
				return false;
			}
			Write.pBufferInfo = &BufferInfos[Index];
		}
		else if (Bound.View->GetKind() == ERHIViewKind::Typed)
		{
			TexelViews[Index] = Bound.bUAV ? static_cast<const FVulkanUAV*>(Bound.View)->TexelView : static_cast<const FVulkanSRV*>(Bound.View)->TexelView;
			Write.pTexelBufferView = &TexelViews[Index];
		}
		else
		{
			BufferInfos[Index] = VkDescriptorBufferInfo{ToVulkan(Bound.View->GetBuffer())->Raw.Buffer, Bound.View->GetOffset(), Bound.View->GetNumBytes()};
			Write.pBufferInfo = &BufferInfos[Index];
		}
		Writes.push_back(Write);
	}
	vkUpdateDescriptorSets(GVulkanRHI->Device, uint32(Writes.size()), Writes.data(), 0, nullptr);
	return true;
}

void FVulkanBindings::MarkWrites(const std::vector<FVulkanResolvedBinding>& Resolved)
{
	for (const FVulkanResolvedBinding& Bound : Resolved)
	{
		if (Bound.View && Bound.bUAV)
		{
			Bound.View->GetBuffer()->bWrittenWithoutBarrier = true;
		}
	}
}
