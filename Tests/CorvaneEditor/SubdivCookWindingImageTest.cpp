// One closed cube cooked through every cook road and drawn by the renderer at the default console
// variables: each cook must show the cube's outside, lit where it faces the light, as the Alembic
// cook of the same cube does; and the host importer's render triangles, which the skeletal and static
// cooks take their winding from, follow the engine's front-face convention.

#include "CorvaneProgramTestSupport.h"
#include "CoreGlobals.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FbxMeshImporter.h"
#include "GameFramework/Actor.h"
#include "MeshBuild.h"
#include "MeshDescription.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SceneViewFraming.h"
#include "StaticMeshAttributes.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivMeshAssetTestSupport.h"
#include "SubdivRenderImageTestSupport.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"
#include "Tests/RendererTestControl.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

namespace
{
	constexpr int32 CookedLevel = 2;
	/** What the renderer gives a surface facing away from its light, as a share of the base colour. */
	constexpr double AmbientLight = 0.25;

	/** The ways an asset comes to hold the cube. */
	enum class ECookRoad : uint8
	{
		Alembic,
		FbxNewAsset,
		FbxOverAlembic,
		FbxOverSkeletal,
		SkeletalFromImport,
	};

	struct FCookRoadCase
	{
		const char* Name;
		ECookRoad Road;
	};

	const FCookRoadCase CookRoads[] = {
		{"CookFromAlembic", ECookRoad::Alembic},
		{"CookFromFbx on a new asset", ECookRoad::FbxNewAsset},
		{"CookFromFbx over an Alembic cook", ECookRoad::FbxOverAlembic},
		{"CookFromFbx over a skeletal cook", ECookRoad::FbxOverSkeletal},
		{"CookFromSkeletalMesh of an imported mesh", ECookRoad::SkeletalFromImport},
	};

	/** An image and the brightness its surface would have under the ambient term alone. */
	struct FCookedImage
	{
		FRenderedTestImage Image;
		double AmbientBrightness = 0.0;
		/** The mean brightness of the covered pixels as a share of the base colour's full light. */
		double MeanLight = 0.0;
	};

	/** The rendered scene, and the cube of WriteCubeFbx both as that FBX file and as an Alembic cache with the same points. */
	class SubdivCookWindingImageTest : public FSubdivRenderedSceneTest
	{
	protected:
		virtual void SetUp() override
		{
			FSubdivRenderedSceneTest::SetUp();
			if (IsSkipped() || HasFatalFailure())
			{
				return;
			}
			Dir = MakeMeshTestDir("CookWinding");
			FbxPath = FString(UTF8_TO_TCHAR(WriteCubeFbx(Dir).c_str()));
			AbcPath = FString(UTF8_TO_TCHAR(WriteCubeCache(Dir).c_str()));
		}

		virtual void TearDown() override
		{
			FSubdivRenderedSceneTest::TearDown();
			if (!Dir.empty())
			{
				std::filesystem::remove_all(Dir);
			}
		}

		/** The cube imported as a skeletal mesh by the host's FBX importer; null fails the test. */
		USkeletalMesh* ImportSkeletalCube()
		{
			FString Error;
			USkeletalMesh* Mesh = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(FbxPath,
				CreatePackage(*FString::Printf(TEXT("/Game/CookWinding/Skeletal%d"), ++AssetSerial)), TEXT("Cube"), RF_Public, Error);
			EXPECT_NE(Mesh, nullptr) << TCHAR_TO_UTF8(*Error);
			return Mesh;
		}

		/** A new asset holding the cube, cooked to CookedLevel through Road (after the cooks it re-cooks); null fails the test. */
		USubdivInfo* CookThrough(ECookRoad Road)
		{
			USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage(), *FString::Printf(TEXT("CookWindingCube%d"), ++AssetSerial));
			FLogCapture Log;
			bool bCooked = false;
			switch (Road)
			{
			case ECookRoad::Alembic:
				bCooked = USubdivCookBPF::CookFromAlembic(AbcPath, CookedLevel, Info);
				break;
			case ECookRoad::FbxNewAsset:
				bCooked = USubdivCookBPF::CookFromFbx(FbxPath, CookedLevel, Info);
				break;
			case ECookRoad::FbxOverAlembic:
				bCooked = USubdivCookBPF::CookFromAlembic(AbcPath, CookedLevel, Info) && USubdivCookBPF::CookFromFbx(FbxPath, CookedLevel, Info);
				break;
			case ECookRoad::FbxOverSkeletal:
				if (USkeletalMesh* Mesh = ImportSkeletalCube())
				{
					bCooked = USubdivCookBPF::CookFromSkeletalMesh(Mesh, CookedLevel, Info) && USubdivCookBPF::CookFromFbx(FbxPath, CookedLevel, Info);
				}
				break;
			case ECookRoad::SkeletalFromImport:
				if (USkeletalMesh* Mesh = ImportSkeletalCube())
				{
					bCooked = USubdivCookBPF::CookFromSkeletalMesh(Mesh, CookedLevel, Info);
				}
				break;
			}
			EXPECT_TRUE(bCooked) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
			return bCooked ? Info : nullptr;
		}

