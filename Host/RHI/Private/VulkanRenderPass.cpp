/*
 * Builds and caches Vulkan render passes, and drives the immediate command list's begin, split and
 * end of a pass. GetVulkanRenderPass normalises a key of formats, load operations and depth
 * layout, then looks it up in a process-wide map guarded by a mutex, creating a pass on a miss.
 * BeginRenderPass validates the targets, fetches the pass and a "continue" variant that loads
 * every attachment, creates a framebuffer, and records the begin together with viewport and
 * scissor. SubmitAndContinue uses the continue pass to reopen the same framebuffer after a
 * submission. EndRenderPass defers framebuffer destruction, while cached passes live until
 * DestroyVulkanRenderPasses.
 */
#include "VulkanRenderPass.h"

#include "RHI.h"
#include "VulkanResources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{
	// Created passes are kept for reuse, so equal keys yield one VkRenderPass handle.
	struct FRenderPassCache
	{
		std::mutex Mutex;
		// Ordered through FVulkanRenderPassKey::operator<, which compares bytes.
		std::map<FVulkanRenderPassKey, VkRenderPass> Passes;
	};

	FRenderPassCache& GetRenderPassCache()
	{
		// A function-local static is initialised once, even when first reached from several
		// threads.
		static FRenderPassCache Cache;
		return Cache;
	}

	VkAttachmentLoadOp ToVkLoadOp(ERenderTargetLoadAction Action)
	{
		switch (Action)
		{
		case ERenderTargetLoadAction::ELoad: return VK_ATTACHMENT_LOAD_OP_LOAD;
		case ERenderTargetLoadAction::EClear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
		// Any action other than load or clear, such as no action, lets the driver discard the
		// previous contents.
		default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
		}
	}
} // namespace

// Every member is a 32-bit value, so there is no padding for the bytewise comparison to trip on.
static_assert(sizeof(FVulkanRenderPassKey) == 4 * (2 * MaxSimultaneousRenderTargets + 5));

bool FVulkanRenderPassKey::operator<(const FVulkanRenderPassKey& Other) const
{
	// The byte order has no meaning of its own, but it is a consistent strict order, which is all
	// std::map needs.
	return std::memcmp(this, &Other, sizeof(FVulkanRenderPassKey)) < 0;
}

