/*
 * An offscreen RGBA8 render target whose texture is created and released by the render-resource
 * calls, and whose pixels ReadPixels copies to the CPU through a blocking GPU readback.
 */
#include "OffscreenRenderTarget.h"

#include "RHI.h"
#include "RHICommandList.h"
#include "RHIGPUReadback.h"
#include "RenderingThread.h"

FOffscreenRenderTarget::FOffscreenRenderTarget(const FIntPoint InSize, const FLinearColor& InClearColor)
	: Size(InSize)
	, ClearColor(InClearColor)
{
	check(Size.X > 0 && Size.Y > 0);
}

void FOffscreenRenderTarget::InitRHI(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	// The clear value binding is what a pass's Clear action writes, so undrawn pixels keep
	// ClearColor.
	Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("OffscreenRenderTarget"), Size.X, Size.Y, PF_R8G8B8A8)
								   .SetFlags(TexCreate_RenderTargetable)
								   .SetClearValue(FClearValueBinding(ClearColor)));
}

void FOffscreenRenderTarget::ReleaseRHI()
{
	Texture.SafeRelease();
}

bool FOffscreenRenderTarget::ReadPixels(TArray<FColor>& OutImageData)
{
	check(IsInGameThread());
	OutImageData.Reset();
	// OutImageData is captured by reference; the flush below keeps it alive until the command has
	// run.
	ENQUEUE_RENDER_COMMAND(ReadOffscreenRenderTarget)([this, &OutImageData](FRHICommandListImmediate& RHICmdList) {
		if (!Texture)
		{
			return;
		}
		// Takes the texture to be in RTV between passes, and puts it back there after the copy.
		RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::CopySrc));
		FRHIGPUTextureReadback Readback(TEXT("OffscreenRenderTarget"));
		Readback.EnqueueCopy(RHICmdList, Texture);
		RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::CopySrc, ERHIAccess::RTV));
		RHICmdList.BlockUntilGPUIdle();
		int32 RowPitch = 0;
		const uint8* Pixels = static_cast<const uint8*>(Readback.Lock(RowPitch));
		if (!Pixels)
		{
			return;
		}
		OutImageData.SetNumUninitialized(Size.X * Size.Y);
		for (int32 Y = 0; Y < Size.Y; ++Y)
		{
			for (int32 X = 0; X < Size.X; ++X)
			{
				// RowPitch counts pixels per padded row, so with RowPitch 256 the pixel at X 3, Y
				// 2 starts at (512 + 3) * 4 = 2060 bytes.
				const uint8* Pixel = Pixels + (int64(Y) * RowPitch + X) * 4;
				FColor& Out = OutImageData[Y * Size.X + X];
				Out.R = Pixel[0];
				Out.G = Pixel[1];
				Out.B = Pixel[2];
				Out.A = Pixel[3];
			}
		}
		Readback.Unlock();
	});
	FlushRenderingCommands();
	// False when the texture is missing or the lock fails, since OutImageData then stays empty.
	return OutImageData.Num() == Size.X * Size.Y;
}
