/*
 * Holds a plain value of render-path flags for a material, with no shared state and no required
 * call order. Code builds one per material, merges a component's materials into one value with |=,
 * and can compare results with == and !=. SetPrimitiveViewRelevance then copies the merged bits
 * into a primitive's view relevance.
 */
#pragma once

#include "CoreMinimal.h"

/* A forward declaration is enough here because SetPrimitiveViewRelevance only takes the view
   relevance by reference. */
struct FPrimitiveViewRelevance;

/**
 * Which render paths a material needs, as bits. Starts all clear; |= combines the materials of a
 * component so the renderer knows every path its sections take.
 */
struct FMaterialRelevance
{
	/** One bit per shading model the material uses. */
	uint16 ShadingModelMask = 0;
	/* The flags are independent, so a merged value may carry several blend flags at once; a
	   component mixing an opaque and a translucent material ends with both bOpaque and
	   bNormalTranslucency set. */
	bool bOpaque = false;
	bool bMasked = false;
	/* bDistortion alone leaves HasTranslucency false; only the normal, separate and
	   post-motion-blur translucency flags count there. */
	bool bDistortion = false;
	bool bHairStrands = false;
	bool bTwoSided = false;
	bool bSeparateTranslucency = false;
	bool bNormalTranslucency = false;
	bool bUsesSceneColorCopy = false;
	bool bOutputsTranslucentVelocity = false;
	bool bUsesGlobalDistanceField = false;
	bool bUsesWorldPositionOffset = false;
	bool bUsesDisplacement = false;
	bool bUsesPixelDepthOffset = false;
	bool bDecal = false;
	bool bTranslucentSurfaceLighting = false;
	bool bUsesSceneDepth = false;
	bool bUsesSkyMaterial = false;
	bool bUsesSingleLayerWaterMaterial = false;
	bool bHasVolumeMaterialDomain = false;
	bool bUsesCustomDepthStencil = false;
	bool bUsesDistanceCullFade = false;
	bool bDisableDepthTest = false;
	bool bPostMotionBlurTranslucency = false;
	bool bUsesAnisotropy = false;

	/* Each field is ORed in and no bit is ever cleared, so the merge gives the same union in any
	   order and repeating a material changes nothing. Merging from a default value starts from all
	   clear. */
	FMaterialRelevance& operator|=(const FMaterialRelevance& Other)
	{
		/* The shading-model masks merge bit by bit: 0b0001 |= 0b0100 gives 0b0101, a value that
		   uses both models. */
		ShadingModelMask |= Other.ShadingModelMask;
		bOpaque |= Other.bOpaque;
		bMasked |= Other.bMasked;
		bDistortion |= Other.bDistortion;
		bHairStrands |= Other.bHairStrands;
		bTwoSided |= Other.bTwoSided;
		bSeparateTranslucency |= Other.bSeparateTranslucency;
		bNormalTranslucency |= Other.bNormalTranslucency;
		bUsesSceneColorCopy |= Other.bUsesSceneColorCopy;
		bOutputsTranslucentVelocity |= Other.bOutputsTranslucentVelocity;
		bUsesGlobalDistanceField |= Other.bUsesGlobalDistanceField;
		bUsesWorldPositionOffset |= Other.bUsesWorldPositionOffset;
		bUsesDisplacement |= Other.bUsesDisplacement;
		bUsesPixelDepthOffset |= Other.bUsesPixelDepthOffset;
		bDecal |= Other.bDecal;
		bTranslucentSurfaceLighting |= Other.bTranslucentSurfaceLighting;
		bUsesSceneDepth |= Other.bUsesSceneDepth;
		bUsesSkyMaterial |= Other.bUsesSkyMaterial;
		bUsesSingleLayerWaterMaterial |= Other.bUsesSingleLayerWaterMaterial;
		bHasVolumeMaterialDomain |= Other.bHasVolumeMaterialDomain;
		bUsesCustomDepthStencil |= Other.bUsesCustomDepthStencil;
		bUsesDistanceCullFade |= Other.bUsesDistanceCullFade;
		bDisableDepthTest |= Other.bDisableDepthTest;
		bPostMotionBlurTranslucency |= Other.bPostMotionBlurTranslucency;
		bUsesAnisotropy |= Other.bUsesAnisotropy;
		return *this;
	}

	/* Calling operator== before its declaration is fine because member function bodies see the
	   whole class. */
	bool operator!=(const FMaterialRelevance& Other) const { return !(*this == Other); }

	/** Whether any translucent path is needed. */
	bool HasTranslucency() const { return bNormalTranslucency || bSeparateTranslucency || bPostMotionBlurTranslucency; }

	/** Copies the bits into a primitive's view relevance (adds to what it has). */
	ENGINE_API void SetPrimitiveViewRelevance(FPrimitiveViewRelevance& OutViewRelevance) const;

	/* Compares every field, so a new field must be added here and in operator|=. Otherwise merges
	   drop it and equality checks overlook changes to it. */
	bool operator==(const FMaterialRelevance& Other) const
	{
		return ShadingModelMask == Other.ShadingModelMask && bOpaque == Other.bOpaque && bMasked == Other.bMasked && bDistortion == Other.bDistortion
			&& bHairStrands == Other.bHairStrands && bTwoSided == Other.bTwoSided && bSeparateTranslucency == Other.bSeparateTranslucency
			&& bNormalTranslucency == Other.bNormalTranslucency && bUsesSceneColorCopy == Other.bUsesSceneColorCopy
			&& bOutputsTranslucentVelocity == Other.bOutputsTranslucentVelocity && bUsesGlobalDistanceField == Other.bUsesGlobalDistanceField
			&& bUsesWorldPositionOffset == Other.bUsesWorldPositionOffset && bUsesDisplacement == Other.bUsesDisplacement
			&& bUsesPixelDepthOffset == Other.bUsesPixelDepthOffset && bDecal == Other.bDecal
			&& bTranslucentSurfaceLighting == Other.bTranslucentSurfaceLighting && bUsesSceneDepth == Other.bUsesSceneDepth
			&& bUsesSkyMaterial == Other.bUsesSkyMaterial && bUsesSingleLayerWaterMaterial == Other.bUsesSingleLayerWaterMaterial
			&& bHasVolumeMaterialDomain == Other.bHasVolumeMaterialDomain && bUsesCustomDepthStencil == Other.bUsesCustomDepthStencil
			&& bUsesDistanceCullFade == Other.bUsesDistanceCullFade && bDisableDepthTest == Other.bDisableDepthTest
			&& bPostMotionBlurTranslucency == Other.bPostMotionBlurTranslucency && bUsesAnisotropy == Other.bUsesAnisotropy;
	}
};
