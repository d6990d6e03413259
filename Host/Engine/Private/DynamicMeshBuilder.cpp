#include "DynamicMeshBuilder.h"

#include "RHI.h"

void FDynamicMeshIndexBuffer32::InitRHI(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	// The RHI refuses empty buffers; an empty list simply has nothing to draw.
	if (Indices.Num() == 0)
	{
		return;
	}
	TResourceArray<uint32> Data;
	Data.Append(Indices);
	FRHIResourceCreateInfo CreateInfo(TEXT("FDynamicMeshIndexBuffer32"), &Data);
	IndexBufferRHI = RHICreateBuffer(uint32(Indices.Num()) * sizeof(uint32), BUF_IndexBuffer | BUF_Static, sizeof(uint32),
		ERHIAccess::VertexOrIndexBuffer, CreateInfo);
}