		/**
		 * Asset at Level on a component of its own, as a frame of the engine draws it: the world ticks
		 * (an Alembic cook plays its cache's first frame), then one view family looks down at the cube
		 * from the front left, the light above and behind the camera.
		 */
		FCookedImage Render(USubdivInfo& Asset, int32 Level)
		{
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
			Component->SubdivInfo = &Asset;
			Component->SubdivLevel = Level;
			Actor->SetRootComponent(Component);
			Component->RegisterComponent();
			World->Tick(LEVELTICK_All, 1.0f / 24.0f);
			++GFrameCounter;
			FRendererTestControl::Reset();
			// The cube the FBX reader makes of WriteCubeFbx's file: [-1, 0] x [0, 1] x [0, 1].
			const FBoxSphereBounds CubeBounds(FVector(-0.5, 0.5, 0.5), FVector(0.5, 0.5, 0.5), std::sqrt(0.75));
			const FSceneViewFraming Framing = FrameBoundsInView(CubeBounds, FVector(1.0, 0.7, -0.5), FIntPoint(ImageSize, ImageSize), 0.5);
			FCookedImage Result;
			Result.Image = RenderTestImage(*Target, World->Scene, Framing);
			const TArray<FRendererDrawnBatch> Batches = FRendererTestControl::GetDrawnBatches();
			EXPECT_FALSE(Batches.IsEmpty()) << "the surface is drawn";
			if (!Batches.IsEmpty())
			{
				const FLinearColor& Base = Batches.Last().BaseColor;
				const double FullLight = 255.0 * (Base.R + Base.G + Base.B) / 3.0;
				Result.AmbientBrightness = AmbientLight * FullLight;
				Result.MeanLight = FullLight > 0.0 ? Result.Image.MeanBrightness(IsCovered) / FullLight : 0.0;
			}
			Actor->Destroy();
			World->SendAllEndOfFrameUpdates();
			return Result;
		}

