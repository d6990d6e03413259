#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

/** One state change of one buffer (given as the buffer or one of its views) or one texture. */
struct FRHITransitionInfo
{
	FRHITransitionInfo() = default;
	FRHITransitionInfo(FRHITexture* InTexture, ERHIAccess InBefore, ERHIAccess InAfter)
		: Texture(InTexture), AccessBefore(InBefore), AccessAfter(InAfter) {}
	FRHITransitionInfo(FRHIBuffer* InBuffer, ERHIAccess InBefore, ERHIAccess InAfter)
		: Buffer(InBuffer), AccessBefore(InBefore), AccessAfter(InAfter) {}
	FRHITransitionInfo(FRHIUnorderedAccessView* InUAV, ERHIAccess InBefore, ERHIAccess InAfter)
		: Buffer(InUAV ? InUAV->GetBuffer() : nullptr), AccessBefore(InBefore), AccessAfter(InAfter) {}
	FRHITransitionInfo(FRHIShaderResourceView* InSRV, ERHIAccess InBefore, ERHIAccess InAfter)
		: Buffer(InSRV ? InSRV->GetBuffer() : nullptr), AccessBefore(InBefore), AccessAfter(InAfter) {}

	FRHIBuffer* Buffer = nullptr;
	FRHITexture* Texture = nullptr;
	/** Unknown means "whatever it is now", as in the engine; anything else must match exactly. */
	ERHIAccess AccessBefore = ERHIAccess::Unknown;
	ERHIAccess AccessAfter = ERHIAccess::Unknown;
};

/**
 * What render resources are initialised with. The engine hands InitRHI this base so a resource does
 * not depend on which list it is created from; here the immediate list is the only one.
 */
struct FRayTracingGeometryBuildParams;

class FRHICommandListBase
{
protected:
	FRHICommandListBase() = default;
};

/**
 * The one command list of this host. Commands are recorded into a Vulkan command buffer and
 * submitted on flush. Misuse (a wrong "before" state, a buffer bound in the wrong state, a dispatch
 * too large) is a fatal check in the engine; here it is logged as an error, counted for tests
 * (FRHITestControl) and the offending command is dropped.
 *
 * Threads: every member records or submits, so every member is called on the rendering thread
 * (IsInRenderingThread: the render thread while it runs, else the game thread). A call from any
 * other thread is refused as misuse and records nothing. Releasing the last reference to a
 * resource is safe on any thread: the resource goes once the GPU has run every command recorded
 * before the release.
 */
class RHI_API FRHICommandListImmediate : public FRHICommandListBase
{
public:
	static FRHICommandListImmediate& Get();

