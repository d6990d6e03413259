/*
 * Renders one view family on the render thread from copies made on the game thread. The
 * constructor rebuilds the family from its construction values and deep-copies each view,
 * repointing it at the copy. Render then counts the frame and family with RendererRecording and
 * runs the extensions' pre-init-views work in its own graph. For the first family of a frame it
 * builds ray-tracing geometry, then it gathers each visible primitive's dynamic meshes per view
 * and hands them to DrawViewFamilyMeshes.
 */
#include "SceneRenderer.h"

#include "MeshElementCollector.h"
#include "MeshPassDrawing.h"
#include "PrimitiveSceneProxy.h"
#include "RHICommandList.h"
#include "RayTracingGeometry.h"
#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "RendererRecording.h"
#include "ScenePrivate.h"
#include "SceneViewExtension.h"

namespace
{
	FSceneViewFamily::ConstructionValues CopyConstructionValues(const FSceneViewFamily& Family)
	{
		// Only the render target, scene, show flags, time and realtime flag carry over here; the
		// constructor copies the frame number and extensions separately.
		FSceneViewFamily::ConstructionValues Values(Family.RenderTarget, Family.Scene, Family.EngineShowFlags);
		Values.SetTime(Family.TimeSeconds).SetRealtimeUpdate(Family.bRealtimeUpdate);
		return Values;
	}
}

FSceneRenderer::FSceneRenderer(const FSceneViewFamily& InViewFamily, const bool bInBeginsFrame)
	: ViewFamily(CopyConstructionValues(InViewFamily))
	, bBeginsFrame(bInBeginsFrame)
{
	check(IsInGameThread());
	// A primitive's visibility is one bit per view.
	checkf(InViewFamily.Views.Num() <= 32, TEXT("a view family has at most 32 views"));
	ViewFamily.FrameNumber = InViewFamily.FrameNumber;
	ViewFamily.ViewExtensions = InViewFamily.ViewExtensions;
	for (const FSceneView* View : InViewFamily.Views)
	{
		// Views owns each copy; ViewPointers and ViewFamily.Views hold the same raw pointers,
		// index for index.
		TUniquePtr<FSceneView> Copy = MakeUnique<FSceneView>(*View);
		Copy->Family = &ViewFamily;
		ViewPointers.Add(Copy.Get());
		ViewFamily.Views.Add(Copy.Get());
		Views.Add(MoveTemp(Copy));
	}
}

void FSceneRenderer::Render(FRHICommandListImmediate& RHICmdList)
{
	check(IsInRenderingThread());
	if (bBeginsFrame)
	{
		RendererRecording::BeginFrame();
	}
	const int32 FamilyIndex = RendererRecording::BeginFamily();
	{
		// Scoped so the graph is executed and destroyed before the meshes are gathered.
		FRDGBuilder GraphBuilder(RHICmdList);
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily.ViewExtensions)
		{
			Extension->PreInitViews_RenderThread(GraphBuilder);
		}
		GraphBuilder.Execute();
	}
	if (bBeginsFrame)
	{
		// Geometry the extensions made this frame is built before anything traces against it.
		ProcessRayTracingGeometryBuildRequests(RHICmdList);
	}

	FMeshElementCollector Collector(ViewFamily.GetFeatureLevel());
	TArray<TArray<FMeshBatchAndRelevance>> ViewMeshes;
	GatherDynamicMeshElements(FamilyIndex, Collector, ViewMeshes);
	DrawViewFamilyMeshes(RHICmdList, FamilyIndex, ViewFamily, ViewPointers, ViewMeshes);
	// The views' families are gone after this command; the copies must not outlive it.
	ViewFamily.Views.Reset();
}

void FSceneRenderer::GatherDynamicMeshElements(const int32 FamilyIndex, FMeshElementCollector& Collector, TArray<TArray<FMeshBatchAndRelevance>>& OutViewMeshes) const
{
	// The collector keeps pointers to these arrays, so they are sized once, before the first is added.
	OutViewMeshes.SetNum(ViewPointers.Num());
	for (int32 ViewIndex = 0; ViewIndex < ViewPointers.Num(); ++ViewIndex)
	{
		Collector.AddViewMeshArrays(ViewPointers[ViewIndex], &OutViewMeshes[ViewIndex]);
	}
	// With no scene the per-view arrays stay empty and the draw pass still clears the target.
	const FScene* Scene = ViewFamily.Scene ? ViewFamily.Scene->GetRenderScene() : nullptr;
	if (!Scene)
	{
		return;
	}
	for (FPrimitiveSceneProxy* Proxy : Scene->PrimitiveSceneProxies)
	{
		uint32 VisibilityMap = 0;
		for (int32 ViewIndex = 0; ViewIndex < ViewPointers.Num(); ++ViewIndex)
		{
			const FSceneView* View = ViewPointers[ViewIndex];
			// A hidden primitive is skipped for that view only.
			if (View->HiddenPrimitives.Contains(Proxy->GetPrimitiveComponentId()))
			{
				continue;
			}
			const FPrimitiveViewRelevance Relevance = Proxy->GetViewRelevance(View);
			if (Relevance.bDrawRelevance && Relevance.bDynamicRelevance && Relevance.bRenderInMainPass)
			{
				// Sets bit ViewIndex of the mask; the 32-view check in the constructor keeps the
				// shift in range.
				VisibilityMap |= 1u << ViewIndex;
				RendererRecording::AddVisiblePrimitive(FRendererVisiblePrimitive{FamilyIndex, ViewIndex, Proxy->GetPrimitiveComponentId()});
			}
		}
		if (VisibilityMap != 0)
		{
			// Tells the collector which primitive the meshes added next belong to; it is reset to
			// null after the loop.
			Collector.SetPrimitive(Proxy);
			Proxy->GetDynamicMeshElements(ViewPointers, ViewFamily, VisibilityMap, Collector);
		}
	}
	Collector.SetPrimitive(nullptr);
}
