#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RHICommandList.h"

RHI_API DECLARE_LOG_CATEGORY_EXTERN(LogRHI, Log, All)

/*
 * Threads. RHIInit and RHIExit run on the game thread while no other thread uses the RHI. Creating a
 * buffer records its initial contents, so it belongs to the rendering thread, as every command of
 * FRHICommandListImmediate does. Views and shaders are created on any thread. Releasing the last
 * reference to any RHI object is safe on any thread.
 */

/**
 * Creates the Vulkan instance and device on the first device with a compute queue. Returns false,
 * with the reason logged, when there is none. With CORVANE_VULKAN_VALIDATION=1 the Khronos
 * validation layer is enabled and every error it reports is logged and counted.
 */
RHI_API bool RHIInit();
/** Waits for the GPU, destroys every released object and the device. */
RHI_API void RHIExit();
RHI_API bool IsRHIInitialized();
/**
 * Broadcast by RHIExit while the device still exists, so that owners of long-lived RHI objects
 * (the shader maps) can release them first.
 */
RHI_API FSimpleMulticastDelegate& GetRHIPreExitDelegate();
/** The device's name, for logs and skip messages. */
RHI_API FString GetRHIAdapterName();
/** Why RHIInit failed last, empty when it did not. */
RHI_API FString GetRHIInitError();

RHI_API extern ERHIFeatureLevel::Type GMaxRHIFeatureLevel;
RHI_API bool IsFeatureLevelSupported(ERHIFeatureLevel::Type FeatureLevel);

RHI_API FBufferRHIRef RHICreateBuffer(uint32 Size, EBufferUsageFlags Usage, uint32 Stride, ERHIAccess ResourceState, FRHIResourceCreateInfo& CreateInfo);

/**
 * A 2D texture (one mip, one sample) in device-local memory. Its contents start undefined; a render
 * pass clears or draws them. Refused, with the reason reported, for a shape, format or flag the
 * device or this host does not support. Rendering thread: it records the move to its first state.
 */
RHI_API FTextureRHIRef RHICreateTexture(const FRHITextureCreateDesc& CreateDesc);

/** Memory for read-back copies; empty until the first copy into it. Any thread. */
RHI_API FStagingBufferRHIRef RHICreateStagingBuffer();

/** Structured or byte-address view of the whole buffer, by its usage flags. */
RHI_API FShaderResourceViewRHIRef RHICreateShaderResourceView(FRHIBuffer* Buffer);
/** Typed view of the whole buffer; Stride must be the format's size. */
RHI_API FShaderResourceViewRHIRef RHICreateShaderResourceView(FRHIBuffer* Buffer, uint32 Stride, uint8 Format);
/** Structured or byte-address view of the whole buffer, by its usage flags. */
RHI_API FUnorderedAccessViewRHIRef RHICreateUnorderedAccessView(FRHIBuffer* Buffer, bool bUseUAVCounter = false, bool bAppendBuffer = false);
/** Typed view of the whole buffer. */
RHI_API FUnorderedAccessViewRHIRef RHICreateUnorderedAccessView(FRHIBuffer* Buffer, uint8 Format);

/**
 * A compute shader from SPIR-V bytes (validated before the pipeline is built), its entry point and
 * the descriptor bindings it declares. Null, with the reason logged, when the module is refused.
 */
RHI_API FComputeShaderRHIRef RHICreateComputeShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings);

/**
 * Graphics shaders from SPIR-V, like compute shaders; the vertex shader also takes its inputs (each
 * ATTRIBUTEn semantic with its SPIR-V location). Any thread. Null, reported, when refused.
 */
RHI_API FVertexShaderRHIRef RHICreateVertexShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings,
	const TArray<FRHIVertexShaderInput>& Inputs);
RHI_API FPixelShaderRHIRef RHICreatePixelShader(const TArray<uint8>& SpirV, const FString& EntryPoint, const TArray<FRHIShaderBinding>& Bindings);

/** The vertex layout of a pipeline. Refused (null, reported) for element types this host does not read or streams with two strides. Any thread. */
RHI_API FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements);

/** Fixed-function states; any thread, and with or without a device (they only describe). */
RHI_API FRasterizerStateRHIRef RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer);
RHI_API FDepthStencilStateRHIRef RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer);
RHI_API FBlendStateRHIRef RHICreateBlendState(const FBlendStateInitializerRHI& Initializer);

/**
 * A graphics pipeline: shaders, vertex layout, states, primitive type and render-target formats.
 * Refused (null, reported) when the vertex shader reads an attribute the declaration lacks, the two
 * shaders declare one binding differently, or the device cannot draw it (wireframe without
 * fillModeNonSolid, quads). Any thread.
 */
RHI_API FGraphicsPipelineStateRHIRef RHICreateGraphicsPipelineState(const FGraphicsPipelineStateInitializer& Initializer);
