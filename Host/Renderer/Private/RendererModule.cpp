#include "RendererInterface.h"

#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "SceneRenderer.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "Templates/UniquePtr.h"

class FRendererModule final : public IRendererModule
{
public:
	//~ Begin IRendererModule Interface
	virtual void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) override
	{
		check(IsInGameThread());
		(void)Canvas;
		check(ViewFamily);
		if (ViewFamily->ViewExtensions.IsEmpty())
		{
			ViewFamily->ViewExtensions = FSceneViewExtensions::GatherActiveExtensions();
		}
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily->ViewExtensions)
		{
			Extension->SetupViewFamily(*ViewFamily);
		}
		for (const FSceneView* View : ViewFamily->Views)
		{
			for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily->ViewExtensions)
			{
				// Views belong to the family being set up, which is the extension's to change here.
				Extension->SetupView(*ViewFamily, const_cast<FSceneView&>(*View));
			}
		}
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : ViewFamily->ViewExtensions)
		{
			Extension->BeginRenderViewFamily(*ViewFamily);
		}

		// A render-thread frame begins with the first family of each game-thread frame, so families
		// rendered together see one frame number and per-frame work runs once.
		const bool bBeginsFrame = !bHasRenderedFrame || ViewFamily->FrameNumber != LastFrameNumber;
		bHasRenderedFrame = true;
		LastFrameNumber = ViewFamily->FrameNumber;
		if (bBeginsFrame)
		{
			AdvanceRenderThreadFrame();
		}

		// The render thread owns the copy from here and deletes it after drawing.
		ENQUEUE_RENDER_COMMAND(RenderViewFamily)([SceneRenderer = MakeUnique<FSceneRenderer>(*ViewFamily, bBeginsFrame)](FRHICommandListImmediate& RHICmdList) {
			SceneRenderer->Render(RHICmdList);
		});
	}
	//~ End IRendererModule Interface

private:
	/** Game thread. */
	uint64 LastFrameNumber = 0;
	bool bHasRenderedFrame = false;
};

IMPLEMENT_MODULE(FRendererModule, Renderer)

IRendererModule& GetRendererModule()
{
	return FModuleManager::LoadModuleChecked<IRendererModule>(TEXT("Renderer"));
}
