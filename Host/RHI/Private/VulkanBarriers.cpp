/*
 * Translates RHI access states into Vulkan pipeline stages and access masks, and records two fixed
 * global memory barriers. ToStageAndAccess ORs in the bits for each flag that is present, so a
 * combined state gives the union. For example, SRVCompute|CopySrc gives COMPUTE_SHADER|TRANSFER
 * stages and SHADER_READ|TRANSFER_READ access.
 */
#include "VulkanBarriers.h"

void ToStageAndAccess(ERHIAccess Access, VkPipelineStageFlags& Stages, VkAccessFlags& Flags)
{
	// Both outputs are reset first, so values left in the caller's variables never carry through.
	Stages = 0;
	Flags = 0;
	// Unknown maps to every command with all memory read and write access, the widest dependency
	// there is.
	if (Access == ERHIAccess::Unknown)
	{
		Stages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
		Flags = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
		return;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::CPURead))
	{
		Stages |= VK_PIPELINE_STAGE_HOST_BIT;
		Flags |= VK_ACCESS_HOST_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::IndirectArgs))
	{
		Stages |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
		Flags |= VK_ACCESS_INDIRECT_COMMAND_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::VertexOrIndexBuffer))
	{
		Stages |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
		Flags |= VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_INDEX_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::SRVCompute))
	{
		Stages |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
		Flags |= VK_ACCESS_SHADER_READ_BIT;
	}
	// Non-pixel graphics reads are mapped to the vertex shader stage only.
	if (EnumHasAnyFlags(Access, ERHIAccess::SRVGraphicsNonPixel))
	{
		Stages |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
		Flags |= VK_ACCESS_SHADER_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::SRVGraphicsPixel))
	{
		Stages |= VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
		Flags |= VK_ACCESS_SHADER_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::UAVCompute))
	{
		Stages |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
		Flags |= VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::UAVGraphics))
	{
		// Graphics UAV access covers both the vertex and the fragment stages.
		Stages |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
		Flags |= VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::RTV))
	{
		Stages |= VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
		Flags |= VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::DSVRead))
	{
		Stages |= VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
		Flags |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::DSVWrite))
	{
		Stages |= VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
		Flags |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::Present))
	{
		// Present adds only bottom-of-pipe and no access bits.
		Stages |= VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
	}
	// Copies and resolves share the transfer stage. Source states add read access and destination
	// states add write access.
	if (EnumHasAnyFlags(Access, ERHIAccess::CopySrc | ERHIAccess::ResolveSrc))
	{
		Stages |= VK_PIPELINE_STAGE_TRANSFER_BIT;
		Flags |= VK_ACCESS_TRANSFER_READ_BIT;
	}
	if (EnumHasAnyFlags(Access, ERHIAccess::CopyDest | ERHIAccess::ResolveDst))
	{
		Stages |= VK_PIPELINE_STAGE_TRANSFER_BIT;
		Flags |= VK_ACCESS_TRANSFER_WRITE_BIT;
	}
}

void FullBarrier(VkCommandBuffer CommandBuffer)
{
	VkMemoryBarrier Barrier{};
	Barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
	Barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
	Barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
	// A single global memory barrier from all commands to all commands, with no buffer or image
	// barriers and no dependency flags.
	vkCmdPipelineBarrier(CommandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
		1, &Barrier, 0, nullptr, 0, nullptr);
}

void TransferBarrier(VkCommandBuffer CommandBuffer)
{
	VkMemoryBarrier Barrier{};
	Barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
	Barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
	Barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
	// The source is limited to transfer writes, and the destination is every later command with
	// any memory access.
	vkCmdPipelineBarrier(CommandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &Barrier, 0, nullptr, 0, nullptr);
}
