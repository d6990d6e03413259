/*
 * Validates a mesh batch before it is collected, returning the first problem found as text, or an
 * empty string when the batch is usable.
 */
#include "MeshBatch.h"

#include "Materials/MaterialRenderProxy.h"
#include "RenderResource.h"
#include "VertexFactory.h"

FString FMeshBatch::Validate() const
{
	if (!VertexFactory)
	{
		return TEXT("the mesh has no vertex factory");
	}
	if (!VertexFactory->IsInitialized())
	{
		return FString::Printf(TEXT("its vertex factory '%s' is not initialised"), *VertexFactory->GetFriendlyName());
	}
	if (!MaterialRenderProxy)
	{
		return TEXT("the mesh has no material");
	}
	if (Elements.IsEmpty())
	{
		return TEXT("the mesh has no elements");
	}
	// Elements are checked in order, and the first failing one is reported by its index.
	for (int32 Index = 0; Index < Elements.Num(); ++Index)
	{
		const FMeshBatchElement& Element = Elements[Index];
		if (Element.NumPrimitives == 0)
		{
			return FString::Printf(TEXT("element %d draws no primitives"), Index);
		}
		// Equal minimum and maximum pass; only an inverted range is rejected.
		if (Element.MinVertexIndex > Element.MaxVertexIndex)
		{
			return FString::Printf(TEXT("element %d has vertex range [%u, %u]"), Index, Element.MinVertexIndex, Element.MaxVertexIndex);
		}
		if (Element.IndexBuffer)
		{
			const FBufferRHIRef& Buffer = Element.IndexBuffer->IndexBufferRHI;
			if (!Element.IndexBuffer->IsInitialized() || !Buffer)
			{
				return FString::Printf(TEXT("element %d's index buffer is not initialised"), Index);
			}
			// A buffer that reports no stride is counted in 4-byte indices.
			const uint64 Stride = Buffer->GetStride() ? Buffer->GetStride() : 4;
			const uint64 NumIndices = Buffer->GetSize() / Stride;
			// For a triangle list, 2 primitives need 6 indices. A 24-byte buffer with no stride
			// holds 6, so FirstIndex 0 gives End 6 and passes, while FirstIndex 1 gives End 7 and
			// fails. The sum is taken in 64 bits so it cannot wrap.
			const uint64 End = uint64(Element.FirstIndex) + uint64(GetVertexCountForPrimitiveCount(Element.NumPrimitives, Type));
			if (End > NumIndices)
			{
				return FString::Printf(TEXT("element %d reads indices [%u, %llu) of an index buffer of %llu"), Index, Element.FirstIndex, (unsigned long long)End,
					(unsigned long long)NumIndices);
			}
		}
	}
	return FString();
}