	FBufferRHIRef CreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo);
	/** See RHICreateTexture. */
	FTextureRHIRef CreateTexture(const FRHITextureCreateDesc& CreateDesc);

	/**
	 * Builds or refits every entry, in order. An entry is refused, with an error logged and nothing
	 * built, when it has no geometry, refits a structure that was never built or does not allow
	 * updates, has another segment count, or names a segment whose vertex or index range lies outside
	 * its buffers. Defined beside the ray-tracing structures in RenderCore. Render thread.
	 */
	void BuildAccelerationStructures(const TArray<FRayTracingGeometryBuildParams>& Params);

	void Transition(const FRHITransitionInfo& Info);
	void Transition(const TArray<FRHITransitionInfo>& Infos);

	/**
	 * Buffers live in device-local memory. A write-only lock returns CPU memory (kept with the buffer
	 * for the next lock) whose contents reach the buffer on unlock, through the upload ring, at that
	 * point of the command stream. A read-only lock copies the range out, waits for the GPU and
	 * returns the copy.
	 */
	void* LockBuffer(FRHIBuffer* Buffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode);
	void UnlockBuffer(FRHIBuffer* Buffer);

	/** The source must be in CopySrc and the destination in CopyDest. */
	void CopyBufferRegion(FRHIBuffer* DestBuffer, uint64 DstOffset, FRHIBuffer* SourceBuffer, uint64 SrcOffset, uint64 NumBytes);

	/** Copies NumBytes of SourceBuffer from Offset into the staging buffer's first bytes. The source must be in CopySrc. */
	void CopyToStagingBuffer(FRHIBuffer* SourceBuffer, FRHIStagingBuffer* StagingBuffer, uint32 Offset, uint32 NumBytes);
	/** The copied bytes from Offset, once the last copy has run; null, reported, before that or out of range. */
	void* LockStagingBuffer(FRHIStagingBuffer* StagingBuffer, uint32 Offset, uint32 NumBytes);
	void UnlockStagingBuffer(FRHIStagingBuffer* StagingBuffer);

	/** Selects the shader; its bindings start empty. */
	void SetComputeShader(FRHIComputeShader* Shader);
	void SetShaderResourceView(uint32 Set, uint32 Binding, FRHIShaderResourceView* SRV);
	void SetUnorderedAccessView(uint32 Set, uint32 Binding, FRHIUnorderedAccessView* UAV);
	/**
	 * Constants for a uniform-buffer binding of the next dispatches: the bytes are copied now, into
	 * memory that lives until the GPU has run the dispatch. Must cover the block the shader declares.
	 */
	void SetShaderUniformData(uint32 Set, uint32 Binding, const void* Data, uint32 NumBytes);
	/** Every binding of the shader must be set, with the right view kind and format, in the right state. */
	void DispatchComputeShader(uint32 ThreadGroupCountX, uint32 ThreadGroupCountY, uint32 ThreadGroupCountZ);

	/**
	 * Starts drawing into the targets of InInfo: colour targets must be in RTV, the depth target in
	 * DSVWrite (DSVRead when the pass only reads depth), all of one size. A Clear action fills a
	 * target with its texture's clear value. The viewport and scissor start as the whole target.
	 * Transitions, copies, locks, dispatches and submissions are refused until EndRenderPass.
	 */
	void BeginRenderPass(const FRHIRenderPassInfo& InInfo, const TCHAR* Name);
	void EndRenderPass();
	bool IsInsideRenderPass() const { return bInsideRenderPass; }
	/**
	 * Pixels [MinX, MaxX) x [MinY, MaxY) of the targets, rows counted from the top as the image is
	 * stored, and the depth range. Clip space is the engine's: +Y up, depth 0..1.
	 */
	void SetViewport(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ);
	/** Limits drawing to [MinX, MaxX) x [MinY, MaxY); without bEnable, to the whole target. */
	void SetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY);

	/** Copies the formats of the open render pass's targets into a pipeline initializer. */
	void ApplyCachedRenderTargets(FGraphicsPipelineStateInitializer& GraphicsPSOInit) const;
	/**
	 * Selects the pipeline of the following draws, inside a render pass whose target formats it was
	 * made for. Its bindings and stream sources start empty. The stencil reference is recorded only.
	 */
	void SetGraphicsPipelineState(FRHIGraphicsPipelineState* GraphicsPipelineState, uint32 StencilRef = 0);
	/** The vertex buffer of a stream of the pipeline's declaration, from Offset bytes; it must be in VertexOrIndexBuffer. */
	void SetStreamSource(uint32 StreamIndex, FRHIBuffer* VertexBuffer, uint32 Offset);
	/** Draws NumPrimitives primitives of the pipeline's type from vertex BaseVertexIndex on. */
	void DrawPrimitive(uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances);
	/**
	 * Draws NumPrimitives primitives from the indices at StartIndex of IndexBuffer (stride 2 or 4, in
	 * VertexOrIndexBuffer), each index offset by BaseVertexIndex. NumVertices is the engine's hint and
	 * is not needed here.
	 */
	void DrawIndexedPrimitive(FRHIBuffer* IndexBuffer, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices, uint32 StartIndex,
		uint32 NumPrimitives, uint32 NumInstances);

	/** Submits what has been recorded without waiting. */
	void SubmitCommandsHint();
	void SubmitCommandsAndFlushGPU();
	void BlockUntilGPUIdle();
	void ImmediateFlush() { SubmitCommandsAndFlushGPU(); }

private:
	FRHICommandListImmediate() = default;
	bool CheckBufferState(const FRHIBuffer* Buffer, ERHIAccess Required, const char* Use);
	bool CheckTextureState(const FRHITexture* Texture, ERHIAccess Required, const char* Use);
	/** False, reported as misuse of Command, off the rendering thread. */
	bool CheckRenderingThread(const TCHAR* Command) const;
	/** False, reported as misuse of Command, inside a render pass. */
	bool CheckOutsideRenderPass(const TCHAR* Command) const;
	/** Forgets the shader and everything bound (RHIExit, before the device goes). */
	void ResetBoundState();
	/** Forgets the bindings and stream sources of a resource being destroyed. */
	void ForgetResource(const FRHIResource* Resource);

	struct FBoundView
	{
		uint32 Set = 0;
		uint32 Binding = 0;
		/**
		 * Not held, so releasing a view is never delayed by a binding nobody will use again. A view whose
		 * last reference went is refused at the next dispatch or draw, and forgotten when it is destroyed.
		 * Stream sources are held the same way.
		 */
		FRHIView* View = nullptr;
		bool bUAV = false;
	};
	struct FBoundUniformData
	{
		uint32 Set = 0;
		uint32 Binding = 0;
		TArray<uint8> Bytes;
	};
	FComputeShaderRHIRef CurrentShader;
	FGraphicsPipelineStateRHIRef CurrentGraphicsPipeline;
	struct FStreamSource
	{
		FRHIBuffer* Buffer = nullptr;
		uint32 Offset = 0;
	};
	FStreamSource StreamSources[MaxVertexElementCount];
	/** Forgets the graphics pipeline and the stream sources. */
	void ResetGraphicsState();
	/** Checks and binds what a draw needs; false, reported, when it is refused. */
	bool PrepareDraw(const TCHAR* Command, FRHIBuffer* IndexBuffer);
	bool bInsideRenderPass = false;
	FRHIRenderPassInfo RenderPassInfo;
	FString RenderPassName;
	FIntPoint RenderPassExtent = FIntPoint(0, 0);
	TArray<FBoundView> BoundViews;
	TArray<FBoundUniformData> BoundUniforms;
	friend class FRHIGPUBufferReadback;
	friend class FRHIGPUTextureReadback;
	friend class FVulkanBindings;
	friend class FVulkanDynamicRHI;
};

#include "RHIGPUReadback.h"
