#pragma once
// The scene that rendered-image tests of the plug-in draw in.

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "OffscreenRenderTarget.h"
#include "RenderedTestImage.h"
#include "RenderingThread.h"
#include "SubdivGpuTestSupport.h"
#include "Tests/RendererTestControl.h"
#include "UObject/GarbageCollection.h"

/**
 * The runtime module with its view extension, a render thread, a game world and a square target of
 * ImageSize pixels cleared to ClearColor, made before each test and released after it; the renderer's
 * records are reset.
 */
class FSubdivRenderedSceneTest : public FSubdivGpuTest
{
public:
	static constexpr int32 ImageSize = 128;

	/** Whether a pixel shows something drawn rather than the clear colour (0, 0, 0.2). */
	static bool IsCovered(const FColor& Pixel)
	{
		return !IsNearColor(Pixel, FColor(0, 0, 51, 255), 2);
	}

protected:
	virtual void SetUp() override
	{
		FSubdivGpuTest::SetUp();
		if (IsSkipped())
		{
			return;
		}
		Module = StartSubdivRuntimeModule();
		ASSERT_NE(Module, nullptr);
		StartRenderingThread();
		FRendererTestControl::Reset();
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Target = MakeUnique<FOffscreenRenderTarget>(FIntPoint(ImageSize, ImageSize), FLinearColor(0.0f, 0.0f, 0.2f, 1.0f));
		BeginInitResource(Target.Get());
	}

	virtual void TearDown() override
	{
		ReleaseTestScene(World, Target);
		if (Module)
		{
			StopSubdivRuntimeModule();
			Module = nullptr;
		}
		StopRenderingThread();
		CollectGarbage();
		FSubdivGpuTest::TearDown();
	}

	FSubdivRuntimeModule* Module = nullptr;
	UWorld* World = nullptr;
	TUniquePtr<FOffscreenRenderTarget> Target;
};
