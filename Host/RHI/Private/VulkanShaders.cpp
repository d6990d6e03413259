#include "RHI.h"
#include "VulkanBindings.h"
#include "VulkanResources.h"

#include <spirv-tools/libspirv.h>

#include <string>

FComputeShaderRHIRef RHICreateComputeShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings)
{
	check(GVulkanRHI);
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
		FString Reason = Diagnostic && Diagnostic->error ? VulkanText(Diagnostic->error) : FString();
		spvDiagnosticDestroy(Diagnostic);
		spvContextDestroy(Context);
		if (Result != SPV_SUCCESS)
		{
			ReportUsageError(FString::Printf(TEXT("Compute shader '%s': invalid SPIR-V: %s"), *EntryPoint, *Reason));
			return nullptr;
		}
	}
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
	TArray<FRHIShaderBinding> StagedBindings = Bindings;
	for (FRHIShaderBinding& Binding : StagedBindings)
	{
		Binding.Stages = Binding.Stages == ERHIShaderStages::None ? ERHIShaderStages::Compute : Binding.Stages;
	}
	TRefCountPtr<FVulkanComputeShader> Shader = new FVulkanComputeShader(StagedBindings, EntryPoint);
	VkDevice Device = GVulkanRHI->Device;
	VkShaderModuleCreateInfo ModuleInfo{};
	ModuleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
	ModuleInfo.codeSize = size_t(SpirV.Num());
	ModuleInfo.pCode = reinterpret_cast<const uint32*>(SpirV.GetData());
	if (VulkanFailed(vkCreateShaderModule(Device, &ModuleInfo, nullptr, &Shader->Module), "vkCreateShaderModule"))
	{
		return nullptr;
	}
	if (!CreateSetLayouts(Shader->GetBindings(), Shader->SetLayouts))
	{
		return nullptr;
	}
	VkPipelineLayoutCreateInfo PipelineLayoutInfo{};
	PipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
	PipelineLayoutInfo.setLayoutCount = uint32(Shader->SetLayouts.size());
	PipelineLayoutInfo.pSetLayouts = Shader->SetLayouts.data();
	if (VulkanFailed(vkCreatePipelineLayout(Device, &PipelineLayoutInfo, nullptr, &Shader->PipelineLayout), "vkCreatePipelineLayout"))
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
	if (VulkanFailed(vkCreateComputePipelines(Device, VK_NULL_HANDLE, 1, &PipelineInfo, nullptr, &Shader->Pipeline), "vkCreateComputePipelines"))
	{
		ReportUsageError(FString::Printf(TEXT("Compute shader '%s': pipeline creation failed"), *EntryPoint));
		return nullptr;
	}
	return FComputeShaderRHIRef(Shader.GetReference());
}
