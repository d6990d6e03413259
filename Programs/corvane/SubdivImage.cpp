/*
 * Renders images of one subdivision asset, or writes such an image out as a PNG file.
 * RenderSubdivImage builds a throwaway game world with one actor whose root is a USubdivComponent
 * for Info at Level. For each requested frame it ticks the world, aims a camera at the component's
 * current bounds, renders one view family into an offscreen target and reads the pixels back,
 * timing the render and readback. It then releases the target and destroys the world. SavePng
 * compresses such pixels to PNG and saves them to a path.
 */
#include "SubdivImage.h"

#include "CoreGlobals.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "ImageUtils.h"
#include "Misc/FileHelper.h"
#include "OffscreenRenderTarget.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "SceneViewFraming.h"
#include "ShowFlags.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"

namespace
{
	/** The camera looks down on the asset from the front left, so three sides of a box show. */
	const FVector ViewDirection(1.0, 0.6, -0.45);
	// Half the vertical field of view: 0.45 rad is about 25.8 degrees each side, about 51.6
	// degrees in all.
	constexpr double HalfFovRadians = 0.45;
	const FLinearColor BackgroundColor(0.02f, 0.03f, 0.06f, 1.0f);

	void RenderFrame(FOffscreenRenderTarget& Target, UWorld& World, const FSceneViewFraming& Framing)
	{
		// Game show flags and the world's own scene, so the image shows what a game view of this
		// world would show.
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&Target, World.Scene, FEngineShowFlags(ESFIM_Game)));
		FSceneViewInitOptions Options;
		Options.ViewFamily = &Family;
		Options.ViewOrigin = Framing.ViewOrigin;
		Options.ViewRotationMatrix = Framing.ViewRotationMatrix;
		Options.ProjectionMatrix = Framing.ProjectionMatrix;
		Options.ViewRect = FIntRect(0, 0, Target.GetSizeXY().X, Target.GetSizeXY().Y);
		Options.bIsGameView = true;
		Family.Views.Add(new FSceneView(Options));
		GetRendererModule().BeginRenderingViewFamily(nullptr, &Family);
	}
}

bool RenderSubdivImage(USubdivInfo& Info, const int32 Level, const TArray<float>& Frames, const FIntPoint Size, FSubdivImage& OutImage, FString& OutError)
{
	check(IsInGameThread());
	// Cleared first, so a failure returns no pixels or timings left over from an earlier call.
	OutImage = FSubdivImage();
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AActor* Actor = World->SpawnActor(AActor::StaticClass());
	USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
	Component->SubdivInfo = &Info;
	Component->SubdivLevel = Level;
	Actor->SetRootComponent(Component);
	Component->RegisterComponent();

	// With no proxy the loop below never runs, but the target and the world are still torn down
	// before false is returned.
	bool bDrawn = Component->SceneProxy != nullptr;
	if (!bDrawn)
	{
		OutError = FString::Printf(TEXT("level %d of %s makes nothing to draw"), Level, *Info.GetPathName());
	}
	FOffscreenRenderTarget Target(Size, BackgroundColor);
	BeginInitResource(&Target);
	// For example, a 30 fps cache gives about 0.0333 s per tick; a rate of 0 or less falls back to
	// 24 fps, about 0.0417 s.
	const float FrameSeconds = Info.AlembicFrameRate > 0.0f ? 1.0f / Info.AlembicFrameRate : 1.0f / 24.0f;
	// An empty Frames list still draws one image, at whatever Frame the component already holds.
	const int32 NumFrames = FMath::Max(1, Frames.Num());
	for (int32 FrameIndex = 0; bDrawn && FrameIndex < NumFrames; ++FrameIndex)
	{
		if (Frames.IsValidIndex(FrameIndex))
		{
			Component->Frame = Frames[FrameIndex];
		}
		// The tick plays the cache at Frame and sends dirty render state, as a frame of the engine does.
		World->Tick(LEVELTICK_All, FrameSeconds);
		// Advanced by hand so that each render counts as a new engine frame.
		++GFrameCounter;
		// Reframed on every frame, so an animated cage that moves or grows stays in view.
		const FSceneViewFraming Framing = FrameBoundsInView(Component->Bounds, ViewDirection, Size, HalfFovRadians);
		// Timing starts after the tick, so each entry covers the render and the readback only.
		const double StartSeconds = FPlatformTime::Seconds();
		RenderFrame(Target, *World, Framing);
		bDrawn = Target.ReadPixels(OutImage.Pixels);
		OutImage.FrameMilliseconds.Add((FPlatformTime::Seconds() - StartSeconds) * 1000.0);
		if (!bDrawn)
		{
			OutError = TEXT("the image could not be read back");
		}
	}
	OutImage.Size = Size;
	// The release is queued and the flush waits for it, because Target lives on this stack and
	// must not be destroyed while the render thread still uses it.
	BeginReleaseResource(&Target);
	World->DestroyWorld(false);
	FlushRenderingCommands();
	return bDrawn;
}

bool SavePng(const FString& Path, const FIntPoint Size, const TArray<FColor>& Pixels, FString& OutError)
{
	TArray<uint8> Png;
	FImageUtils::PNGCompressImageArray(Size.X, Size.Y, Pixels, Png);
	// An empty result is taken to mean that compression failed.
	if (Png.IsEmpty())
	{
		OutError = TEXT("the image could not be compressed");
		return false;
	}
	if (!FFileHelper::SaveArrayToFile(Png, *Path))
	{
		OutError = FString::Printf(TEXT("%s could not be written"), *Path);
		return false;
	}
	return true;
}
