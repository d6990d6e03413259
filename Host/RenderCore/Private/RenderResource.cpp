/*
 * Gives each render resource an initialised flag, so InitRHI and ReleaseRHI run only on the
 * rendering thread and only when the flag changes state. The Begin helpers queue those calls as
 * render commands. Vertex buffer subclasses release their views before the buffer.
 */
#include "RenderResource.h"

#include "RenderingThread.h"
#include "RHICommandList.h"

FRenderResource::~FRenderResource()
{
	// The derived part is gone by now, so the resource cannot be named; its owner skipped the release.
	ensureMsgf(!bInitialized, TEXT("A render resource was destroyed while still initialised: its RHI objects leak"));
}

void FRenderResource::InitResource(FRHICommandListBase& RHICmdList)
{
	checkf(IsInRenderingThread(), TEXT("InitResource of '%s' must run on the rendering thread"), *GetFriendlyName());
	// A second init is a no-op. Release clears the flag, so the resource can be initialised again.
	if (bInitialized)
	{
		return;
	}
	InitRHI(RHICmdList);
	bInitialized = true;
}

void FRenderResource::ReleaseResource()
{
	checkf(IsInRenderingThread(), TEXT("ReleaseResource of '%s' must run on the rendering thread"), *GetFriendlyName());
	if (!bInitialized)
	{
		return;
	}
	ReleaseRHI();
	bInitialized = false;
}

void BeginInitResource(FRenderResource* Resource)
{
	check(Resource);
	// Captures a raw pointer, so the resource must stay alive until the queued command has run.
	ENQUEUE_RENDER_COMMAND(InitCommand)([Resource](FRHICommandListImmediate& RHICmdList) {
		Resource->InitResource(RHICmdList);
	});
}

void BeginReleaseResource(FRenderResource* Resource)
{
	check(Resource);
	ENQUEUE_RENDER_COMMAND(ReleaseCommand)([Resource](FRHICommandListImmediate&) {
		Resource->ReleaseResource();
	});
}

void FVertexBuffer::ReleaseRHI()
{
	VertexBufferRHI.SafeRelease();
}

FString FVertexBuffer::GetFriendlyName() const
{
	return TEXT("FVertexBuffer");
}

void FVertexBufferWithSRV::ReleaseRHI()
{
	// The views go first, then the base class releases the buffer.
	ShaderResourceViewRHI.SafeRelease();
	UnorderedAccessViewRHI.SafeRelease();
	FVertexBuffer::ReleaseRHI();
}

FString FVertexBufferWithSRV::GetFriendlyName() const
{
	return TEXT("FVertexBufferWithSRV");
}
