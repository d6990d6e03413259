#pragma once

#include "CoreMinimal.h"
#include "RHIGraphicsDefinitions.h"
#include "RenderResource.h"
#include "Templates/SharedPointer.h"

/**
 * A reference to an immutable block of shader constants of type T. The contents are fixed when the
 * buffer is made; copies share them. The renderer hands the block to the draw that names it.
 */
template <typename T>
class TUniformBufferRef
{
public:
	TUniformBufferRef() = default;

	/** A buffer holding Value, valid for as long as Usage says (and as long as a reference is held). */
	static TUniformBufferRef CreateUniformBufferImmediate(const T& Value, EUniformBufferUsage Usage)
	{
		TUniformBufferRef Ref;
		Ref.Contents = MakeShared<const T, ESPMode::ThreadSafe>(Value);
		Ref.Usage = Usage;
		return Ref;
	}

	bool IsValid() const { return Contents.IsValid(); }
	/** The constants; only on a valid reference. */
	const T& GetContents() const
	{
		check(Contents.IsValid());
		return *Contents;
	}
	EUniformBufferUsage GetUsage() const { return Usage; }
	void SafeRelease() { Contents.Reset(); }

private:
	TSharedPtr<const T, ESPMode::ThreadSafe> Contents;
	EUniformBufferUsage Usage = UniformBuffer_SingleFrame;
};

/** A render resource holding one block of shader constants of type T, set on the render thread. */
template <typename T>
class TUniformBuffer : public FRenderResource
{
public:
	/** Replaces the contents. Render thread. */
	void SetContents(FRHICommandListBase& RHICmdList, const T& NewContents)
	{
		(void)RHICmdList;
		check(IsInRenderingThread());
		UniformBufferRHI = TUniformBufferRef<T>::CreateUniformBufferImmediate(NewContents, BufferUsage);
		if (!IsInitialized())
		{
			InitResource(RHICmdList);
		}
	}

	virtual void ReleaseRHI() override { UniformBufferRHI.SafeRelease(); }
	virtual FString GetFriendlyName() const override { return TEXT("TUniformBuffer"); }

	/** The current block; invalid before the first SetContents. */
	const TUniformBufferRef<T>& GetUniformBufferRef() const { return UniformBufferRHI; }

	EUniformBufferUsage BufferUsage = UniformBuffer_MultiFrame;

private:
	TUniformBufferRef<T> UniformBufferRHI;
};
