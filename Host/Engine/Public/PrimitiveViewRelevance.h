#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialRelevance.h"

/**
 * How a primitive takes part in one view: whether it is drawn, casts shadows, draws dynamically
 * (GetDynamicMeshElements each frame) or from cached static meshes, and which passes it needs. The
 * material bits come from FMaterialRelevance::SetPrimitiveViewRelevance.
 */
struct FPrimitiveViewRelevance : public FMaterialRelevance
{
	/** The primitive is drawn in the view. */
	bool bDrawRelevance = false;
	/** The primitive casts shadows in the view. */
	bool bShadowRelevance = false;
	/** Its meshes come from GetDynamicMeshElements every frame. */
	bool bDynamicRelevance = false;
	/** Its meshes are cached static meshes. */
	bool bStaticRelevance = false;
	/** Drawn in the main pass (else only in the depth pass and shadows). */
	bool bRenderInMainPass = true;
	bool bRenderInDepthPass = true;
	bool bRenderCustomDepth = false;
	/** It writes velocity (moving or deforming geometry). */
	bool bVelocityRelevance = false;
	/** Lit by channels other than the default one. */
	bool bUsesLightingChannels = false;
	bool bEditorPrimitiveRelevance = false;
	bool bEditorNoDepthTestPrimitiveRelevance = false;
	bool bHasSimpleLights = false;
	bool bTranslucentSelfShadow = false;
	bool bDecal = false;

	/** Whether it ends up drawn by any pass. */
	bool HasTranslucency() const { return FMaterialRelevance::HasTranslucency(); }
};
