/*
 * Records draws on the immediate command list. SetGraphicsPipelineState accepts a pipeline only
 * inside a render pass and only when its target formats equal the pass's; each call also clears
 * the vertex streams and the bound views and uniforms. The draw calls go through PrepareDraw,
 * which checks the pipeline's streams, the index buffer and the bindings, then binds the pipeline,
 * descriptor sets, vertex buffers and index buffer into the current command buffer. The needed
 * order is therefore: begin the pass, set the pipeline, set streams and bindings, then draw.
 */
#include "RHICommandList.h"

#include "RHI.h"
#include "VulkanBindings.h"
#include "VulkanResources.h"

void FRHICommandListImmediate::ApplyCachedRenderTargets(FGraphicsPipelineStateInitializer& GraphicsPSOInit) const
{
	// Slots beyond NumColor get PF_Unknown, so two initializers can be compared slot by slot. With
	// two colour targets, slots 0 and 1 take their textures' formats and the rest stay unknown.
	// The sample count is fixed at 1.
	const int32 NumColor = RenderPassInfo.GetNumColorRenderTargets();
	GraphicsPSOInit.RenderTargetsEnabled = uint32(NumColor);
	for (int32 Index = 0; Index < MaxSimultaneousRenderTargets; ++Index)
	{
		GraphicsPSOInit.RenderTargetFormats[Index] = Index < NumColor ? RenderPassInfo.ColorRenderTargets[Index].RenderTarget->GetFormat() : PF_Unknown;
	}
	const FRHITexture* Depth = RenderPassInfo.DepthStencilRenderTarget.DepthStencilTarget;
	GraphicsPSOInit.DepthStencilTargetFormat = Depth ? Depth->GetFormat() : PF_Unknown;
	GraphicsPSOInit.NumSamples = 1;
}

void FRHICommandListImmediate::ResetGraphicsState()
{
	CurrentGraphicsPipeline.SafeRelease();
	for (FStreamSource& Stream : StreamSources)
	{
		Stream = FStreamSource{};
	}
}

void FRHICommandListImmediate::SetGraphicsPipelineState(FRHIGraphicsPipelineState* GraphicsPipelineState, uint32 StencilRef)
{
	(void)StencilRef;
	if (!CheckRenderingThread(TEXT("SetGraphicsPipelineState")))
	{
		return;
	}
	// Cleared before the checks, so a rejected call leaves no pipeline bound. A following draw
	// then reports a missing pipeline instead of drawing with an old one.
	ResetGraphicsState();
	BoundViews.Empty();
	BoundUniforms.Empty();
	if (!bInsideRenderPass)
	{
		ReportUsageError(TEXT("SetGraphicsPipelineState outside a render pass"));
		return;
	}
	if (!GraphicsPipelineState)
	{
		return;
	}
	// The pipeline was built against render-target formats; the pass must have exactly those.
	FGraphicsPipelineStateInitializer PassFormats;
	ApplyCachedRenderTargets(PassFormats);
	const FGraphicsPipelineStateInitializer& Made = GraphicsPipelineState->GetInitializer();
	bool bMatches = Made.RenderTargetsEnabled == PassFormats.RenderTargetsEnabled && Made.DepthStencilTargetFormat == PassFormats.DepthStencilTargetFormat;
	// Only the enabled slots are compared, once the counts and depth formats agree.
	for (uint32 Index = 0; bMatches && Index < Made.RenderTargetsEnabled; ++Index)
	{
		bMatches = Made.RenderTargetFormats[Index] == PassFormats.RenderTargetFormats[Index];
	}
	if (!bMatches)
	{
		ReportUsageError(FString::Printf(TEXT("Graphics pipeline '%s' was made for other targets than render pass '%s' has (%u colour, depth %s)"),
			*static_cast<FVulkanGraphicsPipelineState*>(GraphicsPipelineState)->Name, *RenderPassName, PassFormats.RenderTargetsEnabled,
			GetPixelFormatName(PassFormats.DepthStencilTargetFormat)));
		return;
	}
	CurrentGraphicsPipeline = GraphicsPipelineState;
}

