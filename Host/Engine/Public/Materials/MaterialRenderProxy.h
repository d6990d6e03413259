#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"
#include "RenderResource.h"

class UMaterialInterface;

/**
 * The render-thread side of a material: what a mesh batch names to be drawn with. Its values are
 * copies the game thread sends over, so the render thread never reads the material object. Made and
 * owned by a material (or, for one frame, by a mesh-element collector); deleted on the render thread.
 */
class ENGINE_API FMaterialRenderProxy : public FRenderResource
{
public:
	explicit FMaterialRenderProxy(FString InMaterialName);
	virtual ~FMaterialRenderProxy() override;
	FMaterialRenderProxy(const FMaterialRenderProxy&) = delete;
	FMaterialRenderProxy& operator=(const FMaterialRenderProxy&) = delete;

	const FString& GetMaterialName() const { return MaterialName; }

	/** The proxy that renders when this one cannot for InFeatureLevel; every proxy here can. */
	virtual const FMaterialRenderProxy* GetFallback(ERHIFeatureLevel::Type InFeatureLevel) const
	{
		(void)InFeatureLevel;
		return this;
	}

	/** The material object behind the proxy, for identity only (never read on the render thread). */
	virtual UMaterialInterface* GetMaterialInterface() const { return nullptr; }

	/** The colour the renderer shades with: the material's base colour, or an override's. Render thread. */
	virtual FLinearColor GetBaseColor_RenderThread() const = 0;

	virtual FString GetFriendlyName() const override { return MaterialName; }

private:
	FString MaterialName;
};

/** A proxy that draws its parent with one colour parameter replaced: wireframes, debug tints. */
class ENGINE_API FColoredMaterialRenderProxy : public FMaterialRenderProxy
{
public:
	/** InParent must outlive this proxy; ColorParamName names the parameter that InColor replaces. */
	FColoredMaterialRenderProxy(const FMaterialRenderProxy* InParent, const FLinearColor& InColor, FName InColorParamName = FName(TEXT("Color")));

	const FMaterialRenderProxy* const Parent;
	const FLinearColor Color;
	const FName ColorParamName;

	virtual UMaterialInterface* GetMaterialInterface() const override { return Parent ? Parent->GetMaterialInterface() : nullptr; }
	virtual FLinearColor GetBaseColor_RenderThread() const override { return Color; }
};
