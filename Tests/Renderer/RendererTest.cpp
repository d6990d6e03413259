// The renderer draws view families: the view extensions' hooks in the engine's order, the visible
// primitives' meshes per view with depth test, the batch's culling and wireframe, judged from the
// image read back.

#include "RendererTestFixture.h"

#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"
#include "RenderGraphBuilder.h"
#include "SceneViewExtension.h"

#include <string>
#include <vector>

namespace
{
	/** Records each hook with the family it saw, its thread and, on the render thread, the draws done so far. */
	class FRecordingExtension : public FSceneViewExtensionBase
	{
	public:
		explicit FRecordingExtension(const FAutoRegister& AutoRegister)
			: FSceneViewExtensionBase(AutoRegister)
		{
		}

		virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) override { Record("SetupViewFamily", InViewFamily.Views.Num()); }
		virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) override
		{
			Record("SetupView", InViewFamily.Views.Find(&InView));
		}
		virtual void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) override { Record("BeginRenderViewFamily", InViewFamily.Views.Num()); }
		virtual void PreInitViews_RenderThread(FRDGBuilder& GraphBuilder) override
		{
			(void)GraphBuilder;
			Record("PreInitViews", FRendererTestControl::GetDrawnBatches().Num(), int32(GFrameNumberRenderThread));
		}

		std::vector<std::string> TakeLog()
		{
			FScopeLock Lock(&LogLock);
			return MoveTemp(Log);
		}

	private:
		void Record(const char* Hook, int32 Value, int32 Frame = -1)
		{
			FScopeLock Lock(&LogLock);
			std::string Line = std::string(Hook) + (IsInRenderingThread() ? " RT " : " GT ") + std::to_string(Value);
			if (Frame >= 0)
			{
				Line += " frame " + std::to_string(Frame);
			}
			Log.push_back(Line);
		}

		/** Guards Log: the game thread and the render thread both record. */
		FCriticalSection LogLock;
		std::vector<std::string> Log;
	};

	class RendererTest : public FRendererTest
	{
	};

	TEST_F(RendererTest, HooksRunInTheEnginesOrderWithPreInitViewsOncePerFamilyBeforeItsDraws)
	{
		TSharedRef<FRecordingExtension, ESPMode::ThreadSafe> Extension = FSceneViewExtensions::NewExtension<FRecordingExtension>();
		UTestMeshComponent* Square = AddSquare(0, 0, 2, 0, FLinearColor::Red);
		Square->RegisterComponent();
		const uint32 FrameBefore = [] {
			FlushRenderingCommands();
			return GFrameNumberRenderThread;
		}();

		// Two families of two views each in one frame, then one more family in the next frame.
		for (int32 FamilyIndex = 0; FamilyIndex < 3; ++FamilyIndex)
		{
			if (FamilyIndex == 2)
			{
				++GFrameCounter;
			}
			FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Target.Get(), World->Scene, FEngineShowFlags(ESFIM_Game)));
			Family.Views.Add(MakeView(Family, FIntRect(0, 0, 32, 64)));
			Family.Views.Add(MakeView(Family, FIntRect(32, 0, 64, 64)));
			GetRendererModule().BeginRenderingViewFamily(nullptr, &Family);
		}
		FlushRenderingCommands();

		const std::string Frame1 = std::to_string(FrameBefore + 1);
		const std::string Frame2 = std::to_string(FrameBefore + 2);
		const std::vector<std::string> Expected = {
			"SetupViewFamily GT 2", "SetupView GT 0", "SetupView GT 1", "BeginRenderViewFamily GT 2", "PreInitViews RT 0 frame " + Frame1,
			"SetupViewFamily GT 2", "SetupView GT 0", "SetupView GT 1", "BeginRenderViewFamily GT 2", "PreInitViews RT 2 frame " + Frame1,
			"SetupViewFamily GT 2", "SetupView GT 0", "SetupView GT 1", "BeginRenderViewFamily GT 2", "PreInitViews RT 4 frame " + Frame2};
		std::vector<std::string> Log = Extension->TakeLog();
		// The game thread may set up the next family before the render thread reaches the last one's
		// PreInitViews: compare each thread's lines in order.
		auto OnThread = [](const std::vector<std::string>& Lines, const char* Thread) {
			std::vector<std::string> Result;
			for (const std::string& Line : Lines)
			{
				if (Line.find(Thread) != std::string::npos)
				{
					Result.push_back(Line);
				}
			}
			return Result;
		};
		EXPECT_EQ(OnThread(Log, " GT "), OnThread(Expected, " GT "));
		EXPECT_EQ(OnThread(Log, " RT "), OnThread(Expected, " RT ")) << "PreInitViews runs once per family, before that family's draws";
		EXPECT_EQ(FRendererTestControl::GetNumFamiliesRendered(), 3);
		EXPECT_EQ(FRendererTestControl::GetNumFramesBegun(), 2) << "families of one game frame share a render-thread frame";

		const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
		ASSERT_EQ(Batches.Num(), 6) << "one batch per view per family";
		for (int32 Index = 0; Index < Batches.Num(); ++Index)
		{
			EXPECT_EQ(Batches[Index].FamilyIndex, Index / 2);
			EXPECT_EQ(Batches[Index].ViewIndex, Index % 2);
			EXPECT_EQ(Batches[Index].PrimitiveComponentId, Square->GetPrimitiveSceneId());
			EXPECT_EQ(Batches[Index].NumPrimitives, 2u);
		}

		// Each view draws the square into its own half of the target, squeezed to half its width: 12.8 x 25.6 pixels.
		const FRenderedTestImage Image = ReadImage();
		const FIntRect Left = FIntRect(0, 0, 32, 64);
		int32 NumRedLeft = 0;
		int32 NumRedRight = 0;
		for (int32 Y = 0; Y < ImageSize; ++Y)
		{
			for (int32 X = 0; X < ImageSize; ++X)
			{
				if (IsRed(Image.At(X, Y)))
				{
					(X < Left.Max.X ? NumRedLeft : NumRedRight) += 1;
				}
			}
		}
		EXPECT_NEAR(NumRedLeft, 328, 30) << Image.Save("TwoViews");
		EXPECT_NEAR(NumRedRight, 328, 30) << Image.Save("TwoViews");
	}

	TEST_F(RendererTest, ANearerSquareHidesAFartherOneWhateverTheOrder)
	{
		// Far green first, then near red over its right half.
		AddSquare(-1, 0, 2, 5, FLinearColor::Green)->RegisterComponent();
		AddSquare(1, 0, 2, 0, FLinearColor::Red)->RegisterComponent();
		const FRenderedTestImage Image = RenderImage();

		// The near square: Y in [-1, 3], Z in [-2, 2] at distance 10: pixels x [25.6, 51.2), y [19.2, 44.8).
		const FIntRect Red = Image.Bounds(IsRed);
		EXPECT_NEAR(Red.Min.X, 26, 1) << Image.Save("Depth");
		EXPECT_NEAR(Red.Max.X, 51, 1);
		EXPECT_NEAR(Red.Min.Y, 19, 1);
		EXPECT_NEAR(Red.Max.Y, 45, 1);
		EXPECT_EQ(Image.Count(IsRed), Red.Area()) << "the near square is whole: nothing drew over it";
		// The far square at distance 15 covers Y in [-3, 1]: x [19.2, 36.3); only its left part shows.
		const FIntRect Green = Image.Bounds(IsGreen);
		EXPECT_NEAR(Green.Min.X, 19, 1);
		EXPECT_EQ(Green.Max.X, Red.Min.X) << "the far square shows only beside the near one";
		// Lit: base colour times (ambient + (1 - ambient) * 0.6) for a normal facing the camera.
		const FColor Centre = Image.At(40, 32);
		EXPECT_NEAR(Centre.R, 179, 3);
		EXPECT_EQ(Image.Count(IsClear) + Image.Count(IsRed) + Image.Count(IsGreen), ImageSize * ImageSize) << Image.Save("Depth");
	}

	struct FCullingCase
	{
		const char* Name;
		bool bBackFacing;
		bool bReverseCulling;
		bool bMirrored;
		bool bDisableBackfaceCulling;
		bool bDrawn;
	};

	TEST_F(RendererTest, CullingFollowsWindingReverseCullingAndTheTransformsDeterminant)
	{
		const FCullingCase Cases[] = {
			{"front face", false, false, false, false, true},
			{"back face", true, false, false, false, false},
			{"back face, reverse culling", true, true, false, false, true},
			{"front face, reverse culling", false, true, false, false, false},
			// A mirror turns the screen winding round; the negative determinant turns culling round with it.
			{"front face, mirrored", false, false, true, false, true},
			{"back face, mirrored", true, false, true, false, false},
			{"front face, mirrored, reverse culling", false, true, true, false, false},
			{"back face, culling off", true, false, false, true, true},
		};
		for (const FCullingCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FTransform Transform = FTransform::Identity;
			if (Case.bMirrored)
			{
				Transform.SetScale3D(FVector(1, -1, 1));
			}
			UTestMeshComponent* Square = AddSquare(0.5f, 0, 2, 0, FLinearColor::Red, Case.bBackFacing, Transform);
			Square->bReverseCulling = Case.bReverseCulling;
			Square->bDisableBackfaceCulling = Case.bDisableBackfaceCulling;
			Square->RegisterComponent();
			const FRenderedTestImage Image = RenderImage();
			const int32 NumRed = Image.Count(IsRed);
			if (Case.bDrawn)
			{
				EXPECT_NEAR(NumRed, 26 * 26, 60) << Image.Save(Case.Name);
				// The mirror moves the square from Y = 0.5 to Y = -0.5.
				const FIntRect Bounds = Image.Bounds(IsRed);
				EXPECT_NEAR((Bounds.Min.X + Bounds.Max.X) / 2.0, Case.bMirrored ? 28.8 : 35.2, 1.0);
			}
			else
			{
				EXPECT_EQ(NumRed, 0) << Image.Save(Case.Name);
			}
			Square->GetOwner()->Destroy();
		}
	}

	TEST_F(RendererTest, WireframeBatchesAreDrawnAsLinesOverTheSquaresEdgesAndDiagonal)
	{
		UTestMeshComponent* Square = AddSquare(0, 0, 2.5f, 0, FLinearColor::Red);
		Square->bWireframe = true;
		Square->RegisterComponent();
		const FRenderedTestImage Image = RenderImage();
		// Square: x and y in [16, 48). Lines are unlit: the full base colour.
		auto IsLine = [](const FColor& Pixel) { return Pixel.R > 240 && Pixel.G < 10 && Pixel.B < 10; };
		const FIntRect Bounds = Image.Bounds(IsLine);
		EXPECT_NEAR(Bounds.Min.X, 16, 1) << Image.Save("Wireframe");
		EXPECT_NEAR(Bounds.Max.X, 48, 1);
		EXPECT_NEAR(Bounds.Min.Y, 16, 1);
		EXPECT_NEAR(Bounds.Max.Y, 48, 1);
		// Four edges and one diagonal of about 32 pixels each, one pixel wide: far fewer than the area.
		const int32 NumLine = Image.Count(IsLine);
		EXPECT_GT(NumLine, 4 * 28 + 28) << Image.Save("Wireframe");
		EXPECT_LT(NumLine, 6 * 34) << Image.Save("Wireframe");
		// The centre of each triangle is not covered.
		EXPECT_TRUE(IsClear(Image.At(38, 38))) << Image.Save("Wireframe");
		EXPECT_TRUE(IsClear(Image.At(25, 25))) << Image.Save("Wireframe");
		const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
		ASSERT_EQ(Batches.Num(), 1);
		EXPECT_TRUE(Batches[0].bWireframe);
	}

	TEST_F(RendererTest, HiddenPrimitivesAndHiddenComponentsAreNotDrawn)
	{
		UTestMeshComponent* Left = AddSquare(-2.5f, 0, 1.5f, 0, FLinearColor::Red);
		UTestMeshComponent* Right = AddSquare(2.5f, 0, 1.5f, 0, FLinearColor::Green);
		Left->RegisterComponent();
		Right->RegisterComponent();

		FRenderedTestImage Image = RenderImage();
		EXPECT_GT(Image.Count(IsRed), 300) << Image.Save("Both");
		EXPECT_GT(Image.Count(IsGreen), 300) << Image.Save("Both");

		Image = RenderImage({Left->GetPrimitiveSceneId()});
		EXPECT_EQ(Image.Count(IsRed), 0) << "the view hides the left square: " << Image.Save("ViewHidesLeft");
		EXPECT_GT(Image.Count(IsGreen), 300);

		Right->SetHiddenInGame(true);
		World->SendAllEndOfFrameUpdates();
		Image = RenderImage();
		EXPECT_GT(Image.Count(IsRed), 300);
		EXPECT_EQ(Image.Count(IsGreen), 0) << "hidden in game: " << Image.Save("HiddenInGame");

		Left->SetVisibility(false);
		World->SendAllEndOfFrameUpdates();
		Image = RenderImage();
		EXPECT_EQ(Image.Count(IsClear), ImageSize * ImageSize) << "nothing visible: " << Image.Save("NothingVisible");
	}

	TEST_F(RendererTest, TheStreamsADrawReadAreReadBackWithTheirPreviousPositions)
	{
		UTestMeshComponent* Square = AddSquare(1, 2, 1, 3, FLinearColor::Red);
		Square->RegisterComponent();
		FRendererTestControl::SetReadBackVertexStreams(true);
		RenderImage();
		const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
		ASSERT_EQ(Batches.Num(), 1);
		ASSERT_EQ(Batches[0].Positions.Num(), 4);
		ASSERT_EQ(Batches[0].PreviousPositions.Num(), 4);
		for (int32 Index = 0; Index < 4; ++Index)
		{
			EXPECT_EQ(Batches[0].Positions[Index], Square->Positions[Index]);
			EXPECT_EQ(Batches[0].PreviousPositions[Index], Square->Positions[Index]) << "the square never moved";
		}
	}
} // namespace