		std::filesystem::path Dir;
		FString FbxPath;
		FString AbcPath;
		static inline int32 AssetSerial = 0;
	};

	TEST_F(SubdivCookWindingImageTest, EveryCookRoadDrawsTheCubesLitOutsideAsTheAlembicCookDoes)
	{
		TArray<FCookedImage> AlembicImages;
		for (const FCookRoadCase& Case : CookRoads)
		{
			SCOPED_TRACE(Case.Name);
			USubdivInfo* Asset = CookThrough(Case.Road);
			ASSERT_NE(Asset, nullptr);
			for (int32 Level = 1; Level <= CookedLevel; ++Level)
			{
				SCOPED_TRACE("level " + std::to_string(Level));
				const FCookedImage Drawn = Render(*Asset, Level);
				const std::string Label = std::string(Case.Name) + " level " + std::to_string(Level);
				const double MeanBrightness = Drawn.Image.MeanBrightness(IsCovered);
				std::string Key = "MeanBrightness " + Label;
				std::replace_if(
					Key.begin(), Key.end(), [](char C) { return !std::isalnum(static_cast<unsigned char>(C)); }, '_');
				RecordProperty(Key, std::to_string(MeanBrightness));
				ASSERT_GT(Drawn.Image.Count(IsCovered), 1500) << Drawn.Image.Save(Label.c_str());
				// The top and the side towards the light are lit well above the ambient term; drawn inside
				// out, every visible face gets the ambient term alone.
				EXPECT_GT(MeanBrightness, 1.6 * Drawn.AmbientBrightness) << "ambient alone is " << Drawn.AmbientBrightness << ": " << Drawn.Image.Save(Label.c_str());
				EXPECT_TRUE(Drawn.Image.ShowsTheNearFacesLitFromAbove(IsCovered)) << Drawn.Image.Save(Label.c_str());
				if (Case.Road == ECookRoad::Alembic)
				{
					AlembicImages.Add(Drawn);
					continue;
				}
				ASSERT_EQ(AlembicImages.Num(), CookedLevel) << "the Alembic cook is drawn first";
				// The same surface seen the same way: pixel by pixel, the light matches the Alembic cook's.
				const FCookedImage& Reference = AlembicImages[Level - 1];
				const double FullLight = Drawn.AmbientBrightness / AmbientLight;
				const double ReferenceFullLight = Reference.AmbientBrightness / AmbientLight;
				int32 NumDifferent = 0;
				for (int32 Index = 0; Index < Drawn.Image.Pixels.Num(); ++Index)
				{
					const FColor& Pixel = Drawn.Image.Pixels[Index];
					const FColor& Expected = Reference.Image.Pixels[Index];
					if (IsCovered(Pixel) != IsCovered(Expected))
					{
						++NumDifferent;
						continue;
					}
					const double Light = (Pixel.R + Pixel.G + Pixel.B) / 3.0 / FullLight;
					const double ExpectedLight = (Expected.R + Expected.G + Expected.B) / 3.0 / ReferenceFullLight;
					NumDifferent += IsCovered(Pixel) && std::abs(Light - ExpectedLight) > 0.05 ? 1 : 0;
				}
				EXPECT_LT(NumDifferent, Reference.Image.Count(IsCovered) / 50)
					<< Drawn.Image.Save(Label.c_str()) << " vs " << Reference.Image.Save(("Alembic level " + std::to_string(Level)).c_str());
				EXPECT_NEAR(Drawn.MeanLight, Reference.MeanLight, 0.02);
			}
		}
	}

	/** Counts of render triangles by how their corner-order cross product meets their corners' normals. */
	struct FTriangleFacing
	{
		int32 NumAgainstNormals = 0;
		int32 NumAlongNormals = 0;
		int32 NumOther = 0;
	};

	/** Tallies Geometry's triangles: against when the cross product opposes all three corner normals, along when it follows all three. */
	FTriangleFacing CountTriangleFacing(const FMeshBuildGeometry& Geometry)
	{
		FTriangleFacing Facing;
		for (int32 First = 0; First + 2 < Geometry.Indices.Num(); First += 3)
		{
			const FVector3f P0 = Geometry.Positions[Geometry.Indices[First]];
			const FVector3f Cross = (Geometry.Positions[Geometry.Indices[First + 1]] - P0) ^ (Geometry.Positions[Geometry.Indices[First + 2]] - P0);
			bool bAgainst = true;
			bool bAlong = true;
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const float Dot = Cross | Geometry.Normals[Geometry.Indices[First + Corner]];
				bAgainst &= Dot < 0.0f;
				bAlong &= Dot > 0.0f;
			}
			Facing.NumAgainstNormals += bAgainst ? 1 : 0;
			Facing.NumAlongNormals += bAlong ? 1 : 0;
			Facing.NumOther += !bAgainst && !bAlong ? 1 : 0;
		}
		return Facing;
	}

	TEST(SubdivCookWinding, ImportedRenderTrianglesOfEveryAssimpModelRunAgainstTheirNormals)
	{
		const std::vector<std::string> Files = ListAssimpFbxModelFiles();
		if (Files.empty())
		{
			CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, "no .fbx files under " << GetAssimpFbxModelPath());
		}
		int32 NumImported = 0;
		for (const std::string& File : Files)
		{
			SCOPED_TRACE(File);
			const FString Path(UTF8_TO_TCHAR(File.c_str()));
			FMeshDescription Description;
			TArray<FName> SlotNames;
			FString Error;
			if (!UnFbx::FFbxMeshImporter::ReadMeshDescription(Path, Description, SlotNames, Error))
			{
				continue;
			}
			// The render data each import builds, with the normals the mesh assets do not keep.
			FMeshBuildGeometry SkeletalGeometry;
			FMeshBuildGeometry StaticGeometry;
			ASSERT_TRUE(BuildMeshRenderGeometry(Description, false, SkeletalGeometry, Error)) << TCHAR_TO_UTF8(*Error);
			ASSERT_TRUE(BuildMeshRenderGeometry(Description, true, StaticGeometry, Error)) << TCHAR_TO_UTF8(*Error);
			const FString Package = FString::Printf(TEXT("/Game/CookWinding/Model%d"), NumImported++);
			USkeletalMesh* Skeletal = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(Path, CreatePackage(*(Package + TEXT("K"))), TEXT("Mesh"), RF_Public, Error);
			UStaticMesh* Static = UnFbx::FFbxMeshImporter::ImportStaticMesh(Path, CreatePackage(*(Package + TEXT("S"))), TEXT("Mesh"), RF_Public, Error);
			ASSERT_NE(Skeletal, nullptr) << TCHAR_TO_UTF8(*Error);
			ASSERT_NE(Static, nullptr) << TCHAR_TO_UTF8(*Error);
			TArray<uint32> Indices;
			Skeletal->GetResourceForRendering()->LODRenderData[0].MultiSizeIndexContainer.GetIndexBuffer()->GetCopy(Indices);
			EXPECT_EQ(Indices, SkeletalGeometry.Indices) << "the skeletal mesh draws the triangles checked here";
			Static->GetRenderData()->LODResources[0].IndexBuffer.GetCopy(Indices);
			EXPECT_EQ(Indices, StaticGeometry.Indices) << "the static mesh draws the triangles checked here";

			for (const FMeshBuildGeometry* Geometry : {&SkeletalGeometry, &StaticGeometry})
			{
				const FTriangleFacing Facing = CountTriangleFacing(*Geometry);
				const int32 NumTriangles = Geometry->Indices.Num() / 3;
				EXPECT_EQ(Facing.NumAlongNormals, 0) << "of " << NumTriangles << " triangles";
				// Only a degenerate triangle, or a corner whose smoothed normal leans over its edge, is neither.
				EXPECT_GE(Facing.NumAgainstNormals * 10, NumTriangles * 9) << Facing.NumOther << " of " << NumTriangles << " triangles are neither";
			}
		}
		EXPECT_GE(NumImported, 5);
	}

	TEST(SubdivCookWinding, TheStaticBakeOfTheImportedCubeRunsAgainstItsOutwardNormals)
	{
		const std::filesystem::path Dir = MakeMeshTestDir("CookWindingBake");
		UStaticMesh* Source = ImportStaticMeshForTest(WriteCubeFbx(Dir), TEXT("CookWindingBake/Cube"));
		ASSERT_NE(Source, nullptr);
		FLogCapture Log;
		UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Source, 2, TEXT("/Game/CookWindingBake/Baked"), false, FString());
		ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		const FMeshDescription* Description = Baked->GetMeshDescription(0);
		ASSERT_NE(Description, nullptr);
		FStaticMeshAttributes Attributes(const_cast<FMeshDescription&>(*Description));
		const TVertexAttributesRef<FVector3f> Positions = Attributes.GetVertexPositions();
		const TVertexInstanceAttributesRef<FVector3f> Normals = Attributes.GetVertexInstanceNormals();
		const FVector3f Centre(-0.5f, 0.5f, 0.5f);
		int32 NumAgainst = 0;
		int32 NumOutward = 0;
		for (int32 Polygon = 0; Polygon < Description->Polygons().Num(); ++Polygon)
		{
			const TArray<FVertexInstanceID>& Corners = Description->GetPolygonVertexInstances(FPolygonID(Polygon));
			ASSERT_EQ(Corners.Num(), 3);
			auto PositionOf = [&](int32 Corner) { return Positions.Get(Description->GetVertexInstanceVertex(Corners[Corner])); };
			const FVector3f Cross = (PositionOf(1) - PositionOf(0)) ^ (PositionOf(2) - PositionOf(0));
			NumAgainst += (Cross | Normals.Get(Corners[0])) < 0.0f ? 1 : 0;
			NumOutward += ((PositionOf(0) - Centre) | Normals.Get(Corners[0])) > 0.0f ? 1 : 0;
		}
		const int32 NumPolygons = Description->Polygons().Num();
		ASSERT_GT(NumPolygons, 0);
		EXPECT_EQ(NumAgainst, NumPolygons) << "every polygon's corner order runs against its normals";
		EXPECT_EQ(NumOutward, NumPolygons) << "the normals point out of the cube";
		std::filesystem::remove_all(Dir);
	}
} // namespace
