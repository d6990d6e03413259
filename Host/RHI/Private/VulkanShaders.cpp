#include "RHI.h"
#include "VulkanBindings.h"
#include "VulkanResources.h"

#include <spirv-tools/libspirv.h>

#include <string>

namespace
{
	const TCHAR* GetStageName(EShaderFrequency Frequency)
	{
		switch (Frequency)
		{
		case SF_Vertex: return TEXT("Vertex shader");
		case SF_Pixel: return TEXT("Pixel shader");
		default: return TEXT("Compute shader");
		}
	}

	/**
	 * Checks what every stage's shader must satisfy: a valid SPIR-V module (lavapipe crashes on some
	 * malformed modules instead of failing, so nothing unvalidated reaches it) and no binding declared
	 * twice. Returns the bindings with their stage filled in where they name none; false, reported, on refusal.
	 */
	bool CheckShader(EShaderFrequency Frequency, const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings,
		TArray<FRHIShaderBinding>& OutBindings)
	{
		const TCHAR* Stage = GetStageName(Frequency);
		if (SpirV.Num() < 20 || SpirV.Num() % 4 != 0 || *reinterpret_cast<const uint32*>(SpirV.GetData()) != 0x07230203u)
		{
			ReportUsageError(FString::Printf(TEXT("%s '%s': %d bytes are not a SPIR-V module"), Stage, *EntryPoint, SpirV.Num()));
			return false;
		}
		spv_context Context = spvContextCreate(SPV_ENV_VULKAN_1_1);
		spv_const_binary_t Binary{reinterpret_cast<const uint32*>(SpirV.GetData()), size_t(SpirV.Num() / 4)};
		spv_diagnostic Diagnostic = nullptr;
		const spv_result_t Result = spvValidate(Context, &Binary, &Diagnostic);
		const FString Reason = Diagnostic && Diagnostic->error ? VulkanText(Diagnostic->error) : FString();
		spvDiagnosticDestroy(Diagnostic);
		spvContextDestroy(Context);
		if (Result != SPV_SUCCESS)
		{
			ReportUsageError(FString::Printf(TEXT("%s '%s': invalid SPIR-V: %s"), Stage, *EntryPoint, *Reason));
			return false;
		}
		OutBindings = Bindings;
		for (int32 Index = 0; Index < OutBindings.Num(); ++Index)
		{
			for (int32 Other = 0; Other < Index; ++Other)
			{
				if (OutBindings[Index].Set == OutBindings[Other].Set && OutBindings[Index].Binding == OutBindings[Other].Binding)
				{
					ReportUsageError(FString::Printf(TEXT("%s '%s': set %u binding %u declared twice"), Stage, *EntryPoint, OutBindings[Index].Set, OutBindings[Index].Binding));
					return false;
				}
			}
			if (OutBindings[Index].Stages == ERHIShaderStages::None)
			{
				OutBindings[Index].Stages = GetShaderStages(Frequency);
			}
		}
		return true;
	}

	bool CreateModule(const TArray<uint8>& SpirV, VkShaderModule& OutModule)
	{
		VkShaderModuleCreateInfo ModuleInfo{};
		ModuleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
		ModuleInfo.codeSize = size_t(SpirV.Num());
		ModuleInfo.pCode = reinterpret_cast<const uint32*>(SpirV.GetData());
		return !VulkanFailed(vkCreateShaderModule(GVulkanRHI->Device, &ModuleInfo, nullptr, &OutModule), "vkCreateShaderModule");
	}
} // namespace

FComputeShaderRHIRef RHICreateComputeShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings)
{
	check(GVulkanRHI);
	TArray<FRHIShaderBinding> StagedBindings;
	if (!CheckShader(SF_Compute, SpirV, EntryPoint, Bindings, StagedBindings))
	{
		return nullptr;
	}
	TRefCountPtr<FVulkanComputeShader> Shader = new FVulkanComputeShader(StagedBindings, EntryPoint);
	VkDevice Device = GVulkanRHI->Device;
	if (!CreateModule(SpirV, Shader->Module) || !CreateSetLayouts(Shader->GetBindings(), Shader->SetLayouts))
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

FVertexShaderRHIRef RHICreateVertexShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings,
	const TArray<FRHIVertexShaderInput>& Inputs)
{
	check(GVulkanRHI);
	TArray<FRHIShaderBinding> StagedBindings;
	if (!CheckShader(SF_Vertex, SpirV, EntryPoint, Bindings, StagedBindings))
	{
		return nullptr;
	}
	for (int32 Index = 0; Index < Inputs.Num(); ++Index)
	{
		for (int32 Other = 0; Other < Index; ++Other)
		{
			if (Inputs[Index].AttributeIndex == Inputs[Other].AttributeIndex || Inputs[Index].Location == Inputs[Other].Location)
			{
				ReportUsageError(FString::Printf(TEXT("Vertex shader '%s': two inputs share ATTRIBUTE%u or location %u"), *EntryPoint, Inputs[Index].AttributeIndex,
					Inputs[Index].Location));
				return nullptr;
			}
		}
	}
	TRefCountPtr<FVulkanVertexShader> Shader = new FVulkanVertexShader(StagedBindings, EntryPoint, Inputs);
	if (!CreateModule(SpirV, Shader->Module))
	{
		return nullptr;
	}
	return FVertexShaderRHIRef(Shader.GetReference());
}

FPixelShaderRHIRef RHICreatePixelShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings)
{
	check(GVulkanRHI);
	TArray<FRHIShaderBinding> StagedBindings;
	if (!CheckShader(SF_Pixel, SpirV, EntryPoint, Bindings, StagedBindings))
	{
		return nullptr;
	}
	TRefCountPtr<FVulkanPixelShader> Shader = new FVulkanPixelShader(StagedBindings, EntryPoint);
	if (!CreateModule(SpirV, Shader->Module))
	{
		return nullptr;
	}
	return FPixelShaderRHIRef(Shader.GetReference());
}