VkRenderPass GetVulkanRenderPass(const FVulkanRenderPassKey& InKey)
{
	// Compared bytewise, so the unused entries must be zero.
	FVulkanRenderPassKey Key{};
	for (uint32 Index = 0; Index < uint32(MaxSimultaneousRenderTargets); ++Index)
	{
		Key.ColorFormats[Index] = VK_FORMAT_UNDEFINED;
		Key.ColorLoad[Index] = VkAttachmentLoadOp(0);
	}
	Key.NumColor = InKey.NumColor;
	// Only the first NumColor entries are copied; the rest keep the fill above, so stale data in a
	// caller's unused slots cannot split one pass into several cache entries.
	for (uint32 Index = 0; Index < InKey.NumColor; ++Index)
	{
		Key.ColorFormats[Index] = InKey.ColorFormats[Index];
		Key.ColorLoad[Index] = InKey.ColorLoad[Index];
	}
	Key.DepthFormat = InKey.DepthFormat;
	// Without a depth target, these fields are forced to fixed values so keys that differ only in
	// ignored depth settings compare equal.
	Key.DepthLoad = InKey.DepthFormat ? InKey.DepthLoad : VK_ATTACHMENT_LOAD_OP_LOAD;
	Key.StencilLoad = InKey.DepthFormat ? InKey.StencilLoad : VK_ATTACHMENT_LOAD_OP_LOAD;
	Key.DepthLayout = InKey.DepthFormat ? InKey.DepthLayout : VK_IMAGE_LAYOUT_UNDEFINED;

	FRenderPassCache& Cache = GetRenderPassCache();
	// The lock is held through creation, so two threads asking for the same new key cannot both
	// create a pass.
	std::lock_guard<std::mutex> Lock(Cache.Mutex);
	if (auto Found = Cache.Passes.find(Key); Found != Cache.Passes.end())
	{
		return Found->second;
	}
	std::vector<VkAttachmentDescription> Attachments;
	std::vector<VkAttachmentReference> ColorReferences;
	for (uint32 Index = 0; Index < Key.NumColor; ++Index)
	{
		VkAttachmentDescription Attachment{};
		Attachment.format = Key.ColorFormats[Index];
		Attachment.samples = VK_SAMPLE_COUNT_1_BIT;
		Attachment.loadOp = Key.ColorLoad[Index];
		Attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
		Attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
		Attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
		// The tracker moves targets between states with its own barriers: the pass changes no layout.
		Attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
		Attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
		// Attachment indices follow the order of Attachments: colours first, then depth.
		// BeginRenderPass pushes its image views and clear values in that same order.
		ColorReferences.push_back(VkAttachmentReference{uint32(Attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
		Attachments.push_back(Attachment);
	}
	VkAttachmentReference DepthReference{};
	if (Key.DepthFormat)
	{
		VkAttachmentDescription Attachment{};
		Attachment.format = Key.DepthFormat;
		Attachment.samples = VK_SAMPLE_COUNT_1_BIT;
		Attachment.loadOp = Key.DepthLoad;
		Attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
		Attachment.stencilLoadOp = Key.StencilLoad;
		Attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
		// The depth layout belongs to the key, so a pass that reads depth and one that writes it
		// get different render passes.
		Attachment.initialLayout = Key.DepthLayout;
		Attachment.finalLayout = Key.DepthLayout;
		DepthReference = VkAttachmentReference{uint32(Attachments.size()), Key.DepthLayout};
		Attachments.push_back(Attachment);
	}
	VkSubpassDescription Subpass{};
	Subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
	Subpass.colorAttachmentCount = uint32(ColorReferences.size());
	Subpass.pColorAttachments = ColorReferences.data();
	Subpass.pDepthStencilAttachment = Key.DepthFormat ? &DepthReference : nullptr;
	// Consecutive passes on the same targets: the attachment work of one finishes before the next starts.
	const VkPipelineStageFlags AttachmentStages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT
		| VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
	const VkAccessFlags AttachmentAccess = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT
		| VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
	VkSubpassDependency Dependency{};
	Dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
	Dependency.dstSubpass = 0;
	Dependency.srcStageMask = AttachmentStages;
	Dependency.dstStageMask = AttachmentStages;
	// Writes from earlier attachment work must be visible to this pass's attachment reads and
	// writes, in both the colour and the depth stages.
	Dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
	Dependency.dstAccessMask = AttachmentAccess;
	VkRenderPassCreateInfo Info{};
	Info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
	Info.attachmentCount = uint32(Attachments.size());
	Info.pAttachments = Attachments.data();
	Info.subpassCount = 1;
	Info.pSubpasses = &Subpass;
	Info.dependencyCount = 1;
	Info.pDependencies = &Dependency;
	VkRenderPass Pass = VK_NULL_HANDLE;
	// A failure caches nothing, so the next request for the same key tries again.
	if (VulkanFailed(vkCreateRenderPass(GVulkanRHI->Device, &Info, nullptr, &Pass), "vkCreateRenderPass"))
	{
		return VK_NULL_HANDLE;
	}
	Cache.Passes.emplace(Key, Pass);
	return Pass;
}

// Every cached handle is invalid after this runs, and later requests create fresh passes.
// GVulkanRHI and its device must still exist.
void DestroyVulkanRenderPasses()
{
	FRenderPassCache& Cache = GetRenderPassCache();
	std::lock_guard<std::mutex> Lock(Cache.Mutex);
	for (const auto& Entry : Cache.Passes)
	{
		vkDestroyRenderPass(GVulkanRHI->Device, Entry.second, nullptr);
	}
	Cache.Passes.clear();
}

// Returns true when no pass is open; otherwise it reports the calling command together with the
// open pass's name.
bool FRHICommandListImmediate::CheckOutsideRenderPass(const TCHAR* Command) const
{
	if (!bInsideRenderPass)
	{
		return true;
	}
	ReportUsageError(FString::Printf(TEXT("%s inside render pass '%s': end the pass first"), Command, *RenderPassName));
	return false;
}

void FRHICommandListImmediate::BeginRenderPass(const FRHIRenderPassInfo& InInfo, const TCHAR* Name)
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("BeginRenderPass")) || !CheckOutsideRenderPass(TEXT("BeginRenderPass")))
	{
		return;
	}
	// A null name becomes "Unnamed" in error messages and in RenderPassName.
	const FString PassName = Name ? FString(Name) : FString(TEXT("Unnamed"));
	// Every refusal returns before vkCmdBeginRenderPass, so the list stays outside a pass.
	auto Refuse = [&PassName](const FString& Reason) {
		ReportUsageError(FString::Printf(TEXT("Render pass '%s': %s"), *PassName, *Reason));
	};
	const int32 NumColor = InInfo.GetNumColorRenderTargets();
	FRHITexture* DepthTarget = InInfo.DepthStencilRenderTarget.DepthStencilTarget;
	const FExclusiveDepthStencil DepthUse = InInfo.DepthStencilRenderTarget.ExclusiveDepthStencil;
	if (NumColor == 0 && !DepthTarget)
	{
		return Refuse(TEXT("no targets"));
	}
	FVulkanRenderPassKey Key;
	std::vector<VkImageView> Views;
	std::vector<VkClearValue> ClearValues;
	// The first colour target, or the depth target when there is no colour, fixes the pass size;
	// every other target must match it.
	FIntPoint Extent = NumColor > 0 ? InInfo.ColorRenderTargets[0].RenderTarget->GetSizeXY() : DepthTarget->GetSizeXY();
	for (int32 Index = 0; Index < NumColor; ++Index)
	{
		const FRHIRenderPassInfo::FColorEntry& Entry = InInfo.ColorRenderTargets[Index];
		FVulkanTexture* Target = ToVulkan(Entry.RenderTarget);
		if (Entry.ResolveTarget || GetStoreAction(Entry.Action) == ERenderTargetStoreAction::EMultisampleResolve)
		{
			return Refuse(TEXT("resolve targets are not supported"));
		}
		if (Target->GetSizeXY() != Extent)
		{
			return Refuse(FString::Printf(TEXT("'%s' is %d x %d but the pass is %d x %d"), *Target->GetName(), Target->GetSizeXY().X, Target->GetSizeXY().Y, Extent.X, Extent.Y));
		}
		if (!CheckTextureState(Target, ERHIAccess::RTV, "a colour target"))
		{
			return;
		}
		const ERenderTargetLoadAction Load = GetLoadAction(Entry.Action);
		// A clear value is pushed for every attachment, even one that is not cleared, so its index
		// matches the attachment's index.
		VkClearValue Clear{};
		if (Load == ERenderTargetLoadAction::EClear)
		{
			// A cleared colour target must carry a bound clear colour; nothing falls back to a
			// default.
			if (Target->GetClearBinding().ColorBinding != EClearBinding::EColorBound)
			{
				return Refuse(FString::Printf(TEXT("'%s' is cleared but has no clear colour"), *Target->GetName()));
			}
			const FLinearColor Color = Target->GetClearBinding().GetClearColor();
			Clear.color = VkClearColorValue{{Color.R, Color.G, Color.B, Color.A}};
		}
		Key.ColorFormats[Index] = Target->VulkanFormat;
		Key.ColorLoad[Index] = ToVkLoadOp(Load);
		Views.push_back(Target->View);
		ClearValues.push_back(Clear);
	}
	Key.NumColor = uint32(NumColor);
	if (DepthTarget)
	{
		FVulkanTexture* Target = ToVulkan(DepthTarget);
		if (InInfo.DepthStencilRenderTarget.ResolveTarget)
		{
			return Refuse(TEXT("resolve targets are not supported"));
		}
		if (Target->GetSizeXY() != Extent)
		{
			return Refuse(FString::Printf(TEXT("'%s' is %d x %d but the pass is %d x %d"), *Target->GetName(), Target->GetSizeXY().X, Target->GetSizeXY().Y, Extent.X, Extent.Y));
		}
		// Whether depth is only read or also written decides the access the tracker must already
		// show.
		const ERHIAccess Required = DepthUse.GetRequiredAccess();
		if (!CheckTextureState(Target, Required, DepthUse.IsAnyWrite() ? "a depth target the pass writes" : "a depth target the pass reads"))
		{
			return;
		}
		const ERenderTargetLoadAction DepthLoad = GetLoadAction(GetDepthActions(InInfo.DepthStencilRenderTarget.Action));
		const ERenderTargetLoadAction StencilLoad = GetLoadAction(GetStencilActions(InInfo.DepthStencilRenderTarget.Action));
		VkClearValue Clear{};
		// A clear of depth or stencil needs a bound depth clear, and is refused in a pass that
		// only reads the target.
		if (DepthLoad == ERenderTargetLoadAction::EClear || StencilLoad == ERenderTargetLoadAction::EClear)
		{
			if (Target->GetClearBinding().ColorBinding != EClearBinding::EDepthStencilBound)
			{
				return Refuse(FString::Printf(TEXT("'%s' is cleared but has no clear depth"), *Target->GetName()));
			}
			if (!DepthUse.IsAnyWrite())
			{
				return Refuse(FString::Printf(TEXT("'%s' is cleared in a pass that only reads it"), *Target->GetName()));
			}
			float Depth = 0.0f;
			uint32 Stencil = 0;
			Target->GetClearBinding().GetDepthStencil(Depth, Stencil);
			Clear.depthStencil = VkClearDepthStencilValue{Depth, Stencil};
		}
		Key.DepthFormat = Target->VulkanFormat;
		Key.DepthLoad = ToVkLoadOp(DepthLoad);
		Key.StencilLoad = ToVkLoadOp(StencilLoad);
		// The layout comes from the tracked access, matching the state checked above, because the
		// pass itself changes no layout.
		Key.DepthLayout = ToVkImageLayout(Target->GetTrackedAccess());
		Views.push_back(Target->View);
		ClearValues.push_back(Clear);
	}
	const VkRenderPass Pass = GetVulkanRenderPass(Key);
	if (!Pass)
	{
		return Refuse(TEXT("Vulkan refused the render pass"));
	}
	VkFramebufferCreateInfo FramebufferInfo{};
	FramebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
	FramebufferInfo.renderPass = Pass;
	FramebufferInfo.attachmentCount = uint32(Views.size());
	FramebufferInfo.pAttachments = Views.data();
	FramebufferInfo.width = uint32(Extent.X);
	FramebufferInfo.height = uint32(Extent.Y);
	FramebufferInfo.layers = 1;
	VkFramebuffer Framebuffer = VK_NULL_HANDLE;
	if (VulkanFailed(vkCreateFramebuffer(GVulkanRHI->Device, &FramebufferInfo, nullptr, &Framebuffer), "vkCreateFramebuffer"))
	{
		return Refuse(TEXT("Vulkan refused the framebuffer"));
	}

	// The second part of a split pass loads what the first stored.
	FVulkanRenderPassKey ContinueKey = Key;
	// The continue variant differs only in load operations, so it can reuse this framebuffer.
	// Loading everything keeps a split pass from clearing again what its first part drew.
	for (uint32 Index = 0; Index < Key.NumColor; ++Index)
	{
		ContinueKey.ColorLoad[Index] = VK_ATTACHMENT_LOAD_OP_LOAD;
	}
	ContinueKey.DepthLoad = VK_ATTACHMENT_LOAD_OP_LOAD;
	ContinueKey.StencilLoad = VK_ATTACHMENT_LOAD_OP_LOAD;
	FVulkanActiveRenderPass& Active = GVulkanRHI->ActiveRenderPass;
	Active.ContinueRenderPass = GetVulkanRenderPass(ContinueKey);
	Active.Framebuffer = Framebuffer;
	Active.Extent = VkExtent2D{uint32(Extent.X), uint32(Extent.Y)};
	// Origin at the bottom edge with negative height: a 1920 x 1080 pass gets y 1080 and height
	// -1080, matching SetViewport's flip.
	Active.Viewport = VkViewport{0.0f, float(Extent.Y), float(Extent.X), -float(Extent.Y), 0.0f, 1.0f};
	Active.Scissor = VkRect2D{{0, 0}, Active.Extent};

	VkCommandBuffer CommandBuffer = GVulkanRHI->GetCommandBuffer();
	VkRenderPassBeginInfo Begin{};
	Begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
	Begin.renderPass = Pass;
	Begin.framebuffer = Framebuffer;
	// The render area covers the whole framebuffer; the scissor starts the same size.
	Begin.renderArea = Active.Scissor;
	Begin.clearValueCount = uint32(ClearValues.size());
	Begin.pClearValues = ClearValues.data();
	vkCmdBeginRenderPass(CommandBuffer, &Begin, VK_SUBPASS_CONTENTS_INLINE);
	vkCmdSetViewport(CommandBuffer, 0, 1, &Active.Viewport);
	vkCmdSetScissor(CommandBuffer, 0, 1, &Active.Scissor);
	// A pass starts with no pipeline or vertex streams, and leaves none behind.
	ResetGraphicsState();
	// The list is marked as inside a pass only after the begin is recorded, so a refused begin
	// leaves it outside.
	bInsideRenderPass = true;
	RenderPassInfo = InInfo;
	RenderPassName = PassName;
	RenderPassExtent = Extent;
}

