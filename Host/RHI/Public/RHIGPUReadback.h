#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class FRHICommandListImmediate;

/** Copies a buffer into CPU-readable memory; Lock once IsReady (after a GPU flush, for instance). */
class RHI_API FRHIGPUBufferReadback
{
public:
	explicit FRHIGPUBufferReadback(const FString& InName);
	~FRHIGPUBufferReadback();
	FRHIGPUBufferReadback(const FRHIGPUBufferReadback&) = delete;
	FRHIGPUBufferReadback& operator=(const FRHIGPUBufferReadback&) = delete;

	/** The buffer must be in CopySrc. NumBytes 0 copies the whole buffer. */
	void EnqueueCopy(FRHICommandListImmediate& RHICmdList, FRHIBuffer* SourceBuffer, uint32 NumBytes = 0);
	bool IsReady() const;
	/** Null, with an error logged, when no copy has finished. */
	void* Lock(uint32 NumBytes);
	void Unlock();
	const FString& GetName() const { return Name; }

private:
	FString Name;
	FStagingBufferRHIRef Staging;
	uint32 CopiedBytes = 0;
	bool bLocked = false;
	/** The copy was lost (test control): the read-back never becomes ready. */
	bool bCopyLost = false;
};

/**
 * Copies a colour texture (or a rectangle of it) into CPU-readable memory, tightly packed rows of its
 * pixels in the texture's format; Lock once IsReady (after a GPU flush, for instance). Rendering thread.
 */
class RHI_API FRHIGPUTextureReadback
{
public:
	explicit FRHIGPUTextureReadback(const FString& InName);
	~FRHIGPUTextureReadback();
	FRHIGPUTextureReadback(const FRHIGPUTextureReadback&) = delete;
	FRHIGPUTextureReadback& operator=(const FRHIGPUTextureReadback&) = delete;

	/**
	 * The texture must be in CopySrc and outside a render pass. Size (0, 0, 0) copies from
	 * SourcePosition to the texture's far corner. Depth textures are refused.
	 */
	void EnqueueCopy(FRHICommandListImmediate& RHICmdList, FRHITexture* SourceTexture, const FIntVector& SourcePosition = FIntVector(0, 0, 0),
		uint32 SourceSlice = 0, const FIntVector& Size = FIntVector(0, 0, 0));
	bool IsReady() const;
	/** The first row of the copy; rows follow every OutRowPitchInPixels pixels. Null, with an error logged, before the copy has run. */
	void* Lock(int32& OutRowPitchInPixels, int32* OutBufferHeight = nullptr);
	void Unlock();
	/** Bytes the copy holds. */
	uint64 GetGPUSizeBytes() const;
	const FString& GetName() const { return Name; }

private:
	FString Name;
	FStagingBufferRHIRef Staging;
	int32 CopiedWidth = 0;
	int32 CopiedHeight = 0;
	uint32 BytesPerPixel = 0;
	bool bLocked = false;
};
