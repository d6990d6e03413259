/*
 * Translates engine pixel formats and access states into the Vulkan format, aspect mask and image
 * layout that resource code needs.
 */
#include "VulkanResources.h"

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
	case PF_R8G8B8A8: return VK_FORMAT_R8G8B8A8_UNORM;
	case PF_B8G8R8A8: return VK_FORMAT_B8G8R8A8_UNORM;
	// Depends on the format RHIInit chose for the device, so before init it is
	// VK_FORMAT_UNDEFINED, like any unlisted format.
	case PF_DepthStencil: return GVulkanRHI ? GVulkanRHI->DepthStencilFormat : VK_FORMAT_UNDEFINED;
	default: return VK_FORMAT_UNDEFINED;
	}
}

VkImageAspectFlags GetAspectMask(EPixelFormat Format)
{
	return IsDepthOrStencilFormat(Format) ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkImageLayout ToVkImageLayout(ERHIAccess Access)
{
	if (Access == ERHIAccess::Unknown)
	{
		// An undefined layout lets a transition discard the image's previous contents.
		return VK_IMAGE_LAYOUT_UNDEFINED;
	}
	if (Access == ERHIAccess::RTV)
	{
		return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
	}
	if (Access == ERHIAccess::DSVWrite)
	{
		return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
	}
	// Checked before the shader-read case, so depth read together with graphics sampling keeps the
	// depth-stencil read-only layout. Any other flag alongside them falls through.
	if (EnumHasAnyFlags(Access, ERHIAccess::DSVRead) && !EnumHasAnyFlags(Access, ~(ERHIAccess::DSVRead | ERHIAccess::SRVGraphics)))
	{
		return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
	}
	if (!EnumHasAnyFlags(Access, ~ERHIAccess::SRVMask))
	{
		return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
	}
	if (Access == ERHIAccess::CopySrc)
	{
		return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
	}
	if (Access == ERHIAccess::CopyDest)
	{
		return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
	}
	// Storage images and mixed read states (a copy source also sampled, say) share the general layout.
	return VK_IMAGE_LAYOUT_GENERAL;
}
