/*
 * Creates 2D Vulkan textures for the RHI. FindUnsupported checks the description against this
 * host's limits and the device's format features. The starting state is then chosen, from the
 * flags when the caller gave none, and IsTextureAccessAllowed checks it against the creation
 * flags. After that the image, its device-local memory and its view are made, and
 * RecordImageTransition records the move into that state on the setup command buffer.
 * RecordImageTransition reads the texture's tracked Layout as the old layout and overwrites it
 * with the new one, so the tracked layout matches what was last recorded.
 */
#include "RHI.h"
#include "VulkanBarriers.h"
#include "VulkanResources.h"

namespace
{
	/** The state a new texture starts in when its creator does not say, as the engine picks it from the flags. */
	ERHIAccess GetDefaultTextureAccess(ETextureCreateFlags Flags)
	{
		// The order decides ties: a texture that is both RenderTargetable and ShaderResource
		// starts in RTV. A texture with none of these flags starts in CopyDest.
		if (EnumHasAnyFlags(Flags, TexCreate_RenderTargetable))
		{
			return ERHIAccess::RTV;
		}
		if (EnumHasAnyFlags(Flags, TexCreate_DepthStencilTargetable))
		{
			return ERHIAccess::DSVWrite;
		}
		if (EnumHasAnyFlags(Flags, TexCreate_ShaderResource))
		{
			return ERHIAccess::SRVMask;
		}
		return ERHIAccess::CopyDest;
	}

