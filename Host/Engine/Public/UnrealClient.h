#pragma once

#include "CoreMinimal.h"

class FRHITexture;

/**
 * What a view family draws into: a colour texture of GetSizeXY pixels. The renderer takes the texture
 * on the render thread and leaves it ready to draw into (RTV) after each family.
 */
class FRenderTarget
{
public:
	virtual ~FRenderTarget() = default;

	virtual FIntPoint GetSizeXY() const = 0;
	/** An 8-bit RGBA, render-targetable texture of GetSizeXY pixels, or null before it exists. Render thread. */
	virtual FRHITexture* GetRenderTargetTexture() const = 0;
};