void FRHICommandListImmediate::EndRenderPass()
{
	check(GVulkanRHI);
	if (!CheckRenderingThread(TEXT("EndRenderPass")))
	{
		return;
	}
	if (!bInsideRenderPass)
	{
		ReportUsageError(TEXT("EndRenderPass without a render pass"));
		return;
	}
	// The open pass ends in the current command buffer before its framebuffer is queued for
	// destruction.
	vkCmdEndRenderPass(GVulkanRHI->GetCommandBuffer());
	FVulkanActiveRenderPass& Active = GVulkanRHI->ActiveRenderPass;
	// Every part of the pass was recorded before now, so the framebuffer goes once they have run.
	GVulkanRHI->DeferDestroy([Framebuffer = Active.Framebuffer]() { vkDestroyFramebuffer(GVulkanRHI->Device, Framebuffer, nullptr); });
	// Clearing the active state drops the continue pass and framebuffer, so a later
	// SubmitAndContinue takes its plain-submit branch.
	Active = FVulkanActiveRenderPass{};
	ResetGraphicsState();
	bInsideRenderPass = false;
	RenderPassInfo = FRHIRenderPassInfo();
	RenderPassName.Empty();
}

void FRHICommandListImmediate::SetViewport(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ)
{
	if (!CheckRenderingThread(TEXT("SetViewport")))
	{
		return;
	}
	if (!bInsideRenderPass)
	{
		ReportUsageError(TEXT("SetViewport outside a render pass"));
		return;
	}
	// Viewports must be non-empty, with depth inside 0..1 and in order; equal MinZ and MaxZ is
	// allowed.
	if (MaxX <= MinX || MaxY <= MinY || MinZ < 0.0f || MaxZ > 1.0f || MinZ > MaxZ)
	{
		ReportUsageError(FString::Printf(TEXT("SetViewport: [%g, %g) x [%g, %g), depth %g..%g is empty or out of range"), MinX, MaxX, MinY, MaxY, MinZ, MaxZ));
		return;
	}
	// A negative height flips Vulkan's downward clip-space Y to the engine's upward one.
	FVulkanActiveRenderPass& Active = GVulkanRHI->ActiveRenderPass;
	// For example, MinX 0, MaxX 800, MinY 0, MaxY 600 gives y 600, width 800 and height -600. The
	// value is stored so a split pass can restore it.
	Active.Viewport = VkViewport{MinX, MaxY, MaxX - MinX, -(MaxY - MinY), MinZ, MaxZ};
	vkCmdSetViewport(GVulkanRHI->GetCommandBuffer(), 0, 1, &Active.Viewport);
}

