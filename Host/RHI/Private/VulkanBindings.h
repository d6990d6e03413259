#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"
#include "RHIResources.h"

#include <vulkan/vulkan.h>

#include <vector>

/** One declared binding matched with the view or constants the command list holds for it. */
struct FVulkanResolvedBinding
{
	const FRHIShaderBinding* Binding = nullptr;
	FRHIView* View = nullptr;
	bool bUAV = false;
	const TArray<uint8>* Constants = nullptr;
};

/**
 * Turns what the command list bound into the descriptor sets of a pipeline. Rendering thread, as
 * the command list it reads.
 */
class FVulkanBindings
{
public:
	/**
	 * Matches each of Bindings (a pipeline's, its stages merged) with the last view or constants set
	 * for its set and binding, and checks the view kind, format, locks, unbarriered UAV writes and the
	 * tracked state every reading stage needs (SRVCompute, SRVGraphicsNonPixel for the vertex stage,
	 * SRVGraphicsPixel for the pixel stage; UAVCompute or UAVGraphics). Dispatches and draws share it.
	 * Reports every problem prefixed with Use ("Dispatch of 'MainCS'"); false when there was any, and
	 * OutResolved is then incomplete.
	 */
	static bool Resolve(FRHICommandListImmediate& RHICmdList, const FString& Use, const TArray<FRHIShaderBinding>& Bindings,
		std::vector<FVulkanResolvedBinding>& OutResolved);

	/**
	 * Allocates one set per layout from the recording submission (submitting it first when its pool is
	 * full, which moves InOutCommandBuffer to the next one) and writes the resolved bindings into them.
	 * False, reported, when there is no memory for the constants.
	 */
	static bool Write(const FString& Use, const std::vector<VkDescriptorSetLayout>& Layouts, const std::vector<FVulkanResolvedBinding>& Resolved,
		std::vector<VkDescriptorSet>& OutSets, VkCommandBuffer& InOutCommandBuffer);

	/** Marks the buffers written through UAV bindings, so a later use without a barrier is refused. */
	static void MarkWrites(const std::vector<FVulkanResolvedBinding>& Resolved);
};

VkDescriptorType ToDescriptorType(ERHIBindingKind Kind);
VkShaderStageFlags ToVkShaderStages(ERHIShaderStages Stages);
/** The state a view bound as Kind must be in for Stages to read it. */
ERHIAccess GetRequiredAccess(ERHIBindingKind Kind, ERHIShaderStages Stages);
/**
 * Descriptor set layouts for Bindings, one per set up to the highest used (skipped sets get empty
 * layouts so later set numbers line up). False, with the sets made so far destroyed, on failure.
 */
bool CreateSetLayouts(const TArray<FRHIShaderBinding>& Bindings, std::vector<VkDescriptorSetLayout>& OutLayouts);
const TCHAR* GetBindingKindName(ERHIBindingKind Kind);
