#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

#include <vulkan/vulkan.h>

/** What a Vulkan render pass is made of: its attachments' formats, load and store operations and layouts. */
struct FVulkanRenderPassKey
{
	VkFormat ColorFormats[MaxSimultaneousRenderTargets] = {};
	VkAttachmentLoadOp ColorLoad[MaxSimultaneousRenderTargets] = {};
	uint32 NumColor = 0;
	VkFormat DepthFormat = VK_FORMAT_UNDEFINED;
	VkAttachmentLoadOp DepthLoad = VK_ATTACHMENT_LOAD_OP_LOAD;
	VkAttachmentLoadOp StencilLoad = VK_ATTACHMENT_LOAD_OP_LOAD;
	VkImageLayout DepthLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

	bool operator<(const FVulkanRenderPassKey& Other) const;
};

/**
 * The render pass for Key, made on first use and kept until RHIExit. Every attachment is stored:
 * a pass may be split across submissions, and its second part loads what the first left. Pipelines
 * ask with load operations of LOAD, which every pass of the same formats is compatible with. Any
 * thread. Null, logged, when Vulkan refuses it.
 */
VkRenderPass GetVulkanRenderPass(const FVulkanRenderPassKey& Key);
/** Destroys every cached render pass (RHIExit). */
void DestroyVulkanRenderPasses();