void FRHICommandListImmediate::SetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY)
{
	if (!CheckRenderingThread(TEXT("SetScissorRect")))
	{
		return;
	}
	if (!bInsideRenderPass)
	{
		ReportUsageError(TEXT("SetScissorRect outside a render pass"));
		return;
	}
	FVulkanActiveRenderPass& Active = GVulkanRHI->ActiveRenderPass;
	if (!bEnable)
	{
		// A disabled scissor covers the whole pass extent.
		Active.Scissor = VkRect2D{{0, 0}, Active.Extent};
	}
	else
	{
		// Bounds are clamped to the pass, and a minimum past the maximum gives zero size. With a
		// 1920 x 1080 pass, (100, 50)-(4000, 2000) becomes offset (100, 50), size 1820 x 1030. A
		// MinX of 2000 gives width 0.
		MaxX = std::min(MaxX, Active.Extent.width);
		MaxY = std::min(MaxY, Active.Extent.height);
		Active.Scissor = VkRect2D{{int32(std::min(MinX, MaxX)), int32(std::min(MinY, MaxY))}, {MaxX - std::min(MinX, MaxX), MaxY - std::min(MinY, MaxY)}};
	}
	vkCmdSetScissor(GVulkanRHI->GetCommandBuffer(), 0, 1, &Active.Scissor);
}