void FRHICommandListImmediate::SetStreamSource(uint32 StreamIndex, FRHIBuffer* VertexBuffer, uint32 Offset)
{
	if (!CheckRenderingThread(TEXT("SetStreamSource")))
	{
		return;
	}
	// Stream indices past the fixed array are rejected rather than written.
	if (StreamIndex >= MaxVertexElementCount)
	{
		ReportUsageError(FString::Printf(TEXT("SetStreamSource: stream %u, at most %u streams"), StreamIndex, MaxVertexElementCount));
		return;
	}
	// A null VertexBuffer clears the slot; PrepareDraw then reports it if the pipeline reads that
	// stream.
	StreamSources[StreamIndex] = FStreamSource{VertexBuffer, Offset};
}

bool FRHICommandListImmediate::PrepareDraw(const TCHAR* Command, FRHIBuffer* IndexBuffer)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(Command))
	{
		return false;
	}
	if (!bInsideRenderPass)
	{
		ReportUsageError(FString::Printf(TEXT("%s outside a render pass"), Command));
		return false;
	}
	FVulkanGraphicsPipelineState* Pipeline = static_cast<FVulkanGraphicsPipelineState*>(CurrentGraphicsPipeline.GetReference());
	if (!Pipeline)
	{
		ReportUsageError(FString::Printf(TEXT("%s without a graphics pipeline"), Command));
		return false;
	}
	const FString Use = FString::Printf(TEXT("%s of '%s'"), Command, *Pipeline->Name);
	bool bOk = true;
	// Problems are collected with continue rather than returned, so one draw reports every bad
	// stream at once. Only the streams the pipeline declares are checked.
	for (int32 Index = 0; Index < Pipeline->Streams.Num(); ++Index)
	{
		const FStreamSource& Stream = StreamSources[Pipeline->Streams[Index]];
		if (!Stream.Buffer)
		{
			ReportUsageError(FString::Printf(TEXT("%s: vertex stream %u is not set"), *Use, Pipeline->Streams[Index]));
			bOk = false;
			continue;
		}
		if (Stream.Buffer->GetRefCount() == 0)
		{
			ReportUsageError(FString::Printf(TEXT("%s: vertex stream %u holds a buffer whose last reference was released"), *Use, Pipeline->Streams[Index]));
			bOk = false;
			continue;
		}
		if (ToVulkan(Stream.Buffer)->bLocked)
		{
			ReportUsageError(FString::Printf(TEXT("%s: vertex buffer '%s' is locked"), *Use, *Stream.Buffer->GetName()));
			bOk = false;
			continue;
		}
		bOk &= CheckBufferState(Stream.Buffer, ERHIAccess::VertexOrIndexBuffer, "a vertex stream");
	}
	if (IndexBuffer)
	{
		// A wrong stride returns at once, because the stride also picks the Vulkan index type
		// below.
		if (IndexBuffer->GetStride() != 2 && IndexBuffer->GetStride() != 4)
		{
			ReportUsageError(FString::Printf(TEXT("%s: index buffer '%s' has stride %u, not 2 or 4"), *Use, *IndexBuffer->GetName(), IndexBuffer->GetStride()));
			return false;
		}
		bOk &= CheckBufferState(IndexBuffer, ERHIAccess::VertexOrIndexBuffer, "an index buffer");
	}
	std::vector<FVulkanResolvedBinding> Resolved;
	// Using &= still calls Resolve when earlier checks failed, so binding errors are reported by
	// the same draw.
	bOk &= FVulkanBindings::Resolve(*this, Use, Pipeline->Bindings, Resolved);
	if (!bOk)
	{
		return false;
	}
	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	std::vector<VkDescriptorSet> Sets;
	// Descriptor sets are written only after every check has passed.
	if (!FVulkanBindings::Write(Use, Pipeline->SetLayouts, Resolved, Sets, CommandBuffer))
	{
		return false;
	}
	vkCmdBindPipeline(CommandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipeline->Pipeline);
	if (!Sets.empty())
	{
		vkCmdBindDescriptorSets(CommandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipeline->PipelineLayout, 0, uint32(Sets.size()), Sets.data(), 0, nullptr);
	}
	for (int32 Index = 0; Index < Pipeline->Streams.Num(); ++Index)
	{
		const FStreamSource& Stream = StreamSources[Pipeline->Streams[Index]];
		const VkBuffer VertexBuffer = ToVulkan(Stream.Buffer)->Raw.Buffer;
		const VkDeviceSize Offset = Stream.Offset;
		// Each stream is bound at the slot number the pipeline declared, with its own offset.
		vkCmdBindVertexBuffers(CommandBuffer, Pipeline->Streams[Index], 1, &VertexBuffer, &Offset);
	}
	if (IndexBuffer)
	{
		// Binds the whole buffer from offset 0; where drawing starts is given by StartIndex in
		// vkCmdDrawIndexed. A stride of 2 selects 16-bit indices, and 4 selects 32-bit.
		vkCmdBindIndexBuffer(CommandBuffer, ToVulkan(IndexBuffer)->Raw.Buffer, 0, IndexBuffer->GetStride() == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
	}
	// Called only after the commands have been recorded.
	FVulkanBindings::MarkWrites(Resolved);
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	// The draw count is taken under GRHIControl's mutex.
	++GRHIControl.Draws;
	return true;
}

