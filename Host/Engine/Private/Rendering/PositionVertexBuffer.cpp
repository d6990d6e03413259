/*
 * Creates the GPU vertex buffer for a CPU array of positions, with a float-typed shader resource
 * view over it. On release, the view is freed before the base class releases the buffer.
 */
#include "Rendering/PositionVertexBuffer.h"

#include "RHI.h"

void FPositionVertexBuffer::InitRHI(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	// The RHI refuses empty buffers; a mesh without vertices has nothing to read.
	if (Positions.IsEmpty())
	{
		return;
	}
	// The resource array passes the positions to buffer creation as its initial contents.
	TResourceArray<FVector3f> Data;
	Data.Append(Positions);
	FRHIResourceCreateInfo CreateInfo(TEXT("FPositionVertexBuffer"), &Data);
	// The size is the vertex count times the stride; the buffer is static and readable by shaders.
	VertexBufferRHI = RHICreateBuffer(GetNumVertices() * GetStride(), BUF_VertexBuffer | BUF_ShaderResource | BUF_Static, GetStride(), ERHIAccess::SRVMask,
		CreateInfo);
	if (VertexBufferRHI)
	{
		// The view is made only when the buffer exists. It reads single floats, so shaders see
		// three entries per vertex.
		PositionComponentSRV = RHICreateShaderResourceView(VertexBufferRHI, sizeof(float), PF_R32_FLOAT);
	}
}

void FPositionVertexBuffer::ReleaseRHI()
{
	PositionComponentSRV.SafeRelease();
	FVertexBuffer::ReleaseRHI();
}
