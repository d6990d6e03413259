#pragma once

#include "CoreMinimal.h"
#include "RHICommandList.h"
#include "RHIControl.h"
#include "RHIResources.h"
#include "VulkanDynamicRHI.h"

#include <vulkan/vulkan.h>

#include <vector>

class FVulkanBuffer final : public FRHIBuffer
{
public:
	FVulkanBuffer(uint32 InSize, uint32 InStride, EBufferUsageFlags InUsage, ERHIAccess InAccess, FString InName)
		: FRHIBuffer(InSize, InStride, InUsage, InAccess, std::move(InName)) { ++GRHIControl.LiveBuffers; }
	virtual ~FVulkanBuffer() override
	{
		if (GVulkanRHI)
		{
			GVulkanRHI->DestroyRawBuffer(Raw);
			GVulkanRHI->DestroyRawBuffer(LockReadback);
		}
		--GRHIControl.LiveBuffers;
	}

	/** Device-local; the CPU reaches it only through uploads and copies. */
	FVulkanRawBuffer Raw;
	/**
	 * A write-only lock hands out this CPU memory, kept for the next lock; unlock uploads it through
	 * the ring at that point of the command stream.
	 */
	TArray<uint8> LockShadow;
	/** What a read-only lock copied the buffer into, until unlock. */
	FVulkanRawBuffer LockReadback;
	uint32 LockOffset = 0;
	uint32 LockSize = 0;
	bool bLocked = false;
	bool bLockedForWrite = false;
	friend class ::FRHICommandListImmediate;
};

template <typename Base>
class TVulkanView final : public Base
{
public:
	TVulkanView(FRHIBuffer* InBuffer, ERHIViewKind InKind, EPixelFormat InFormat, uint32 InOffset, uint32 InNumBytes)
		: Base(InBuffer, InKind, InFormat, InOffset, InNumBytes) { ++GRHIControl.LiveViews; }
	virtual ~TVulkanView() override
	{
		if (GVulkanRHI && TexelView)
		{
			vkDestroyBufferView(GVulkanRHI->Device, TexelView, nullptr);
		}
		--GRHIControl.LiveViews;
	}
	VkBufferView TexelView = VK_NULL_HANDLE;
};
using FVulkanSRV = TVulkanView<FRHIShaderResourceView>;
using FVulkanUAV = TVulkanView<FRHIUnorderedAccessView>;

class FVulkanComputeShader final : public FRHIComputeShader
{
public:
	FVulkanComputeShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: FRHIComputeShader(std::move(InBindings), std::move(InEntryPoint)) {}
	virtual ~FVulkanComputeShader() override
	{
		if (!GVulkanRHI)
		{
			return;
		}
		vkDestroyPipeline(GVulkanRHI->Device, Pipeline, nullptr);
		vkDestroyPipelineLayout(GVulkanRHI->Device, PipelineLayout, nullptr);
		for (VkDescriptorSetLayout Layout : SetLayouts)
		{
			vkDestroyDescriptorSetLayout(GVulkanRHI->Device, Layout, nullptr);
		}
		vkDestroyShaderModule(GVulkanRHI->Device, Module, nullptr);
	}
	VkShaderModule Module = VK_NULL_HANDLE;
	std::vector<VkDescriptorSetLayout> SetLayouts;
	VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;
	VkPipeline Pipeline = VK_NULL_HANDLE;
};

class FVulkanTexture final : public FRHITexture
{
public:
	FVulkanTexture(const FRHITextureDesc& InDesc, ERHIAccess InAccess, FString InName)
		: FRHITexture(InDesc, InAccess, std::move(InName)) { ++GRHIControl.LiveTextures; }
	virtual ~FVulkanTexture() override
	{
		if (GVulkanRHI)
		{
			vkDestroyImageView(GVulkanRHI->Device, View, nullptr);
			vkDestroyImage(GVulkanRHI->Device, Image, nullptr);
			vkFreeMemory(GVulkanRHI->Device, Memory, nullptr);
		}
		--GRHIControl.LiveTextures;
	}

	VkImage Image = VK_NULL_HANDLE;
	VkDeviceMemory Memory = VK_NULL_HANDLE;
	/** The whole image, for render passes. */
	VkImageView View = VK_NULL_HANDLE;
	VkFormat VulkanFormat = VK_FORMAT_UNDEFINED;
	/** The layout the recorded commands leave it in; follows the tracked access. */
	VkImageLayout Layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

/** Host-visible memory that buffers and textures are copied into for the CPU to read. */
class FVulkanStagingBuffer final : public FRHIStagingBuffer
{
public:
	virtual ~FVulkanStagingBuffer() override
	{
		if (GVulkanRHI)
		{
			GVulkanRHI->DestroyRawBuffer(Raw);
		}
	}

	/** Makes room for NumBytes, replacing smaller memory (kept until the commands recorded so far have run). */
	bool Reserve(uint32 NumBytes);
	/** Whether the last copy into it has run. Rendering thread. */
	bool IsCopyComplete() const;
	/** Records that the recording submission's commands fill the first NumBytes. */
	void MarkCopied(uint32 NumBytes);

