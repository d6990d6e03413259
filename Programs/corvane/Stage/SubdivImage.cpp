#include "SubdivImage.h"

#include "CoreGlobals.h"
#include "Engine/World.h"
#include "EngineUtils.h"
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
#include "SubdivStage.h"
#include "SubdivInfo.h"

namespace
{
	void RenderFrame(FOffscreenRenderTarget& Target, UWorld& World, const FSceneViewFraming& Framing)
	{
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

	/**
	 * Ticks World by FrameSeconds (components play their caches, dirty render state is sent), then draws one view framed on
	 * the bounds Frame gives after the tick and reads it into OutImage.Pixels, adding its time. False, with the reason, when
	 * the image cannot be read back.
	 */
	bool DrawWorldFrame(FOffscreenRenderTarget& Target, UWorld& World, float FrameSeconds, TFunctionRef<FBoxSphereBounds()> Frame,
		FSubdivImage& OutImage, FString& OutError)
	{
		World.Tick(LEVELTICK_All, FrameSeconds);
		++GFrameCounter;
		const FIntPoint Size = Target.GetSizeXY();
		const FSceneViewFraming Framing = FrameBoundsInView(Frame(), SubdivViewDirection, Size, SubdivViewHalfFovRadians);
		const double StartSeconds = FPlatformTime::Seconds();
		RenderFrame(Target, World, Framing);
		const bool bRead = Target.ReadPixels(OutImage.Pixels);
		OutImage.FrameMilliseconds.Add((FPlatformTime::Seconds() - StartSeconds) * 1000.0);
		OutImage.Size = Size;
		if (!bRead)
		{
			OutError = TEXT("the image could not be read back");
		}
		return bRead;
	}
}

float GetFrameSeconds(const USubdivInfo& Info)
{
	return Info.AlembicFrameRate > 0.0f ? 1.0f / Info.AlembicFrameRate : 1.0f / 24.0f;
}

bool RenderSubdivImage(USubdivInfo& Info, const int32 Level, const TArray<float>& Frames, const FIntPoint Size, FSubdivImage& OutImage, FString& OutError)
{
	check(IsInGameThread());
	OutImage = FSubdivImage();
	OutImage.Size = Size;
	FSubdivStage Stage(Info, Level, Size);
	if (!Stage.IsDrawn())
	{
		OutError = FString::Printf(TEXT("level %d of %s makes nothing to draw"), Level, *Info.GetPathName());
		return false;
	}
	const float FrameSeconds = GetFrameSeconds(Info);
	const int32 NumFrames = FMath::Max(1, Frames.Num());
	for (int32 FrameIndex = 0; FrameIndex < NumFrames; ++FrameIndex)
	{
		FStageFrameTimes Times;
		if (Frames.IsValidIndex(FrameIndex))
		{
			Stage.PlayFrame(Frames[FrameIndex], FrameSeconds, Times);
		}
		else
		{
			Stage.Tick(FrameSeconds, Times);
		}
		// The camera follows the surface as this frame left it.
		const FSceneViewFraming Framing = FrameBoundsInView(Stage.GetComponent().Bounds, SubdivViewDirection, Size, SubdivViewHalfFovRadians);
		if (!Stage.Draw(Framing, OutImage.Pixels, Times))
		{
			OutError = TEXT("the image could not be read back");
			return false;
		}
		OutImage.FrameMilliseconds.Add(Times.GpuEvaluationMilliseconds + Times.DrawMilliseconds);
	}
	return true;
}

bool RenderWorldImage(UWorld& World, const USubdivInfo& PacedBy, const FIntPoint Size, FSubdivImage& OutImage, FString& OutError)
{
	check(IsInGameThread());
	OutImage = FSubdivImage();
	FOffscreenRenderTarget Target(Size, SubdivBackgroundColor);
	BeginInitResource(&Target);
	const bool bDrawn = DrawWorldFrame(
		Target, World, GetFrameSeconds(PacedBy),
		[&World]() {
			// Every drawn primitive is framed, so the whole placed content shows.
			FBoxSphereBounds Bounds(ForceInit);
			bool bAny = false;
			for (TActorIterator<AActor> It(&World); It; ++It)
			{
				TArray<UPrimitiveComponent*> Primitives;
				It->GetComponents(Primitives);
				for (const UPrimitiveComponent* Primitive : Primitives)
				{
					if (Primitive->IsRegistered() && Primitive->SceneProxy)
					{
						Bounds = bAny ? Bounds + Primitive->Bounds : Primitive->Bounds;
						bAny = true;
					}
				}
			}
			return Bounds;
		},
		OutImage, OutError);
	BeginReleaseResource(&Target);
	FlushRenderingCommands();
	return bDrawn;
}

bool SavePng(const FString& Path, const FIntPoint Size, const TArray<FColor>& Pixels, FString& OutError)
{
	TArray<uint8> Png;
	FImageUtils::PNGCompressImageArray(Size.X, Size.Y, Pixels, Png);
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
