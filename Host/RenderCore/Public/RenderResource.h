#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class FRHICommandListBase;

/**
 * A resource whose RHI objects live on the render thread: created by InitResource, freed by
 * ReleaseResource, both on the rendering thread. Owners on the game thread use BeginInitResource and
 * BeginReleaseResource, and must not destroy the object until the release has run (a flush, or a
 * later render command that deletes it).
 */
class RENDERCORE_API FRenderResource
{
public:
	FRenderResource() = default;
	/** Destroying a resource that is still initialised leaks its RHI objects: an ensure fires. */
	virtual ~FRenderResource();
	/** Copies share the RHI objects of the original; only one of them may release them. */
	FRenderResource(const FRenderResource&) = default;
	FRenderResource& operator=(const FRenderResource&) = default;

	/** Creates the RHI objects. Called once per InitResource on an uninitialised resource. */
	virtual void InitRHI(FRHICommandListBase& RHICmdList) { (void)RHICmdList; }
	/** Frees the RHI objects. Called once per ReleaseResource on an initialised resource. */
	virtual void ReleaseRHI() {}
	virtual FString GetFriendlyName() const { return TEXT("undefined"); }

	/** Rendering thread only; a second call while initialised does nothing. */
	void InitResource(FRHICommandListBase& RHICmdList);
	/** Rendering thread only; does nothing on an uninitialised resource. */
	void ReleaseResource();
	/** Read on the rendering thread, or on the game thread after the command that changed it has been flushed. */
	bool IsInitialized() const { return bInitialized; }

private:
	bool bInitialized = false;
};

/** Enqueues InitResource for the render thread (runs inline when there is none). */
RENDERCORE_API void BeginInitResource(FRenderResource* Resource);
/** Enqueues ReleaseResource for the render thread (runs inline when there is none). */
RENDERCORE_API void BeginReleaseResource(FRenderResource* Resource);

/** A render resource that owns one index buffer. */
class RENDERCORE_API FIndexBuffer : public FRenderResource
{
public:
	virtual void ReleaseRHI() override { IndexBufferRHI.SafeRelease(); }
	virtual FString GetFriendlyName() const override { return TEXT("FIndexBuffer"); }

	FBufferRHIRef IndexBufferRHI;
};

/**
 * A render resource that owns one vertex buffer. Its virtual functions are defined out of line, so its
 * virtual table and type information come from this module alone, also for buffers a module built
 * without RTTI makes.
 */
class RENDERCORE_API FVertexBuffer : public FRenderResource
{
public:
	virtual void ReleaseRHI() override;
	virtual FString GetFriendlyName() const override;

	FBufferRHIRef VertexBufferRHI;
};

/**
 * A vertex buffer with the views shaders read and write it through. Owners that already hold the
 * RHI objects point the members at them and initialise the wrapper; releasing it drops the references.
 */
class RENDERCORE_API FVertexBufferWithSRV : public FVertexBuffer
{
public:
	virtual void ReleaseRHI() override;
	virtual FString GetFriendlyName() const override;

	FShaderResourceViewRHIRef ShaderResourceViewRHI;
	FUnorderedAccessViewRHIRef UnorderedAccessViewRHI;
};