	FVulkanRawBuffer Raw;
	uint64 CopySerial = 0;
	uint32 CopiedBytes = 0;
	bool bLocked = false;
};

class FVulkanVertexShader final : public FRHIVertexShader
{
public:
	FVulkanVertexShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint, TArray<FRHIVertexShaderInput> InInputs)
		: FRHIVertexShader(std::move(InBindings), std::move(InEntryPoint), std::move(InInputs)) {}
	virtual ~FVulkanVertexShader() override
	{
		if (GVulkanRHI)
		{
			vkDestroyShaderModule(GVulkanRHI->Device, Module, nullptr);
		}
	}
	VkShaderModule Module = VK_NULL_HANDLE;
};

class FVulkanPixelShader final : public FRHIPixelShader
{
public:
	FVulkanPixelShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: FRHIPixelShader(std::move(InBindings), std::move(InEntryPoint)) {}
	virtual ~FVulkanPixelShader() override
	{
		if (GVulkanRHI)
		{
			vkDestroyShaderModule(GVulkanRHI->Device, Module, nullptr);
		}
	}
	VkShaderModule Module = VK_NULL_HANDLE;
};

class FVulkanVertexDeclaration final : public FRHIVertexDeclaration
{
public:
	explicit FVulkanVertexDeclaration(FVertexDeclarationElementList InElements)
		: FRHIVertexDeclaration(std::move(InElements)) {}
};

/** A graphics pipeline with its layout and the merged bindings of its two shaders. */
class FVulkanGraphicsPipelineState final : public FRHIGraphicsPipelineState
{
public:
	explicit FVulkanGraphicsPipelineState(const FGraphicsPipelineStateInitializer& InInitializer)
		: FRHIGraphicsPipelineState(InInitializer)
		, VertexDeclaration(InInitializer.BoundShaderState.VertexDeclarationRHI)
		, VertexShader(InInitializer.BoundShaderState.VertexShaderRHI)
		, PixelShader(InInitializer.BoundShaderState.PixelShaderRHI)
		, BlendState(InInitializer.BlendState)
		, RasterizerState(InInitializer.RasterizerState)
		, DepthStencilState(InInitializer.DepthStencilState) {}
	virtual ~FVulkanGraphicsPipelineState() override
	{
		if (!GVulkanRHI)
		{
			return;
		}
		vkDestroyPipeline(GVulkanRHI->Device, Pipeline, nullptr);
		vkDestroyPipelineLayout(GVulkanRHI->Device, PipelineLayout, nullptr);
		for (VkDescriptorSetLayout Layout : SetLayouts)
		{
			vkDestroyDescriptorSetLayout(GVulkanRHI->Device, Layout, nullptr);
		}
	}

	/** What the initializer names, kept alive as long as the pipeline. */
	FVertexDeclarationRHIRef VertexDeclaration;
	FVertexShaderRHIRef VertexShader;
	FPixelShaderRHIRef PixelShader;
	FBlendStateRHIRef BlendState;
	FRasterizerStateRHIRef RasterizerState;
	FDepthStencilStateRHIRef DepthStencilState;

	/** The bindings of both stages, a binding both declare appearing once with both stages. */
	TArray<FRHIShaderBinding> Bindings;
	/** The vertex streams the declaration reads, and each one's stride. */
	TArray<uint32> Streams;
	TArray<uint32> StreamStrides;
	std::vector<VkDescriptorSetLayout> SetLayouts;
	VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;
	VkPipeline Pipeline = VK_NULL_HANDLE;
	FString Name;
};

inline FVulkanBuffer* ToVulkan(FRHIBuffer* Buffer) { return static_cast<FVulkanBuffer*>(Buffer); }
inline FVulkanTexture* ToVulkan(FRHITexture* Texture) { return static_cast<FVulkanTexture*>(Texture); }
inline FVulkanStagingBuffer* ToVulkan(FRHIStagingBuffer* Buffer) { return static_cast<FVulkanStagingBuffer*>(Buffer); }

/** The Vulkan format of a typed view or texture; VK_FORMAT_UNDEFINED for formats the host does not map. */
VkFormat ToVkFormat(EPixelFormat Format);

/** The layout a texture is in while in Access; UNDEFINED for states a texture cannot take. */
VkImageLayout ToVkImageLayout(ERHIAccess Access);
VkImageAspectFlags GetAspectMask(EPixelFormat Format);
/**
 * Whether a texture with these flags may be in Access: render-target and depth states need the
 * matching targetable flag, shader reads ShaderResource; buffer-only states are never allowed.
 * The reason goes to OutReason.
 */
bool IsTextureAccessAllowed(const FRHITextureDesc& Desc, ERHIAccess Access, FString& OutReason);
/** Records the barrier and layout change of a texture from Before to After (Unknown: from nothing to keep). */
void RecordImageTransition(VkCommandBuffer CommandBuffer, FVulkanTexture& Texture, ERHIAccess Before, ERHIAccess After);
