#pragma once

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "RenderingThread.h"
#include "ImageUtils.h"
#include "Misc/FileHelper.h"
#include "OffscreenRenderTarget.h"
#include "RendererInterface.h"
#include "SceneView.h"
#include "SceneViewFraming.h"
#include "ShowFlags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

// Images the renderer drew, judged by what they must show. Inline, so that only the programs that link
// the renderer need it.

/** Pixels read back from a render target, rows from the top. */
struct FRenderedTestImage
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<FColor> Pixels;

	const FColor& At(int32 X, int32 Y) const { return Pixels[Y * Width + X]; }

	/** Pixels for which Predicate holds. */
	int32 Count(const std::function<bool(const FColor&)>& Predicate) const
	{
		int32 Result = 0;
		for (const FColor& Pixel : Pixels)
		{
			Result += Predicate(Pixel) ? 1 : 0;
		}
		return Result;
	}

	/** The smallest rectangle (Max exclusive) holding every pixel for which Predicate holds; empty when none does. */
	FIntRect Bounds(const std::function<bool(const FColor&)>& Predicate) const
	{
		FIntRect Result(Width, Height, 0, 0);
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				if (Predicate(At(X, Y)))
				{
					Result.Min.X = std::min(Result.Min.X, X);
					Result.Min.Y = std::min(Result.Min.Y, Y);
					Result.Max.X = std::max(Result.Max.X, X + 1);
					Result.Max.Y = std::max(Result.Max.Y, Y + 1);
				}
			}
		}
		return Result.Min.X < Result.Max.X ? Result : FIntRect(0, 0, 0, 0);
	}

	/**
	 * The mean brightness (0 to 255, the mean of the three channels) of the pixels in rows [FirstRow,
	 * EndRow) for which Predicate holds, all rows when EndRow is negative; 0 when it holds for none.
	 */
	double MeanBrightness(const std::function<bool(const FColor&)>& Predicate, int32 FirstRow = 0, int32 EndRow = -1) const
	{
		double Sum = 0.0;
		int32 Num = 0;
		for (int32 Y = FirstRow; Y < (EndRow < 0 ? Height : EndRow); ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				const FColor& Pixel = At(X, Y);
				if (Predicate(Pixel))
				{
					Sum += (Pixel.R + Pixel.G + Pixel.B) / 3.0;
					++Num;
				}
			}
		}
		return Num > 0 ? Sum / Num : 0.0;
	}

	/**
	 * Whether the top third of the pixels for which IsCovered holds is brighter than their bottom third by
	 * more than Margin. A closed surface seen from above under a light from above shows its lit top above
	 * its front when its near faces are drawn; drawn inside out, its far faces show the inward-facing
	 * bottom, the bright part then, below.
	 */
	bool ShowsTheNearFacesLitFromAbove(const std::function<bool(const FColor&)>& IsCovered, double Margin = 10.0) const
	{
		const FIntRect Covered = Bounds(IsCovered);
		const int32 Third = Covered.Height() / 3;
		return MeanBrightness(IsCovered, Covered.Min.Y, Covered.Min.Y + Third) > MeanBrightness(IsCovered, Covered.Max.Y - Third, Covered.Max.Y) + Margin;
	}

	/** The image mirrored left to right. */
	FRenderedTestImage FlippedHorizontally() const
	{
		FRenderedTestImage Result = *this;
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				Result.Pixels[Y * Width + X] = At(Width - 1 - X, Y);
			}
		}
		return Result;
	}

	/**
	 * Writes the image as PNG into the test's temporary folder, named after the running test and
	 * Label, for a person to look at when a check failed; returns the path.
	 */
	std::string Save(const char* Label) const
	{
		const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
		std::string Stem = std::string(Info ? Info->test_suite_name() : "Image") + "." + (Info ? Info->name() : "") + "." + Label;
		std::replace_if(
			Stem.begin(), Stem.end(), [](char C) { return !std::isalnum(static_cast<unsigned char>(C)) && C != '.'; }, '_');
		const std::filesystem::path Path = std::filesystem::path(testing::TempDir()) / (Stem + ".png");
		TArray<uint8> Png;
		FImageUtils::PNGCompressImageArray(Width, Height, Pixels, Png);
		if (Png.IsEmpty() || !FFileHelper::SaveArrayToFile(Png, *FString(UTF8_TO_TCHAR(Path.string().c_str()))))
		{
			return "(the image could not be written to " + Path.string() + ")";
		}
		return Path.string();
	}
};

/** Whether A and B differ by at most Tolerance in every colour channel. */
inline bool IsNearColor(const FColor& A, const FColor& B, int32 Tolerance)
{
	return std::abs(int32(A.R) - int32(B.R)) <= Tolerance && std::abs(int32(A.G) - int32(B.G)) <= Tolerance && std::abs(int32(A.B) - int32(B.B)) <= Tolerance;
}

/** A game view of Family through Framing into Rect, hiding Hidden; the family's context owns it. */
inline FSceneView* MakeTestView(FSceneViewFamily& Family, const FSceneViewFraming& Framing, const FIntRect& Rect, const TSet<FPrimitiveComponentId>& Hidden = {})
{
	FSceneViewInitOptions Options;
	Options.ViewFamily = &Family;
	Options.ViewOrigin = Framing.ViewOrigin;
	Options.ViewRotationMatrix = Framing.ViewRotationMatrix;
	Options.ProjectionMatrix = Framing.ProjectionMatrix;
	Options.ViewRect = Rect;
	Options.HiddenPrimitives = Hidden;
	Options.bIsGameView = true;
	return new FSceneView(Options);
}

/** Target's pixels after every render command queued so far. Game thread. */
inline FRenderedTestImage ReadTestImage(FOffscreenRenderTarget& Target)
{
	FRenderedTestImage Image;
	Image.Width = Target.GetSizeXY().X;
	Image.Height = Target.GetSizeXY().Y;
	EXPECT_TRUE(Target.ReadPixels(Image.Pixels));
	return Image;
}

/** One family with one game view of the whole of Target through Framing, drawn by the renderer and read back. Game thread. */
inline FRenderedTestImage RenderTestImage(FOffscreenRenderTarget& Target, FSceneInterface* Scene, const FSceneViewFraming& Framing, bool bWireframe = false,
	const TSet<FPrimitiveComponentId>& Hidden = {})
{
	FEngineShowFlags ShowFlags(ESFIM_Game);
	ShowFlags.SetWireframe(bWireframe);
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&Target, Scene, ShowFlags));
	Family.Views.Add(MakeTestView(Family, Framing, FIntRect(FIntPoint(0, 0), Target.GetSizeXY()), Hidden));
	GetRendererModule().BeginRenderingViewFamily(nullptr, &Family);
	return ReadTestImage(Target);
}

/** Destroys InOutWorld and releases InOutTarget, then waits for the render thread; both end null. Game thread. */
inline void ReleaseTestScene(UWorld*& InOutWorld, TUniquePtr<FOffscreenRenderTarget>& InOutTarget)
{
	if (InOutWorld)
	{
		InOutWorld->DestroyWorld(false);
		InOutWorld = nullptr;
	}
	if (InOutTarget)
	{
		BeginReleaseResource(InOutTarget.Get());
	}
	FlushRenderingCommands();
	InOutTarget.Reset();
}