void FVulkanDynamicRHI::SubmitAndContinue()
{
	// Outside a pass a submission needs no split.
	if (!FRHICommandListImmediate::Get().IsInsideRenderPass())
	{
		Submit();
		return;
	}
	// A render pass cannot span submissions: its first part ends here and its second loads what that stored.
	vkCmdEndRenderPass(GetCommandBuffer());
	Submit();
	VkCommandBuffer CommandBuffer = GetCommandBuffer();
	VkRenderPassBeginInfo Begin{};
	Begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
	// No clear values are passed, because the continue pass loads every attachment.
	Begin.renderPass = ActiveRenderPass.ContinueRenderPass;
	Begin.framebuffer = ActiveRenderPass.Framebuffer;
	Begin.renderArea = VkRect2D{{0, 0}, ActiveRenderPass.Extent};
	vkCmdBeginRenderPass(CommandBuffer, &Begin, VK_SUBPASS_CONTENTS_INLINE);
	// Dynamic viewport and scissor do not carry over into the new command buffer, so the stored
	// values are recorded again.
	vkCmdSetViewport(CommandBuffer, 0, 1, &ActiveRenderPass.Viewport);
	vkCmdSetScissor(CommandBuffer, 0, 1, &ActiveRenderPass.Scissor);
	// The split count is shared state and is only changed under GRHIControl's mutex.
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	++GRHIControl.RenderPassSplits;
}
