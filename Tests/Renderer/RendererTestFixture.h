#pragma once

#include "CoreGlobals.h"
#include "CoreMinimal.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "OffscreenRenderTarget.h"
#include "RHI.h"
#include "RenderedTestImage.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "SceneViewFraming.h"
#include "ShowFlags.h"
#include "TestGpuDevice.h"
#include "TestMeshComponent.h"
#include "Tests/RHITestControl.h"
#include "Tests/RendererTestControl.h"
#include "UObject/GarbageCollection.h"

#include <gtest/gtest.h>

#include <cmath>

/**
 * A game world on a render thread, a 64 x 64 target and a camera at (-10, 0, 0) looking along +X with
 * +Z up, seeing world Y in [-5, 5] and Z in [-5, 5] on the plane X = 0:
 *
 *        Z=5 +-----------+
 *            |   image   |      pixel x = 32 + 6.4 Y   (Y to the right)
 *            |  (64x64)  |      pixel y = 32 - 6.4 Z   (Z up)
 *       Z=-5 +-----------+
 *          Y=-5         Y=5
 *
 * The GPU runs with the validation layer; a test fails on its errors or on RHI usage errors.
 */
class FRendererTest : public testing::Test
{
protected:
	static constexpr int32 ImageSize = 64;
	static inline const FLinearColor ClearColor = FLinearColor(0.0f, 0.0f, 0.2f, 1.0f);

	static void SetUpTestSuite() { InitTestRHI(); }
	static void TearDownTestSuite() { RHIExit(); }

	void SetUp() override
	{
		CORVANE_SKIP_WITHOUT_GPU();
		FRHITestControl::Reset();
		FRendererTestControl::Reset();
		StartRenderingThread();
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Target = MakeUnique<FOffscreenRenderTarget>(FIntPoint(ImageSize, ImageSize), ClearColor);
		BeginInitResource(Target.Get());
	}

	void TearDown() override
	{
		ReleaseTestScene(World, Target);
		StopRenderingThread();
		CollectGarbage();
		if (IsRHIInitialized())
		{
			FRHICommandListImmediate::Get().BlockUntilGPUIdle();
			EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0) << JoinLines(FRHITestControl::GetValidationErrors());
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		}
	}

	static std::string JoinLines(const TArray<FString>& Lines)
	{
		std::string Text;
		for (const FString& Line : Lines)
		{
			Text += TCHAR_TO_UTF8(*Line);
			Text += "\n";
		}
		return Text;
	}

	/**
	 * A square of side 2 * HalfSize in the plane X = Depth, centred on (Y, Z), facing the camera (its
	 * triangles run counter-clockwise on screen) unless bBackFacing, with normals towards -X.
	 */
	UTestMeshComponent* AddSquare(float Y, float Z, float HalfSize, float Depth, const FLinearColor& Color, bool bBackFacing = false,
		const FTransform& Transform = FTransform::Identity)
	{
		AActor* Actor = World->SpawnActor(AActor::StaticClass());
		UTestMeshComponent* Mesh = NewObject<UTestMeshComponent>(Actor);
		Mesh->Positions = {FVector3f(Depth, Y - HalfSize, Z - HalfSize), FVector3f(Depth, Y + HalfSize, Z - HalfSize), FVector3f(Depth, Y + HalfSize, Z + HalfSize),
			FVector3f(Depth, Y - HalfSize, Z + HalfSize)};
		Mesh->Normals.Init(FVector3f(-1, 0, 0), 4);
		Mesh->Indices = bBackFacing ? TArray<uint32>{0, 2, 1, 0, 3, 2} : TArray<uint32>{0, 1, 2, 0, 2, 3};
		Mesh->Color = Color;
		Actor->SetRootComponent(Mesh);
		Mesh->SetWorldTransform(Transform);
		return Mesh;
	}

	static FSceneViewFraming GetCamera()
	{
		FSceneViewFraming Framing;
		Framing.ViewOrigin = FVector(-10, 0, 0);
		Framing.ViewRotationMatrix = MakeViewRotationMatrix(FVector(1, 0, 0), FVector(0, 0, 1));
		Framing.ProjectionMatrix = MakeReversedZPerspectiveMatrix(std::atan(0.5), ImageSize, ImageSize, 1.0);
		return Framing;
	}

	/** A game view of Family through the camera into Rect (the whole target when empty). */
	FSceneView* MakeView(FSceneViewFamily& Family, const FIntRect& Rect = FIntRect(0, 0, 0, 0))
	{
		return MakeTestView(Family, GetCamera(), Rect.Area() > 0 ? Rect : FIntRect(0, 0, ImageSize, ImageSize));
	}

	/** Renders one family with one view of the whole target and reads the image back. */
	FRenderedTestImage RenderImage(const TSet<FPrimitiveComponentId>& Hidden = {}, bool bWireframe = false)
	{
		return RenderTestImage(*Target, World->Scene, GetCamera(), bWireframe, Hidden);
	}

	FRenderedTestImage ReadImage() { return ReadTestImage(*Target); }

	static bool IsClear(const FColor& Pixel) { return IsNearColor(Pixel, FColor(0, 0, 51, 255), 2); }
	static bool IsRed(const FColor& Pixel) { return Pixel.R > 100 && Pixel.G < 20 && Pixel.B < 20; }
	static bool IsGreen(const FColor& Pixel) { return Pixel.G > 100 && Pixel.R < 20 && Pixel.B < 20; }

	UWorld* World = nullptr;
	TUniquePtr<FOffscreenRenderTarget> Target;
};
