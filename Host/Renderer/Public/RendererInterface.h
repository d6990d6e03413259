#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class FCanvas;
class FSceneViewFamily;

/**
 * The renderer module, reached with GetRendererModule(). It draws view families: the dynamic meshes of
 * a scene's visible primitives, per view, into the family's render target.
 */
class IRendererModule : public IModuleInterface
{
public:
	/**
	 * Renders ViewFamily into its render target. On the game thread the family's view extensions
	 * (gathered when the family names none) run SetupViewFamily, SetupView for each view and
	 * BeginRenderViewFamily; then the render thread runs PreInitViews_RenderThread once for the
	 * family, collects each visible primitive's dynamic meshes for every view and draws them. The
	 * first family of a game-thread frame (a FrameNumber not seen before) begins a render-thread
	 * frame. The family and its views are copied, so the caller may delete them on return. Canvas
	 * items are not drawn; Canvas may be null. Game thread.
	 */
	virtual void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) = 0;
};

/** The renderer module, loaded on first use. Game thread. */
RENDERER_API IRendererModule& GetRendererModule();
