#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"

#include <atomic>

#include "Material.generated.h"

class FMaterialRenderProxy;

/**
 * A material asset: a base colour, a blend mode, sidedness and a domain, from which its relevance
 * follows, and the mesh kinds it has been used with. Its render proxy holds copies of what the render
 * thread needs; changes reach it through PostEditChangeProperty or SetBaseColor.
 */
UCLASS(BlueprintType)
class ENGINE_API UMaterial : public UMaterialInterface
{
	GENERATED_BODY()

public:
	UMaterial();

	/** The surface colour the renderer shades with. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Material)
	FLinearColor BaseColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);

	/** Both faces of a triangle are drawn. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Material)
	bool TwoSided = false;

	EMaterialDomain MaterialDomain = MD_Surface;
	EBlendMode BlendMode = BLEND_Opaque;

	/**
	 * The engine's default material of Domain (the surface default is a grey "WorldGridMaterial").
	 * Made on the game thread on first use; other threads may only ask once it exists.
	 */
	static UMaterial* GetDefaultMaterial(EMaterialDomain Domain);

	/** Changes the base colour and sends it to the render proxy. Game thread. */
	void SetBaseColor(const FLinearColor& NewColor);

	/** Whether the material has been used with meshes of kind Usage. */
	bool GetUsageByFlag(EMaterialUsage Usage) const;

	//~ Begin UMaterialInterface Interface
	virtual FMaterialRenderProxy* GetRenderProxy() const override { return RenderProxy; }
	virtual UMaterial* GetMaterial() override { return this; }
	virtual const UMaterial* GetMaterial() const override { return this; }
	virtual FMaterialRelevance GetRelevance(ERHIFeatureLevel::Type InFeatureLevel) const override;
	virtual FMaterialRelevance GetRelevance_Concurrent(ERHIFeatureLevel::Type InFeatureLevel) const override;
	virtual bool CheckMaterialUsage_Concurrent(const EMaterialUsage Usage) const override;
	virtual EBlendMode GetBlendMode() const override { return BlendMode; }
	virtual bool IsTwoSided() const override { return TwoSided; }
	//~ End UMaterialInterface Interface

	//~ Begin UObject Interface
	virtual void PostInitProperties() override;
	virtual void PostLoad() override;
	virtual void PostDuplicate(bool bDuplicateForPIE) override;
#if WITH_EDITOR
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
#endif
	virtual void BeginDestroy() override;
	//~ End UObject Interface

private:
	/** Copies the render-thread values into the proxy with a render command. */
	void UpdateRenderProxy();

	/** Made with the material, deleted on the render thread when it goes. */
	FMaterialRenderProxy* RenderProxy = nullptr;
	/** One bit per EMaterialUsage the material was checked for; set from any thread. */
	mutable std::atomic<uint32> UsageFlags{0};
};
