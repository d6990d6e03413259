// A cooked cube drawn by the renderer through the component, its proxy and the view extension, judged
// from the image: coverage and silhouette at each level against the level's CPU points projected with
// the same camera, a mirrored transform, wireframe, a hidden skinned source, and motion per vertex; and a
// real cache played by the component, its drawn silhouette moving as its points do, the same images
// whether frames are decoded ahead or not.

#include "Components/SkeletalMeshComponent.h"
#include "CoreGlobals.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "OffscreenRenderTarget.h"
#include "RenderedTestImage.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "Scene/SubdivRenderProxy.h"
#include "SceneView.h"
#include "SceneViewFraming.h"
#include "ShowFlags.h"
#include "SubdivAlembicStream.h"
#include "SubdivAlembicTime.h"
#include "SubdivBufferPool.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "SubdivCookedAsset.h"
#include "SubdivGpuTestSupport.h"
#include "SubdivInfo.h"
#include "SubdivRenderDataBuilder.h"
#include "SubdivRenderImageTestSupport.h"
#include "SubdivRuntimeModule.h"
#include "SubdivTestShapes.h"
#include "TestResources.h"
#include "Tests/RendererTestControl.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace
{
	constexpr int32 CookedLevels = 3;
	constexpr int32 ImageSize = FSubdivRenderedSceneTest::ImageSize;
	constexpr double HalfFovRadians = 0.5;

	/** Pixel centres (rows from the top) inside any of Triangles over Points, as WorldToClip projects them. */
	int32 CountProjectedCoverage(const TArray<FVector3f>& Points, const TArray<int32>& Triangles, const FMatrix& WorldToClip, FIntRect& OutBounds)
	{
		TArray<FVector2D> Pixels;
		for (const FVector3f& Point : Points)
		{
			const FVector4 Clip = WorldToClip.TransformPosition(FVector(Point.X, Point.Y, Point.Z));
			Pixels.Add(FVector2D((Clip.X / Clip.W * 0.5 + 0.5) * ImageSize, (0.5 - Clip.Y / Clip.W * 0.5) * ImageSize));
		}
		TArray<bool> Covered;
		Covered.Init(false, ImageSize * ImageSize);
		for (int32 Triangle = 0; Triangle + 2 < Triangles.Num(); Triangle += 3)
		{
			const FVector2D& A = Pixels[Triangles[Triangle]];
			const FVector2D& B = Pixels[Triangles[Triangle + 1]];
			const FVector2D& C = Pixels[Triangles[Triangle + 2]];
			auto Edge = [](const FVector2D& P, const FVector2D& Q, double X, double Y) { return (Q.X - P.X) * (Y - P.Y) - (Q.Y - P.Y) * (X - P.X); };
			const int32 MinX = FMath::Max(0, int32(FMath::Min3(A.X, B.X, C.X)));
			const int32 MaxX = FMath::Min(ImageSize - 1, int32(FMath::Max3(A.X, B.X, C.X)));
			const int32 MinY = FMath::Max(0, int32(FMath::Min3(A.Y, B.Y, C.Y)));
			const int32 MaxY = FMath::Min(ImageSize - 1, int32(FMath::Max3(A.Y, B.Y, C.Y)));
			for (int32 Y = MinY; Y <= MaxY; ++Y)
			{
				for (int32 X = MinX; X <= MaxX; ++X)
				{
					const double E0 = Edge(A, B, X + 0.5, Y + 0.5);
					const double E1 = Edge(B, C, X + 0.5, Y + 0.5);
					const double E2 = Edge(C, A, X + 0.5, Y + 0.5);
					// Either winding: the silhouette is what counts here.
					if ((E0 >= 0 && E1 >= 0 && E2 >= 0) || (E0 <= 0 && E1 <= 0 && E2 <= 0))
					{
						Covered[Y * ImageSize + X] = true;
					}
				}
			}
		}
		FRenderedTestImage Mask;
		Mask.Width = ImageSize;
		Mask.Height = ImageSize;
		for (bool bCovered : Covered)
		{
			Mask.Pixels.Add(bCovered ? FColor::White : FColor::Black);
		}
		auto IsWhite = [](const FColor& Pixel) { return Pixel.R == 255; };
		OutBounds = Mask.Bounds(IsWhite);
		return Mask.Count(IsWhite);
	}

	/**
	 * The test cube wound as the Alembic reader delivers a cache's faces (every face's corners reversed):
	 * a front face runs counter-clockwise on screen and its corner-order cross product points into the cube.
	 */
	FSubdivCage MakeAlembicWoundCube()
	{
		FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
		int32 First = 0;
		for (const int32 NumCorners : Cage.VertsPerFace)
		{
			std::reverse(Cage.FaceVertexIndices.GetData() + First, Cage.FaceVertexIndices.GetData() + First + NumCorners);
			if (Cage.FaceVertexUVIndices.Num() == Cage.FaceVertexIndices.Num())
			{
				std::reverse(Cage.FaceVertexUVIndices.GetData() + First, Cage.FaceVertexUVIndices.GetData() + First + NumCorners);
			}
			First += NumCorners;
		}
		return Cage;
	}

	/** The rendered scene with a cube cooked to level 3; each image is one view family through the renderer. */
	class SubdivRenderImageTest : public FSubdivRenderedSceneTest
	{
	protected:
		virtual void SetUp() override
		{
			FSubdivRenderedSceneTest::SetUp();
			if (IsSkipped() || HasFatalFailure())
			{
				return;
			}
			FString Error;
			Asset = MakeCookedAsset(MakeAlembicWoundCube(), CookedLevels, GetTransientPackage(), *FString::Printf(TEXT("ImageTestCube%d"), ++AssetSerial), Error);
			ASSERT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
			// Its corner-order normals point inwards; the Alembic cook flips them for caches wound this way.
			Asset->bFlipNormals = true;
		}

		USubdivComponent* SpawnComponent(int32 Level, const FTransform& Transform = FTransform::Identity)
		{
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
			Component->SubdivInfo = Asset;
			Component->SubdivLevel = Level;
			Actor->SetRootComponent(Component);
			Component->SetWorldTransform(Transform);
			Component->RegisterComponent();
			return Component;
		}

		/** A camera looking along Direction at the cube [-1, 1]^3, whatever transform the cube has. */
		static FSceneViewFraming FrameCube(const FVector& Direction)
		{
			return FrameBoundsInView(FBoxSphereBounds(FVector::ZeroVector, FVector(1, 1, 1), std::sqrt(3.0)), Direction, FIntPoint(ImageSize, ImageSize),
				HalfFovRadians);
		}

		/** One frame: a family with one game view through Framing, rendered and read back. */
		FRenderedTestImage RenderImage(const FSceneViewFraming& Framing, bool bWireframe = false)
		{
			// As at the end of a world tick: render states marked dirty are sent before the frame draws.
			World->SendAllEndOfFrameUpdates();
			++GFrameCounter;
			return RenderTestImage(*Target, World->Scene, Framing, bWireframe);
		}

		static double MeanCoveredBrightness(const FRenderedTestImage& Image)
		{
			return Image.MeanBrightness(IsCovered);
		}

		static bool ShowsTheNearFaces(const FRenderedTestImage& Image)
		{
			return Image.ShowsTheNearFacesLitFromAbove(IsCovered);
		}

		USubdivInfo* Asset = nullptr;
		static inline int32 AssetSerial = 0;
	};

	TEST_F(SubdivRenderImageTest, CoverageAtEachLevelMatchesTheLevelsPointsAndShrinksTowardsTheLimit)
	{
		const FSceneViewFraming Framing = FrameCube(FVector(1.0, 0.7, -0.5));
		const FMatrix WorldToClip = FViewMatrices(Framing.ViewOrigin, Framing.ViewRotationMatrix, Framing.ProjectionMatrix).GetViewProjectionMatrix();
		TArray<int32> Coverage;
		for (int32 Level = 0; Level <= CookedLevels; ++Level)
		{
			SCOPED_TRACE(Level);
			USubdivComponent* Component = SpawnComponent(Level);
			const FRenderedTestImage Image = RenderImage(Framing);
			const int32 NumCovered = Image.Count(IsCovered);
			FIntRect ExpectedBounds;
			const FSubdivLevel& LevelData = Asset->Levels[Level];
			const int32 Expected = CountProjectedCoverage(LevelData.RefLimitPositions, LevelData.RenderIndices, WorldToClip, ExpectedBounds);
			// Pixels along the silhouette may go either way between two rasterisers.
			const int32 Tolerance = int32(0.01 * Expected) + 4;
			EXPECT_NEAR(NumCovered, Expected, Tolerance) << Image.Save(("Level" + std::to_string(Level)).c_str());
			const FIntRect Bounds = Image.Bounds(IsCovered);
			EXPECT_NEAR(Bounds.Min.X, ExpectedBounds.Min.X, 1);
			EXPECT_NEAR(Bounds.Min.Y, ExpectedBounds.Min.Y, 1);
			EXPECT_NEAR(Bounds.Max.X, ExpectedBounds.Max.X, 1);
			EXPECT_NEAR(Bounds.Max.Y, ExpectedBounds.Max.Y, 1);
			// Lit from above and behind the camera: the visible faces are well above the ambient term.
			EXPECT_GT(MeanCoveredBrightness(Image), 70.0) << Image.Save(("Level" + std::to_string(Level) + "Dark").c_str());
			EXPECT_TRUE(ShowsTheNearFaces(Image)) << Image.Save(("Level" + std::to_string(Level) + "Faces").c_str());
			Coverage.Add(NumCovered);
			Component->GetOwner()->Destroy();
		}
		// Each level cuts the cube's corners further; the steps shrink as the surface nears its limit.
		for (int32 Level = 1; Level <= CookedLevels; ++Level)
		{
			EXPECT_LT(Coverage[Level], Coverage[Level - 1]) << "level " << Level;
			if (Level >= 2)
			{
				EXPECT_LT(Coverage[Level - 1] - Coverage[Level], Coverage[Level - 2] - Coverage[Level - 1]) << "level " << Level;
			}
		}
	}

	TEST_F(SubdivRenderImageTest, AMirroredTransformDrawsTheOutsideAsTheUnmirroredImageFlipped)
	{
		// The camera sits in the mirror plane Y = 0 with Y to its right, so mirroring Y flips the image.
		const FSceneViewFraming Framing = FrameCube(FVector(1.0, 0.0, -0.6));
		// A cube moved off the plane, so the flip shows: it sits right of centre, mirrored left of it.
		FTransform Offset = FTransform::Identity;
		Offset.SetTranslation(FVector(0, 0.6, 0));
		USubdivComponent* Plain = SpawnComponent(2, Offset);
		const FRenderedTestImage Unmirrored = RenderImage(Framing);
		Plain->GetOwner()->Destroy();

		FTransform Mirror = Offset;
		Mirror.SetTranslation(FVector(0, -0.6, 0));
		Mirror.SetScale3D(FVector(1, -1, 1));
		SpawnComponent(2, Mirror);
		const FRenderedTestImage Mirrored = RenderImage(Framing);

		EXPECT_GT(MeanCoveredBrightness(Unmirrored), 70.0) << "the outside faces the light: " << Unmirrored.Save("Unmirrored");
		EXPECT_TRUE(ShowsTheNearFaces(Unmirrored)) << Unmirrored.Save("Unmirrored");
		EXPECT_TRUE(ShowsTheNearFaces(Mirrored)) << Mirrored.Save("Mirrored");
		const FRenderedTestImage Expected = Unmirrored.FlippedHorizontally();
		int32 NumDifferent = 0;
		for (int32 Index = 0; Index < Expected.Pixels.Num(); ++Index)
		{
			NumDifferent += IsNearColor(Expected.Pixels[Index], Mirrored.Pixels[Index], 6) ? 0 : 1;
		}
		const int32 NumCovered = Unmirrored.Count(IsCovered);
		ASSERT_GT(NumCovered, 1000);
		// Only silhouette pixels may differ (rasterisation is not mirror-symmetric at pixel edges).
		EXPECT_LT(NumDifferent, NumCovered / 25) << Mirrored.Save("Mirrored") << " vs " << Expected.Save("UnmirroredFlipped");
	}

	TEST_F(SubdivRenderImageTest, WireframeDrawsTheEdgesInTheWireframeColourOverLessThanTheSolidArea)
	{
		const FSceneViewFraming Framing = FrameCube(FVector(1.0, 0.7, -0.5));
		SpawnComponent(1);
		const FRenderedTestImage Solid = RenderImage(Framing);
		const FRenderedTestImage Wire = RenderImage(Framing, true);
		// The wireframe material's colour, unlit: (0, 0.5, 1).
		auto IsWire = [](const FColor& Pixel) { return Pixel.R < 10 && std::abs(int32(Pixel.G) - 128) <= 3 && Pixel.B > 250; };
		const int32 NumWire = Wire.Count(IsWire);
		const int32 NumSolid = Solid.Count(IsCovered);
		EXPECT_EQ(Wire.Count(IsCovered), NumWire) << "every drawn pixel is a line: " << Wire.Save("Wireframe");
		EXPECT_GT(NumWire, 300) << Wire.Save("Wireframe");
		EXPECT_LT(NumWire, NumSolid * 3 / 4) << Wire.Save("Wireframe");
		const FIntRect SolidBounds = Solid.Bounds(IsCovered);
		const FIntRect WireBounds = Wire.Bounds(IsWire);
		EXPECT_NEAR(WireBounds.Min.X, SolidBounds.Min.X, 1);
		EXPECT_NEAR(WireBounds.Max.X, SolidBounds.Max.X, 1);
		EXPECT_NEAR(WireBounds.Min.Y, SolidBounds.Min.Y, 1);
		EXPECT_NEAR(WireBounds.Max.Y, SolidBounds.Max.Y, 1);
		const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
		ASSERT_FALSE(Batches.IsEmpty());
		EXPECT_TRUE(Batches.Last().bWireframe);
	}

	TEST_F(SubdivRenderImageTest, AHiddenSkinnedSourceIsNotDrawnWhileTheSurfaceIs)
	{
		struct FCase
		{
			const char* Name;
			int32 Level;
			bool bSurfaceDraws;
		};
		const FCase Cases[] = {
			{"a cooked level", 2, true},
			{"a level the asset lacks", CookedLevels + 2, false},
		};
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(MakeCubeCage(ESubdivTestCubeUVs::None), FString());
		const FSceneViewFraming Framing = FrameCube(FVector(1.0, 0.7, -0.5));
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FRendererTestControl::Reset();
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USkeletalMeshComponent* Source = NewObject<USkeletalMeshComponent>(Actor);
			Actor->SetRootComponent(Source);
			Source->SetSkeletalMesh(Mesh);
			Source->RegisterComponent();
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
			Component->SubdivInfo = Asset;
			Component->SubdivLevel = Case.Level;
			Component->SourceSkeletalMeshComponent = Source;
			Component->SetupAttachment(Source);
			Component->RegisterComponent();
			ASSERT_NE(Source->SceneProxy, nullptr) << "the source has a proxy the renderer could draw";

			const FRenderedTestImage Image = RenderImage(Framing);
			bool bSourceVisible = false;
			bool bSurfaceVisible = false;
			for (const FRendererVisiblePrimitive& Visible : FRendererTestControl::GetVisiblePrimitives())
			{
				bSourceVisible |= Visible.PrimitiveComponentId == Source->GetPrimitiveSceneId();
				bSurfaceVisible |= Visible.PrimitiveComponentId == Component->GetPrimitiveSceneId();
			}
			EXPECT_EQ(bSourceVisible, !Case.bSurfaceDraws) << "the source is drawn exactly when the surface is not";
			EXPECT_EQ(bSurfaceVisible, Case.bSurfaceDraws);
			for (const FRendererDrawnBatch& Batch : FRendererTestControl::GetDrawnBatches())
			{
				EXPECT_EQ(Batch.PrimitiveComponentId, Component->GetPrimitiveSceneId()) << "nothing but the surface draws";
			}
			if (Case.bSurfaceDraws)
			{
				EXPECT_GT(Image.Count(IsCovered), 1000) << Image.Save("Surface");
			}
			Actor->Destroy();
		}
	}

	TEST_F(SubdivRenderImageTest, EachDrawnVertexMovesByTheCagesMotionBetweenFrames)
	{
		USubdivComponent* Component = SpawnComponent(1);
		FSubdivRenderProxy* Proxy = static_cast<FSubdivRenderProxy*>(Component->SceneProxy);
		ASSERT_NE(Proxy, nullptr);
		const FSceneViewFraming Framing = FrameCube(FVector(1.0, 0.7, -0.5));
		FRendererTestControl::SetReadBackVertexStreams(true);
		auto Push = [this, Proxy](const FVector3f& Offset, double SampleTime) {
			TArray<FVector3f> Cage;
			for (const FVector3f& Point : Asset->CageVertices)
			{
				Cage.Add(Point + Offset);
			}
			TSharedPtr<const TArray<FVector3f>> Shared = MakeShared<const TArray<FVector3f>>(MoveTemp(Cage));
			ENQUEUE_RENDER_COMMAND(SubdivImageTestPush)([Proxy, Shared, SampleTime](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Shared, SampleTime); });
		};
		Push(FVector3f(0, 0, 0), 0.0);
		RenderImage(Framing);
		const FVector3f Motion(0.25f, -0.1f, 0.05f);
		Push(Motion, 1.0);
		RenderImage(Framing);

		const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
		ASSERT_FALSE(Batches.IsEmpty());
		const FRendererDrawnBatch& Last = Batches.Last();
		ASSERT_EQ(Last.Positions.Num(), Asset->Levels[1].NumRenderVertsUnwelded);
		ASSERT_EQ(Last.PreviousPositions.Num(), Last.Positions.Num());
		const TArray<int32>& RenderVertToPoint = Asset->Levels[1].RenderVertToPoint;
		int32 NumWrong = 0;
		for (int32 Vertex = 0; Vertex < Last.Positions.Num(); ++Vertex)
		{
			const FVector3f Expected = Asset->Levels[1].RefLimitPositions[RenderVertToPoint[Vertex]] + Motion;
			const bool bMoved = (Last.Positions[Vertex] - Last.PreviousPositions[Vertex] - Motion).GetAbsMax() < 1.0e-4f;
			const bool bPlaced = (Last.Positions[Vertex] - Expected).GetAbsMax() < 1.0e-4f;
			if ((!bMoved || !bPlaced) && ++NumWrong <= 5)
			{
				ADD_FAILURE() << "vertex " << Vertex << " at (" << Last.Positions[Vertex].X << ", " << Last.Positions[Vertex].Y << ", " << Last.Positions[Vertex].Z
							  << ") was at (" << Last.PreviousPositions[Vertex].X << ", " << Last.PreviousPositions[Vertex].Y << ", "
							  << Last.PreviousPositions[Vertex].Z << ")";
			}
		}
		EXPECT_EQ(NumWrong, 0);
	}

	/**
	 * A real cache from ../shared/testdata cooked to level 1 and played by a component in the world, one
	 * world tick and one image per frame, through a camera that holds still on every frame's cage.
	 */
	class SubdivPlaybackImageTest : public SubdivRenderImageTest
	{
	protected:
		/** The translated mesh cooked into Asset; false, the test ended, without the file or with a failed cook. */
		bool CookTranslatedMesh()
		{
			const std::filesystem::path File = GetSharedTestDataPath("alembic/mesh_xTranslate_visibilityAnim_15_24fps.abc");
			if (!std::filesystem::exists(File))
			{
				[&] { CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, File.string()); }();
				return false;
			}
			Asset = NewObject<USubdivInfo>(GetTransientPackage(), FName(*FString::Printf(TEXT("PlaybackImageAsset%d"), ++AssetSerial)));
			const bool bCooked = USubdivCookBPF::CookFromAlembic(FString(UTF8_TO_TCHAR(File.string().c_str())), 1, Asset);
			EXPECT_TRUE(bCooked);
			EXPECT_GT(Asset->AlembicNumSamples, 2);
			return bCooked && Asset->AlembicNumSamples > 2;
		}

		/** Every sample's cage, read through a stream of the test's own. */
		TArray<TArray<FVector3f>> ReadCages() const
		{
			TArray<TArray<FVector3f>> Cages;
			FSubdivAlembicStream Stream;
			FString Error;
			EXPECT_TRUE(Stream.Open(*Asset, Error)) << TCHAR_TO_UTF8(*Error);
			for (int32 Sample = 0; Sample < Stream.GetNumSamples(); ++Sample)
			{
				const FSubdivAlembicStream::FFramePtr Cage = Stream.GetFrame(Sample);
				EXPECT_TRUE(Cage.IsValid()) << "sample " << Sample;
				Cages.Add(Cage ? *Cage : TArray<FVector3f>());
			}
			return Cages;
		}

		/** Looks along +Y, a little from above, so motion along X crosses the image; every cage fits. */
		static FSceneViewFraming FrameCages(const TArray<TArray<FVector3f>>& Cages)
		{
			FBox Box(ForceInit);
			for (const TArray<FVector3f>& Cage : Cages)
			{
				for (const FVector3f& Point : Cage)
				{
					Box += FVector(Point.X, Point.Y, Point.Z);
				}
			}
			return FrameBoundsInView(FBoxSphereBounds(Box), FVector(0.1, 1.0, -0.3), FIntPoint(ImageSize, ImageSize), HalfFovRadians);
		}

		/** Each sample of the cache played in order, as the engine plays it: Frame set, the world ticked, one image drawn. */
		TArray<FRenderedTestImage> PlayEverySample(const FSceneViewFraming& Framing)
		{
			USubdivComponent* Component = SpawnComponent(1);
			TArray<FRenderedTestImage> Images;
			for (int32 Sample = 0; Sample < Asset->AlembicNumSamples; ++Sample)
			{
				Component->Frame = float(Asset->AlembicStartFrame + Sample);
				World->Tick(LEVELTICK_All, 1.0f / 24.0f);
				EXPECT_EQ(Component->GetCurrentAlembicSample(), Sample);
				Images.Add(RenderImage(Framing));
			}
			Component->GetOwner()->Destroy();
			return Images;
		}

		/** The mean pixel centre of the covered pixels. */
		static FVector2D CoveredCentroid(const FRenderedTestImage& Image)
		{
			FVector2D Sum(0.0, 0.0);
			int32 Count = 0;
			for (int32 Y = 0; Y < Image.Height; ++Y)
			{
				for (int32 X = 0; X < Image.Width; ++X)
				{
					if (IsCovered(Image.At(X, Y)))
					{
						Sum += FVector2D(X + 0.5, Y + 0.5);
						++Count;
					}
				}
			}
			return Count > 0 ? Sum / double(Count) : FVector2D(NAN, NAN);
		}

		/** Where WorldToClip puts the middle of Cage's box, in pixels from the top left. */
		static FVector2D ProjectedCentre(const TArray<FVector3f>& Cage, const FMatrix& WorldToClip)
		{
			FBox Box(ForceInit);
			for (const FVector3f& Point : Cage)
			{
				Box += FVector(Point.X, Point.Y, Point.Z);
			}
			const FVector4 Clip = WorldToClip.TransformPosition(Box.GetCenter());
			return FVector2D((Clip.X / Clip.W * 0.5 + 0.5) * ImageSize, (0.5 - Clip.Y / Clip.W * 0.5) * ImageSize);
		}
	};

	TEST_F(SubdivPlaybackImageTest, ARealCachesDrawnSilhouetteMovesFrameToFrameAsItsPointsDo)
	{
		if (!CookTranslatedMesh())
		{
			return;
		}
		const TArray<TArray<FVector3f>> Cages = ReadCages();
		ASSERT_EQ(Cages.Num(), Asset->AlembicNumSamples);
		const FSceneViewFraming Framing = FrameCages(Cages);
		const FMatrix WorldToClip = FViewMatrices(Framing.ViewOrigin, Framing.ViewRotationMatrix, Framing.ProjectionMatrix).GetViewProjectionMatrix();
		const TArray<FRenderedTestImage> Images = PlayEverySample(Framing);
		ASSERT_EQ(Images.Num(), Cages.Num());

		// The mesh only moves: its silhouette keeps its shape, so its centroid moves as its points' middle is
		// projected to move, frame to frame, within a pixel of rasterisation and perspective.
		double TotalMotion = 0.0;
		for (int32 Sample = 1; Sample < Images.Num(); ++Sample)
		{
			SCOPED_TRACE(Sample);
			ASSERT_GT(Images[Sample].Count(IsCovered), 50) << Images[Sample].Save("Frame");
			const FVector2D Drawn = CoveredCentroid(Images[Sample]) - CoveredCentroid(Images[Sample - 1]);
			const FVector2D Projected = ProjectedCentre(Cages[Sample], WorldToClip) - ProjectedCentre(Cages[Sample - 1], WorldToClip);
			EXPECT_NEAR(Drawn.X, Projected.X, 1.0) << Images[Sample].Save("Frame");
			EXPECT_NEAR(Drawn.Y, Projected.Y, 1.0) << Images[Sample].Save("Frame");
			TotalMotion += std::abs(Projected.X);
		}
		EXPECT_GT(TotalMotion, 10.0) << "the cache moves far enough across the image for the comparison to mean something";
	}

	TEST_F(SubdivPlaybackImageTest, FramesDecodedAheadDrawTheSameImagesAsFramesDecodedOnRequest)
	{
		if (!CookTranslatedMesh())
		{
			return;
		}
		const FSceneViewFraming Framing = FrameCages(ReadCages());
		IConsoleVariable* Prefetch = IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.Alembic.PrefetchFrames"));
		const int32 PrefetchBefore = Prefetch->GetInt();
		Prefetch->Set(0);
		const TArray<FRenderedTestImage> Off = PlayEverySample(Framing);
		Prefetch->Set(3);
		const TArray<FRenderedTestImage> On = PlayEverySample(Framing);
		Prefetch->Set(PrefetchBefore);
		ASSERT_EQ(Off.Num(), On.Num());
		for (int32 Sample = 0; Sample < Off.Num(); ++Sample)
		{
			SCOPED_TRACE(Sample);
			ASSERT_EQ(Off[Sample].Pixels.Num(), On[Sample].Pixels.Num());
			EXPECT_EQ(FMemory::Memcmp(Off[Sample].Pixels.GetData(), On[Sample].Pixels.GetData(), Off[Sample].Pixels.Num() * sizeof(FColor)), 0)
				<< Off[Sample].Save("PrefetchOff") << " " << On[Sample].Save("PrefetchOn");
		}
	}
} // namespace