void FRHICommandListImmediate::DrawPrimitive(uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances)
{
	// A draw of nothing returns before any validation, so it is not reported even outside a render
	// pass.
	if (NumPrimitives == 0 || NumInstances == 0 || !PrepareDraw(TEXT("DrawPrimitive"), nullptr))
	{
		return;
	}
	// The count comes from the bound pipeline's primitive type; for a triangle list, 4 primitives
	// become 12 vertices.
	const uint32 NumVertices = GetVertexCountForPrimitiveCount(NumPrimitives, CurrentGraphicsPipeline->GetInitializer().PrimitiveType);
	vkCmdDraw(GVulkanRHI->GetCommandBuffer(), NumVertices, NumInstances, BaseVertexIndex, 0);
}

void FRHICommandListImmediate::DrawIndexedPrimitive(FRHIBuffer* IndexBuffer, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices,
	uint32 StartIndex, uint32 NumPrimitives, uint32 NumInstances)
{
	(void)NumVertices;
	if (NumPrimitives == 0 || NumInstances == 0)
	{
		return;
	}
	if (!IndexBuffer)
	{
		ReportUsageError(TEXT("DrawIndexedPrimitive without an index buffer"));
		return;
	}
	// Without a pipeline, a triangle list is assumed only for the range check; PrepareDraw then
	// rejects the draw.
	const EPrimitiveType Type = CurrentGraphicsPipeline ? CurrentGraphicsPipeline->GetInitializer().PrimitiveType : PT_TriangleList;
	const uint32 NumIndices = GetVertexCountForPrimitiveCount(NumPrimitives, Type);
	// Computed in 64 bits so StartIndex plus the count cannot wrap. For example, a 600-byte buffer
	// of stride 2 holds 300 indices; StartIndex 250 with 20 triangles needs 60 more, and 310 * 2 =
	// 620 > 600 is reported. A stride of 0 skips the check.
	if (IndexBuffer->GetStride() != 0 && (uint64(StartIndex) + NumIndices) * IndexBuffer->GetStride() > IndexBuffer->GetSize())
	{
		ReportUsageError(FString::Printf(TEXT("DrawIndexedPrimitive: indices [%u, %u) run past the %u of '%s'"), StartIndex, StartIndex + NumIndices,
			IndexBuffer->GetSize() / IndexBuffer->GetStride(), *IndexBuffer->GetName()));
		return;
	}
	if (!PrepareDraw(TEXT("DrawIndexedPrimitive"), IndexBuffer))
	{
		return;
	}
	vkCmdDrawIndexed(GVulkanRHI->GetCommandBuffer(), NumIndices, NumInstances, StartIndex, BaseVertexIndex, FirstInstance);
}
