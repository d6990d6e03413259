/*
 * Builds scene views and view families from their init options and resolves their feature level; a
 * family context deletes the views it holds when it is destroyed.
 */
#include "SceneView.h"

#include "CoreGlobals.h"
#include "SceneInterface.h"
#include "SceneViewExtension.h"

FSceneView::FSceneView(const FSceneViewInitOptions& InitOptions)
	: Family(InitOptions.ViewFamily)
	, ViewMatrices(InitOptions.ViewOrigin, InitOptions.ViewRotationMatrix, InitOptions.ProjectionMatrix)
	, ViewLocation(InitOptions.ViewOrigin)
	, UnscaledViewRect(InitOptions.ViewRect)
	, HiddenPrimitives(InitOptions.HiddenPrimitives)
	, bIsGameView(InitOptions.bIsGameView)
{
	check(Family);
}

ERHIFeatureLevel::Type FSceneView::GetFeatureLevel() const
{
	// Relies on the family, which the constructor asserts is set.
	return Family->GetFeatureLevel();
}

FSceneViewFamily::FSceneViewFamily(const ConstructionValues& CVS)
	: EngineShowFlags(CVS.EngineShowFlags)
	, Scene(CVS.Scene)
	, RenderTarget(CVS.RenderTarget)
	, TimeSeconds(CVS.TimeSeconds)
	, bRealtimeUpdate(CVS.bRealtimeUpdate)
	, FrameNumber(GFrameCounter)
{
}

FSceneViewFamily::~FSceneViewFamily() = default;

ERHIFeatureLevel::Type FSceneViewFamily::GetFeatureLevel() const
{
	// Without a scene, the family falls back to SM5.
	return Scene ? Scene->GetFeatureLevel() : ERHIFeatureLevel::SM5;
}

FSceneViewFamilyContext::~FSceneViewFamilyContext()
{
	for (const FSceneView* View : Views)
	{
		delete View;
	}
}
