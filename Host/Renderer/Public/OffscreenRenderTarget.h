#pragma once

#include "CoreMinimal.h"
#include "RenderResource.h"
#include "UnrealClient.h"

/**
 * A render target that lives only on the GPU: an 8-bit RGBA colour texture that view families draw
 * into and that is read back to the CPU. The owner initialises it with BeginInitResource and releases
 * it with BeginReleaseResource before deleting it.
 */
class RENDERER_API FOffscreenRenderTarget : public FRenderTarget, public FRenderResource
{
public:
	/** A target of InSize pixels, cleared to InClearColor where nothing is drawn. */
	FOffscreenRenderTarget(FIntPoint InSize, const FLinearColor& InClearColor);

	//~ Begin FRenderTarget Interface
	virtual FIntPoint GetSizeXY() const override { return Size; }
	virtual FRHITexture* GetRenderTargetTexture() const override { return Texture.GetReference(); }
	//~ End FRenderTarget Interface

	//~ Begin FRenderResource Interface
	virtual void InitRHI(FRHICommandListBase& RHICmdList) override;
	virtual void ReleaseRHI() override;
	virtual FString GetFriendlyName() const override { return TEXT("FOffscreenRenderTarget"); }
	//~ End FRenderResource Interface

	/**
	 * The pixels drawn so far, rows from the top, after every render command queued before the call.
	 * False (and OutImageData empty) when the target is not initialised. Game thread.
	 */
	bool ReadPixels(TArray<FColor>& OutImageData);

private:
	FIntPoint Size;
	FLinearColor ClearColor;
	FTextureRHIRef Texture;
};