	/** Why this host cannot make the texture, or empty when it can. */
	FString FindUnsupported(const FRHITextureCreateDesc& Desc, VkFormat VulkanFormat)
	{
		// Checks return the first rule that fails, so a description with several faults reports
		// only one.
		if (Desc.Dimension != ETextureDimension::Texture2D || Desc.Depth != 1 || Desc.ArraySize != 1)
		{
			return TEXT("only 2D textures are supported");
		}
		if (Desc.NumMips != 1 || Desc.NumSamples != 1)
		{
			return FString::Printf(TEXT("%u mips and %u samples requested; one of each is supported"), uint32(Desc.NumMips), uint32(Desc.NumSamples));
		}
		const uint32 MaxExtent = GVulkanRHI->Properties.limits.maxImageDimension2D;
		// The sign test comes first because a negative extent cast to uint32 would wrap to a huge
		// value. With a limit of 16384, both 0 x 8 and 16385 x 1 are refused.
		if (Desc.Extent.X <= 0 || Desc.Extent.Y <= 0 || uint32(Desc.Extent.X) > MaxExtent || uint32(Desc.Extent.Y) > MaxExtent)
		{
			return FString::Printf(TEXT("extent %d x %d is outside 1..%u"), Desc.Extent.X, Desc.Extent.Y, MaxExtent);
		}
		if (VulkanFormat == VK_FORMAT_UNDEFINED)
		{
			return FString::Printf(TEXT("format %s is not supported"), GetPixelFormatName(Desc.Format));
		}
		const ETextureCreateFlags Unsupported = TexCreate_ResolveTargetable | TexCreate_UAV | ETextureCreateFlags::CPUWritable;
		if (EnumHasAnyFlags(Desc.Flags, Unsupported))
		{
			return TEXT("resolve, UAV and CPU-writable textures are not supported");
		}
		const bool bColourTarget = EnumHasAnyFlags(Desc.Flags, TexCreate_RenderTargetable);
		const bool bDepthTarget = EnumHasAnyFlags(Desc.Flags, TexCreate_DepthStencilTargetable);
		if (bColourTarget && bDepthTarget)
		{
			return TEXT("a texture is a colour target or a depth target, not both");
		}
		// A colour target with a depth format gives true == true, and a depth target with a colour
		// format gives false == false, so both are refused. Textures with neither target flag skip
		// this test.
		if (bColourTarget == IsDepthOrStencilFormat(Desc.Format) && (bColourTarget || bDepthTarget))
		{
			return FString::Printf(TEXT("%s cannot be a %s target"), GetPixelFormatName(Desc.Format), bColourTarget ? TEXT("colour") : TEXT("depth"));
		}
		VkFormatProperties Properties;
		vkGetPhysicalDeviceFormatProperties(GVulkanRHI->PhysicalDevice, VulkanFormat, &Properties);
		// Optimal-tiling features are the ones that apply, because the image is created with
		// VK_IMAGE_TILING_OPTIMAL.
		const VkFormatFeatureFlags Features = Properties.optimalTilingFeatures;
		if ((bColourTarget && !(Features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) || (bDepthTarget && !(Features & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
			|| (EnumHasAnyFlags(Desc.Flags, TexCreate_ShaderResource) && !(Features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)))
		{
			return FString::Printf(TEXT("the device cannot use %s for these flags"), GetPixelFormatName(Desc.Format));
		}
		return FString();
	}
} // namespace

bool IsTextureAccessAllowed(const FRHITextureDesc& Desc, ERHIAccess Access, FString& OutReason)
{
	struct FRule
	{
		ERHIAccess States;
		ETextureCreateFlags NeededFlags;
		const TCHAR* FlagName;
	};
	// The first rule whose states overlap Access refuses it, and the message names only the
	// overlapping states. For example, SRVCompute|CopySrc without ShaderResource gives "SRVCompute
	// needs TexCreate_ShaderResource". Unknown (zero) matches no rule.
	static const FRule Rules[] = {
		{ERHIAccess::RTV, TexCreate_RenderTargetable, TEXT("TexCreate_RenderTargetable")},
		{ERHIAccess::DSVRead | ERHIAccess::DSVWrite, TexCreate_DepthStencilTargetable, TEXT("TexCreate_DepthStencilTargetable")},
		{ERHIAccess::SRVMask, TexCreate_ShaderResource, TEXT("TexCreate_ShaderResource")},
		{ERHIAccess::UAVMask, TexCreate_UAV, TEXT("TexCreate_UAV")},
	};
	for (const FRule& Rule : Rules)
	{
		if (EnumHasAnyFlags(Access, Rule.States) && !EnumHasAnyFlags(Desc.Flags, Rule.NeededFlags))
		{
			OutReason = FString::Printf(TEXT("%s needs %s"), *GetRHIAccessName(Access & Rule.States), Rule.FlagName);
			return false;
		}
	}
	// These states are refused whatever the flags are.
	const ERHIAccess BufferOnly = ERHIAccess::VertexOrIndexBuffer | ERHIAccess::IndirectArgs | ERHIAccess::CPURead;
	if (EnumHasAnyFlags(Access, BufferOnly))
	{
		OutReason = FString::Printf(TEXT("%s is a buffer state"), *GetRHIAccessName(Access & BufferOnly));
		return false;
	}
	return true;
}

// Converts both RHI states to Vulkan stages, access masks and the new layout, and records one
// barrier over the single mip and layer these textures have.
void RecordImageTransition(VkCommandBuffer CommandBuffer, FVulkanTexture& Texture, ERHIAccess Before, ERHIAccess After)
{
	VkPipelineStageFlags SrcStages, DstStages;
	VkAccessFlags SrcAccess, DstAccess;
	ToStageAndAccess(Before, SrcStages, SrcAccess);
	ToStageAndAccess(After, DstStages, DstAccess);
	VkImageMemoryBarrier Barrier{};
	Barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
	Barrier.srcAccessMask = SrcAccess;
	Barrier.dstAccessMask = DstAccess;
	Barrier.oldLayout = Texture.Layout;
	Barrier.newLayout = ToVkImageLayout(After);
	Barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
	Barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
	Barrier.image = Texture.Image;
	Barrier.subresourceRange = VkImageSubresourceRange{GetAspectMask(Texture.GetFormat()), 0, 1, 0, 1};
	vkCmdPipelineBarrier(CommandBuffer, SrcStages, DstStages, 0, 0, nullptr, 0, nullptr, 1, &Barrier);
	// Updated after recording so that the next transition's oldLayout is the layout this barrier
	// left.
	Texture.Layout = Barrier.newLayout;
}

FTextureRHIRef RHICreateTexture(const FRHITextureCreateDesc& CreateDesc)
{
	return FRHICommandListImmediate::Get().CreateTexture(CreateDesc);
}

FTextureRHIRef FRHICommandListImmediate::CreateTexture(const FRHITextureCreateDesc& CreateDesc)
{
	check(GVulkanRHI);
	// Refused before any Vulkan object is made.
	if (!CheckRenderingThread(TEXT("CreateTexture")))
	{
		return nullptr;
	}
	const FString Name = CreateDesc.DebugName ? FString(CreateDesc.DebugName) : FString(TEXT("Unnamed"));
	const VkFormat VulkanFormat = ToVkFormat(CreateDesc.Format);
	const FString Unsupported = FindUnsupported(CreateDesc, VulkanFormat);
	if (!Unsupported.IsEmpty())
	{
		ReportUsageError(FString::Printf(TEXT("Texture '%s': %s"), *Name, *Unsupported));
		return nullptr;
	}
	// Only Unknown is replaced by the default. An explicit state is still checked, so RTV without
	// RenderTargetable is refused.
	const ERHIAccess InitialState = CreateDesc.InitialState == ERHIAccess::Unknown ? GetDefaultTextureAccess(CreateDesc.Flags) : CreateDesc.InitialState;
	FString Reason;
	if (!IsTextureAccessAllowed(CreateDesc, InitialState, Reason))
	{
		ReportUsageError(FString::Printf(TEXT("Texture '%s' cannot start in %s: %s"), *Name, *GetRHIAccessName(InitialState), *Reason));
		return nullptr;
	}

	TRefCountPtr<FVulkanTexture> Texture = new FVulkanTexture(CreateDesc, InitialState, Name);
	Texture->VulkanFormat = VulkanFormat;
	VkDevice Device = GVulkanRHI->Device;
	VkImageCreateInfo ImageInfo{};
	ImageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
	ImageInfo.imageType = VK_IMAGE_TYPE_2D;
	ImageInfo.format = VulkanFormat;
	ImageInfo.extent = VkExtent3D{uint32(CreateDesc.Extent.X), uint32(CreateDesc.Extent.Y), 1};
	ImageInfo.mipLevels = 1;
	ImageInfo.arrayLayers = 1;
	ImageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
	ImageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
	// Transfer usage is always set, so copies work whatever the flags are.
	ImageInfo.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
	ImageInfo.usage |= EnumHasAnyFlags(CreateDesc.Flags, TexCreate_RenderTargetable) ? VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT : 0;
	ImageInfo.usage |= EnumHasAnyFlags(CreateDesc.Flags, TexCreate_DepthStencilTargetable) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : 0;
	ImageInfo.usage |= EnumHasAnyFlags(CreateDesc.Flags, TexCreate_ShaderResource) ? VK_IMAGE_USAGE_SAMPLED_BIT : 0;
	ImageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
	ImageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
	if (VulkanFailed(vkCreateImage(Device, &ImageInfo, nullptr, &Texture->Image), "vkCreateImage"))
	{
		return nullptr;
	}
	VkMemoryRequirements Requirements;
	vkGetImageMemoryRequirements(Device, Texture->Image, &Requirements);
	// The || short-circuits, so binding runs only after allocation succeeded. Either failure
	// returns null.
	if (!GVulkanRHI->AllocateMemory(Requirements, EVulkanMemoryUse::DeviceLocal, Texture->Memory)
		|| VulkanFailed(vkBindImageMemory(Device, Texture->Image, Texture->Memory, 0), "vkBindImageMemory"))
	{
		return nullptr;
	}
	VkImageViewCreateInfo ViewInfo{};
	ViewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
	ViewInfo.image = Texture->Image;
	ViewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
	ViewInfo.format = VulkanFormat;
	// The aspect comes from the pixel format, so depth formats get a depth/stencil aspect rather
	// than colour.
	ViewInfo.subresourceRange = VkImageSubresourceRange{GetAspectMask(CreateDesc.Format), 0, 1, 0, 1};
	if (VulkanFailed(vkCreateImageView(Device, &ViewInfo, nullptr, &Texture->View), "vkCreateImageView"))
	{
		return nullptr;
	}
	// A new image has no contents to keep: it moves from nothing to its first state.
	RecordImageTransition(GVulkanRHI->GetSetupCommandBuffer(), *Texture, ERHIAccess::Unknown, InitialState);
	return FTextureRHIRef(Texture.GetReference());
}
