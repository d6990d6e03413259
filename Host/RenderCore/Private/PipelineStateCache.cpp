/*
 * Caches graphics pipeline states and vertex declarations so that each distinct combination is
 * created through the RHI only once. SetGraphicsPipelineState turns its initializer into a key
 * that can be compared byte for byte. It searches the cache linearly, creates and appends a
 * pipeline on a miss, then binds it. GetOrCreateVertexDeclaration does the same for element lists,
 * which it compares field by field. One mutex guards both lists, and the RHI pre-exit event clears
 * them so no cached RHI reference outlives the device.
 */
#include "PipelineStateCache.h"

#include "RHI.h"
#include "RHICommandList.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
	/** Everything a graphics pipeline is made of, as comparable bytes (pointers, enums and formats). */
	struct FGraphicsPipelineKey
	{
		const void* Objects[7] = {};
		uint32 PrimitiveType = 0;
		uint32 RenderTargetsEnabled = 0;
		uint32 RenderTargetFormats[MaxSimultaneousRenderTargets] = {};
		uint32 DepthStencilTargetFormat = 0;
		uint32 NumSamples = 0;

		explicit FGraphicsPipelineKey(const FGraphicsPipelineStateInitializer& Initializer)
		{
			// Zeroing the whole struct first also zeroes the padding bytes, which the memcmp in
			// operator== compares.
			std::memset(this, 0, sizeof(*this));
			const FBoundShaderStateInput& Shaders = Initializer.BoundShaderState;
			const void* Named[7] = {Shaders.VertexDeclarationRHI, Shaders.VertexShaderRHI, Shaders.PixelShaderRHI, Initializer.BlendState, Initializer.RasterizerState,
				Initializer.DepthStencilState, nullptr};
			std::memcpy(Objects, Named, sizeof(Objects));
			PrimitiveType = uint32(Initializer.PrimitiveType);
			RenderTargetsEnabled = Initializer.RenderTargetsEnabled;
			for (int32 Index = 0; Index < MaxSimultaneousRenderTargets; ++Index)
			{
				// Slots past RenderTargetsEnabled are forced to PF_Unknown so stale formats there
				// do not split the cache. For example, with 1 target enabled, slots 1 and up
				// always match.
				RenderTargetFormats[Index] = uint32(Index < int32(Initializer.RenderTargetsEnabled) ? Initializer.RenderTargetFormats[Index] : PF_Unknown);
			}
			DepthStencilTargetFormat = uint32(Initializer.DepthStencilTargetFormat);
			NumSamples = Initializer.NumSamples;
		}
		bool operator==(const FGraphicsPipelineKey& Other) const { return std::memcmp(this, &Other, sizeof(*this)) == 0; }
	};

	struct FPipelineStateCache
	{
		std::mutex Mutex;
		std::vector<std::pair<FGraphicsPipelineKey, FGraphicsPipelineStateRHIRef>> GraphicsPipelines;
		std::vector<std::pair<FVertexDeclarationElementList, FVertexDeclarationRHIRef>> VertexDeclarations;
		FDelegateHandle PreExitHandle;
	};

	FPipelineStateCache& GetCache()
	{
		// Never destroyed: the RHI's pre-exit event empties it while the device exists.
		static FPipelineStateCache* Cache = [] {
			FPipelineStateCache* Made = new FPipelineStateCache;
			// Captures the raw cache pointer, which stays valid because the cache is never freed.
			Made->PreExitHandle = GetRHIPreExitDelegate().AddLambda([Made]() {
				std::lock_guard<std::mutex> Lock(Made->Mutex);
				Made->GraphicsPipelines.clear();
				Made->VertexDeclarations.clear();
			});
			return Made;
		}();
		return *Cache;
	}

	// Order matters: the same elements in another order count as a different declaration.
	bool SameElements(const FVertexDeclarationElementList& A, const FVertexDeclarationElementList& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			const FVertexElement& X = A[Index];
			const FVertexElement& Y = B[Index];
			if (X.StreamIndex != Y.StreamIndex || X.Offset != Y.Offset || X.Type != Y.Type || X.AttributeIndex != Y.AttributeIndex || X.Stride != Y.Stride
				|| X.bUseInstanceIndex != Y.bUseInstanceIndex)
			{
				return false;
			}
		}
		return true;
	}
} // namespace

void SetComputePipelineState(FRHICommandListImmediate& RHICmdList, FRHIComputeShader* ShaderRHI)
{
	RHICmdList.SetComputeShader(ShaderRHI);
}

void SetGraphicsPipelineState(FRHICommandListImmediate& RHICmdList, const FGraphicsPipelineStateInitializer& Initializer, uint32 StencilRef)
{
	const FGraphicsPipelineKey Key(Initializer);
	FPipelineStateCache& Cache = GetCache();
	FGraphicsPipelineStateRHIRef Pipeline;
	{
		// The lock is released before RHICreateGraphicsPipelineState runs, so creating a pipeline
		// does not block other lookups.
		std::lock_guard<std::mutex> Lock(Cache.Mutex);
		for (const auto& Entry : Cache.GraphicsPipelines)
		{
			if (Entry.first == Key)
			{
				Pipeline = Entry.second;
				break;
			}
		}
	}
	if (!Pipeline)
	{
		Pipeline = RHICreateGraphicsPipelineState(Initializer);
		if (!Pipeline)
		{
			// A failed creation is neither cached nor bound, so the next call with the same key
			// tries again.
			return;
		}
		std::lock_guard<std::mutex> Lock(Cache.Mutex);
		Cache.GraphicsPipelines.emplace_back(Key, Pipeline);
	}
	RHICmdList.SetGraphicsPipelineState(Pipeline, StencilRef);
}

FRHIVertexDeclaration* PipelineStateCache::GetOrCreateVertexDeclaration(const FVertexDeclarationElementList& Elements)
{
	FPipelineStateCache& Cache = GetCache();
	std::lock_guard<std::mutex> Lock(Cache.Mutex);
	for (const auto& Entry : Cache.VertexDeclarations)
	{
		if (SameElements(Entry.first, Elements))
		{
			// Returns a raw pointer; the cache's reference keeps it alive until the pre-exit
			// clear.
			return Entry.second.GetReference();
		}
	}
	FVertexDeclarationRHIRef Declaration = RHICreateVertexDeclaration(Elements);
	// A null declaration is returned uncached, so a failing element list is retried on each call.
	if (Declaration)
	{
		Cache.VertexDeclarations.emplace_back(Elements, Declaration);
	}
	return Declaration.GetReference();
}

int32 PipelineStateCache::GetNumGraphicsPipelines()
{
	FPipelineStateCache& Cache = GetCache();
	std::lock_guard<std::mutex> Lock(Cache.Mutex);
	return int32(Cache.GraphicsPipelines.size());
}
