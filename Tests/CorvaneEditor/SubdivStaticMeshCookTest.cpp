/*
 * Tests the static mesh subdivision cook from end to end. Each fixture test writes a 3 x 3 grid
 * cube FBX into a directory named after the test and imports it as Source. It then bakes it
 * through USubdivCookBPF::CookStaticMeshToAsset, or calls CanWriteStaticMesh and
 * WriteStaticMeshAsset directly with a request from MakeRequest. FRenderSnapshot copies the LOD 0
 * positions, indices and sections, so a failed update can be compared with the mesh as it was.
 * MakeDegenerateDescription gives a description whose build the tests expect to fail with "static
 * mesh build produced no render data", which reaches the writer's failure path once the output
 * path is accepted.
 */
#include "SubdivCookBPF.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "Cook/SubdivStaticMeshWriter.h"
#include "Engine/StaticMesh.h"
#include "MeshDescription.h"
#include "Misc/PackageName.h"
#include "StaticMeshAttributes.h"
#include "SubdivAssetUserData.h"
#include "SubdivMeshAssetTestSupport.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
	/** The render data a test compares before and after: positions, indices and sections of LOD 0. */
	struct FRenderSnapshot
	{
		TArray<FVector3f> Positions;
		TArray<uint32> Indices;
		TArray<int32> SectionMaterials;
		TArray<uint32> SectionTriangles;

		// Builds the snapshot from the first LOD only; other LODs are never compared.
		static FRenderSnapshot Of(const UStaticMesh& Mesh)
		{
			FRenderSnapshot Snapshot;
			// With no render data or no LODs the snapshot stays empty, so two meshes that both
			// lack render data compare equal.
			if (!Mesh.GetRenderData() || Mesh.GetRenderData()->LODResources.IsEmpty())
			{
				return Snapshot;
			}
			const FStaticMeshLODResources& LOD = Mesh.GetRenderData()->LODResources[0];
			// Reads positions one vertex at a time from the position buffer, in buffer order, so
			// reordered vertices count as a difference.
			for (int32 Vertex = 0; Vertex < LOD.GetNumVertices(); ++Vertex)
			{
				Snapshot.Positions.Add(LOD.VertexBuffers.PositionVertexBuffer.VertexPosition(Vertex));
			}
			// Copies the whole index buffer as 32-bit values, so the comparison covers every
			// triangle's corners in order.
			LOD.IndexBuffer.GetCopy(Snapshot.Indices);
			for (const FStaticMeshSection& Section : LOD.Sections)
			{
				Snapshot.SectionMaterials.Add(Section.MaterialIndex);
				Snapshot.SectionTriangles.Add(Section.NumTriangles);
			}
			return Snapshot;
		}

		// Compares all four arrays element by element; the same triangles drawn in a different
		// order or section split are not equal.
		bool operator==(const FRenderSnapshot& Other) const
		{
			return Positions == Other.Positions && Indices == Other.Indices && SectionMaterials == Other.SectionMaterials
				&& SectionTriangles == Other.SectionTriangles;
		}
	};

	/** A description whose only triangle has all three corners on one vertex: the build keeps nothing of it. */
	FMeshDescription MakeDegenerateDescription()
	{
		// Registers the static mesh attributes first so the description has the layout a static
		// mesh build reads.
		FMeshDescription Description;
		FStaticMeshAttributes(Description).Register();
		const FVertexID Vertex = Description.CreateVertex();
		const FPolygonGroupID Group = Description.CreatePolygonGroup();
		// All three vertex instances point at the single vertex, so the one triangle has zero
		// area.
		Description.CreatePolygon(
			Group, {Description.CreateVertexInstance(Vertex), Description.CreateVertexInstance(Vertex), Description.CreateVertexInstance(Vertex)});
		return Description;
	}

	/**
	 * A 54-quad cube (3 x 3 quads a face) imported as a static mesh at /Game/<Name>/Source, with the
	 * material "CubeMat"; its generated mesh goes to /Game/<Name>/Baked.
	 */
	class SubdivStaticMeshCook : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The test name keeps each test's asset folder and disk directory apart, so no test
			// sees packages or files left by another.
			const std::string TestName = testing::UnitTest::GetInstance()->current_test_info()->name();
			Folder = FString(TEXT("/Game/")) + UTF8_TO_TCHAR(TestName.c_str());
			Dir = MakeMeshTestDir(TestName.c_str());
			// The 3 x 3 grid per face gives 6 * 9 = 54 quads, and the single material slot is
			// named CubeMat.
			FbxPath = WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat");
			// Source can come back null, so tests that use it assert on it first.
			Source = ImportStaticMeshForTest(FbxPath, *(Folder + TEXT("/Source")));
			OutputPath = Folder + TEXT("/Baked");
		}

		virtual void TearDown() override
		{
			// Only the disk directory is removed; packages created in memory under
			// /Game/<TestName> remain until garbage collection.
			std::filesystem::remove_all(Dir);
		}

		FSubdivStaticMeshWriteRequest MakeRequest() const
		{
			// Materials are copied from the source and the level defaults to 1; tests change
			// single fields on the returned copy.
			FSubdivStaticMeshWriteRequest Request;
			Request.SourceMesh = Source;
			Request.OutputPackagePath = OutputPath;
			Request.Materials = Source->GetStaticMaterials();
			Request.Level = 1;
			return Request;
		}

		UStaticMesh* Bake(int32 Level, bool bNanite = false)
		{
			// The empty override makes the cook take the FBX path recorded at import, as the
			// missing-input cases show.
			return USubdivCookBPF::CookStaticMeshToAsset(Source, Level, OutputPath, bNanite, FString());
		}

		FString Folder;
		FString OutputPath;
		std::filesystem::path Dir;
		std::string FbxPath;
		UStaticMesh* Source = nullptr;
	};
}

// Level 2 splits each quad into 16 quads, or 32 triangles, so 54 * 32 = 1728.
TEST_F(SubdivStaticMeshCook, LevelTwoOfTheQuadCubeCreatesALinkedMeshOf1728Triangles)
{
	ASSERT_NE(Source, nullptr);
	TArray<UObject*> Announced;
	// Records every asset the registry announces as created in memory during the bake.
	const FDelegateHandle Handle = IAssetRegistry::Get()->OnInMemoryAssetCreated().AddLambda([&Announced](UObject* Asset) { Announced.Add(Asset); });
	FLogCapture Log;
	UStaticMesh* Baked = Bake(2);
	// The handler is removed before the assertions, so later code never calls a lambda that holds
	// a reference to this local array.
	IAssetRegistry::Get()->OnInMemoryAssetCreated().Remove(Handle);
	ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	// The object takes the last segment of the package path as its name, giving
	// /Game/<Test>/Baked.Baked.
	EXPECT_EQ(Baked->GetPathName(), OutputPath + TEXT(".Baked"));
	EXPECT_EQ(Baked->GetNumTriangles(0), 1728);
	// Exactly one announcement is expected, and it must be for the baked mesh.
	EXPECT_EQ(Announced, TArray<UObject*>({Baked}));
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));

	// The link runs both ways: the source records the generated mesh and level, and the generated
	// mesh records its source.
	const USubdivAssetUserData* SourceLink = Source->GetAssetUserData<USubdivAssetUserData>();
	const USubdivAssetUserData* BackLink = Baked->GetAssetUserData<USubdivAssetUserData>();
	ASSERT_NE(SourceLink, nullptr);
	ASSERT_NE(BackLink, nullptr);
	EXPECT_EQ(SourceLink->GeneratedSubdivMesh.Get(), Baked);
	EXPECT_EQ(SourceLink->SubdivLevel, 2);
	EXPECT_EQ(BackLink->SourceMeshForSubdiv.Get(), Source);
	// The source package becomes dirty because it gains the link data, not only the new package.
	EXPECT_TRUE(Source->GetPackage()->IsDirty());
	EXPECT_TRUE(Baked->GetPackage()->IsDirty());

	// Static lighting reads the generated lightmap channel; the bake's build settings are applied.
	EXPECT_EQ(Baked->GetLightMapCoordinateIndex(), 1);
	// The bake copies the lightmap resolution from the source.
	EXPECT_EQ(Baked->GetLightMapResolution(), Source->GetLightMapResolution());
	ASSERT_EQ(Baked->GetNumSourceModels(), 1);
	const FMeshBuildSettings& Settings = Baked->GetSourceModel(0).BuildSettings;
	EXPECT_FALSE(Settings.bRecomputeNormals);
	// Tangents are recomputed with MikkTSpace, normals are kept, and lightmap UVs are generated
	// from channel 0 into channel 1.
	EXPECT_TRUE(Settings.bUseMikkTSpace && Settings.bRecomputeTangents && Settings.bRemoveDegenerates && Settings.bGenerateLightmapUVs);
	EXPECT_EQ(Settings.SrcLightmapIndex, 0);
	EXPECT_EQ(Settings.DstLightmapIndex, 1);
	EXPECT_FALSE(Baked->IsNaniteEnabled());
	ASSERT_EQ(Baked->GetStaticMaterials().Num(), 1);
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("CubeMat")));
}

TEST_F(SubdivStaticMeshCook, LevelOneThenTwoRewritesTheSameObjectWithNanite)
{
	// Level 1 turns each quad into 4 quads, or 8 triangles: 8 * 54 = 432.
	UStaticMesh* First = Bake(1);
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->GetNumTriangles(0), 8 * 54);
	// Baking to the same output path again returns the same object instead of creating a second
	// one, now with Nanite turned on.
	UStaticMesh* Second = Bake(2, true);
	EXPECT_EQ(Second, First);
	EXPECT_EQ(Second->GetNumTriangles(0), 32 * 54);
	EXPECT_TRUE(Second->IsNaniteEnabled());
	// The source's link records the newest level.
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>()->SubdivLevel, 2);
}

TEST_F(SubdivStaticMeshCook, AFailedBuildWritesNothingAndLinksNothing)
{
	FLogCapture Log;
	// A negative level makes BuildAllLevels refuse, so the cook stops before any package is
	// created.
	EXPECT_EQ(Bake(-1), nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("CookStaticMeshToAsset: BuildAllLevels failed: "))) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(FindPackage(nullptr, *OutputPath), nullptr);
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>(), nullptr);
}

TEST_F(SubdivStaticMeshCook, CanWriteAndWriteAgreeOnFreeForeignAndUnmountedPaths)
{
	FString Error;
	// Checks a free path first; CanWriteStaticMesh must not create the package.
	EXPECT_TRUE(CanWriteStaticMesh(MakeRequest(), Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(FindPackage(nullptr, *OutputPath), nullptr);

	FSubdivStaticMeshWriteRequest Unmounted = MakeRequest();
	Unmounted.OutputPackagePath = TEXT("/NotMounted/Baked");
	EXPECT_FALSE(CanWriteStaticMesh(Unmounted, Error));
	EXPECT_TRUE(Error.Contains(TEXT("'/NotMounted/Baked' is not a valid asset path: "))) << TCHAR_TO_UTF8(*Error);
	FString WriteError;
	// A degenerate description would fail later with the build error, so getting the path error
	// here shows the writer checks the path before it builds.
	EXPECT_EQ(WriteStaticMeshAsset(MakeDegenerateDescription(), Unmounted, WriteError), nullptr);
	EXPECT_EQ(WriteError, Error);

	// A mesh already at the output path, with no link back to Source, stands for an asset the cook
	// did not generate.
	UStaticMesh* Foreign = NewObject<UStaticMesh>(CreatePackage(*OutputPath), TEXT("Baked"), RF_Public | RF_Standalone);
	EXPECT_FALSE(CanWriteStaticMesh(MakeRequest(), Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("'%s' already exists and was not generated from 'Source' — refusing to overwrite it"), *OutputPath));
	EXPECT_EQ(WriteStaticMeshAsset(MakeDegenerateDescription(), MakeRequest(), WriteError), nullptr);
	EXPECT_EQ(WriteError, Error);

	FLogCapture Log;
	EXPECT_EQ(Bake(2), nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("CookStaticMeshToAsset: '") + OutputPath + TEXT("' already exists and was not generated")));
	// The refusal leaves both the existing mesh and the source without link data.
	EXPECT_EQ(Foreign->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>(), nullptr);
}

TEST_F(SubdivStaticMeshCook, AForeignMeshOnlyOnDiskIsRefusedAndLeftAsItWas)
{
	const FString Root = TEXT("/BakeDisk/");
	const std::filesystem::path Content = Dir / "Content";
	std::filesystem::create_directories(Content);
	// Mounts a fresh root on the test's Content directory, so the package can be saved to disk and
	// then found again by path.
	FPackageName::RegisterMountPoint(Root, FString(UTF8_TO_TCHAR(Content.c_str())));
	const FString Path = Root + TEXT("Foreign");
	{
		UStaticMesh* Foreign = NewObject<UStaticMesh>(CreatePackage(*Path), TEXT("Foreign"), RF_Public | RF_Standalone);
		FSavePackageArgs Args;
		// The mesh is saved to disk before it is removed from memory.
		ASSERT_TRUE(UPackage::SavePackage(Foreign->GetPackage(), Foreign, *FPackageName::LongPackageNameToFilename(Path, FPackageName::GetAssetPackageExtension()), Args));
		// Clearing Public and Standalone and marking the mesh and its package as garbage lets the
		// collection below drop them, while Source keeps its Standalone flag.
		Foreign->ClearFlags(RF_Public | RF_Standalone);
		Foreign->MarkAsGarbage();
		Foreign->GetPackage()->MarkAsGarbage();
	}
	// The editor keeps standalone assets (the source) through a collection.
	CollectGarbage(RF_Standalone);
	// The package is now only on disk, so the cook must load it to see that it already exists.
	ASSERT_EQ(FindPackage(nullptr, *Path), nullptr);

	FLogCapture Log;
	EXPECT_EQ(USubdivCookBPF::CookStaticMeshToAsset(Source, 1, Path, false, FString()), nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("' already exists and was not generated from 'Source' — refusing to overwrite it")))
		<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	// After the refusal the package is in memory again, which shows the cook loaded it from disk
	// to check it.
	UPackage* Loaded = FindPackage(nullptr, *Path);
	ASSERT_NE(Loaded, nullptr);
	UStaticMesh* Foreign = FindObject<UStaticMesh>(Loaded, TEXT("Foreign"));
	ASSERT_NE(Foreign, nullptr);
	EXPECT_EQ(Foreign->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	FPackageName::UnRegisterMountPoint(Root, FString(UTF8_TO_TCHAR(Content.c_str())));
}

TEST_F(SubdivStaticMeshCook, AnUpdateWhoseBuildProducesNothingRestoresThePreviousMeshExactly)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	// Clearing the dirty flag lets the test notice whether the failed update touches the package.
	Baked->GetPackage()->SetDirtyFlag(false);
	const FRenderSnapshot Before = FRenderSnapshot::Of(*Baked);
	const TArray<FStaticMaterial> MaterialsBefore = Baked->GetStaticMaterials();
	const FMeshBuildSettings SettingsBefore = Baked->GetSourceModel(0).BuildSettings;
	const int32 DescriptionVerticesBefore = Baked->GetMeshDescription(0)->Vertices().Num();

	FSubdivStaticMeshWriteRequest Request = MakeRequest();
	// Nanite and a different material set are requested, so any settings applied before the build
	// fails would show below.
	Request.bNanite = true;
	Request.Materials = {FStaticMaterial(nullptr, FName(TEXT("Other")))};
	FString Error;
	EXPECT_EQ(WriteStaticMeshAsset(MakeDegenerateDescription(), Request, Error), nullptr);
	EXPECT_EQ(Error, TEXT("static mesh build produced no render data"));

	// The same object is still in the package under the same name, not a replacement.
	EXPECT_EQ(FindObject<UStaticMesh>(Baked->GetPackage(), TEXT("Baked")), Baked);
	EXPECT_TRUE(FRenderSnapshot::Of(*Baked) == Before);
	// Still the level 1 count, 8 * 54 = 432.
	EXPECT_EQ(Baked->GetNumTriangles(0), 8 * 54);
	EXPECT_EQ(Baked->GetStaticMaterials().Num(), MaterialsBefore.Num());
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialSlotName, MaterialsBefore[0].MaterialSlotName);
	EXPECT_FALSE(Baked->IsNaniteEnabled());
	EXPECT_EQ(Baked->GetSourceModel(0).BuildSettings, SettingsBefore);
	EXPECT_EQ(Baked->GetMeshDescription(0)->Vertices().Num(), DescriptionVerticesBefore);
	EXPECT_FALSE(Baked->GetPackage()->IsDirty());
}

TEST_F(SubdivStaticMeshCook, AFailedCreateCleansUpSoARetryToTheSamePathIsNotRefused)
{
	FString Error;
	// The writer is asked to create a new mesh at a free path, and the build fails.
	EXPECT_EQ(WriteStaticMeshAsset(MakeDegenerateDescription(), MakeRequest(), Error), nullptr);
	EXPECT_EQ(Error, TEXT("static mesh build produced no render data"));
	// The package may remain after the failure, but it must hold no object named Baked and must
	// not be marked dirty.
	if (UPackage* Package = FindPackage(nullptr, *OutputPath))
	{
		EXPECT_EQ(FindObject<UObject>(Package, TEXT("Baked")), nullptr);
		EXPECT_FALSE(Package->IsDirty());
	}
	// Without that cleanup, a leftover object at the path would be refused as foreign when the
	// cook is tried again.
	EXPECT_TRUE(CanWriteStaticMesh(MakeRequest(), Error)) << TCHAR_TO_UTF8(*Error);
	UStaticMesh* Baked = Bake(2);
	ASSERT_NE(Baked, nullptr);
	EXPECT_EQ(Baked->GetNumTriangles(0), 1728);
}

TEST_F(SubdivStaticMeshCook, ASourceWithoutMaterialsGetsOneDefaultSlot)
{
	// The source gets an empty material list to check the fallback.
	Source->SetStaticMaterials({});
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	ASSERT_EQ(Baked->GetStaticMaterials().Num(), 1);
	// The single fallback slot is named Default, has no material and has no imported slot name.
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("Default")));
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialInterface, nullptr);
	EXPECT_EQ(Baked->GetStaticMaterials()[0].ImportedMaterialSlotName, NAME_None);
}

TEST_F(SubdivStaticMeshCook, UnreadableRenderDataStillCooksWithAWarning)
{
	// Removing the source's render data leaves nothing to read the winding from; the cook is
	// expected to go on with one warning and the full 1728 triangles.
	Source->SetRenderData(nullptr);
	FLogCapture Log;
	UStaticMesh* Baked = Bake(2);
	ASSERT_NE(Baked, nullptr);
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("CookStaticMeshToAsset: no static LOD0 render data, winding transfer skipped")), 1);
	EXPECT_EQ(Baked->GetNumTriangles(0), 1728);
}

TEST_F(SubdivStaticMeshCook, RefusesMissingInputsWithTheirMessages)
{
	struct FCase
	{
		// Name labels the case in failure output; Override is the FBX path passed in place of the
		// import path.
		const char* Name;
		UStaticMesh* Mesh;
		FString Output;
		FString Override;
		const TCHAR* Error;
	};
	// A mesh created directly in the transient package has no import path.
	UStaticMesh* NotImported = NewObject<UStaticMesh>(GetTransientPackage());
	const FCase Cases[] = {
		{"null mesh", nullptr, OutputPath, FString(), TEXT("CookStaticMeshToAsset: null Mesh")},
		{"no output", Source, FString(), FString(), TEXT("CookStaticMeshToAsset: no output package path")},
		{"no FBX path", NotImported, OutputPath, FString(), TEXT("CookStaticMeshToAsset: no source FBX path (import path empty and no override)")},
		{"missing FBX", Source, OutputPath, TEXT("/no/such/file.fbx"), TEXT("CookStaticMeshToAsset: FBX cage read failed: FBX not found: /no/such/file.fbx")},
	};
	// Each case gets its own log capture, so each expects exactly its one error line.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		EXPECT_EQ(USubdivCookBPF::CookStaticMeshToAsset(Case.Mesh, 1, Case.Output, false, Case.Override), nullptr);
		// The whole error output must equal the single message followed by a newline, so an extra
		// error line also fails the case.
		EXPECT_EQ(Log.Messages(ELogVerbosity::Error), FString(Case.Error) + TEXT("\n")) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	}
	// None of the refused cooks may create the output package.
	EXPECT_EQ(FindPackage(nullptr, *OutputPath), nullptr);
}

namespace
{
	/** Triangles of LOD 0 per material index, over MaterialCount slots. */
	std::vector<uint32> TrianglesPerMaterial(const UStaticMesh& Mesh, int32 MaterialCount)
	{
		// One counter per material slot, starting at zero.
		std::vector<uint32> Counts(MaterialCount, 0);
		const FRenderSnapshot Snapshot = FRenderSnapshot::Of(Mesh);
		for (int32 Section = 0; Section < Snapshot.SectionMaterials.Num(); ++Section)
		{
			// Material indices outside [0, MaterialCount) are dropped; sections that share a
			// material add together.
			if (Snapshot.SectionMaterials[Section] >= 0 && Snapshot.SectionMaterials[Section] < MaterialCount)
			{
				Counts[Snapshot.SectionMaterials[Section]] += Snapshot.SectionTriangles[Section];
			}
		}
		return Counts;
	}
}

// The slot names no longer name the FBX materials, so only the render data can tell which face wears which.
TEST(SubdivStaticMeshCookSpider, RenamedSlotsTakeTheirFacesFromTheRenderData)
{
	// The model comes from an external test resource set and may be missing.
	const std::filesystem::path Spider = GetAssimpFbxModelPath() / "spider.fbx";
	if (!std::filesystem::is_regular_file(Spider))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, Spider.string());
	}
	UStaticMesh* Source = ImportStaticMeshForTest(Spider.string(), TEXT("/Game/SpiderRenamed/Source"));
	ASSERT_NE(Source, nullptr);
	TArray<FStaticMaterial> Slots = Source->GetStaticMaterials();
	ASSERT_EQ(Slots.Num(), 4);
	for (int32 Slot = 0; Slot < Slots.Num(); ++Slot)
	{
		// Renames every slot so that no slot name still matches a material name in the FBX.
		Slots[Slot].MaterialSlotName = FName(*FString::Printf(TEXT("Renamed%d"), Slot));
	}
	Source->SetStaticMaterials(Slots);

	FLogCapture Log;
	UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Source, 1, TEXT("/Game/SpiderRenamed/Baked"), false, FString());
	ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	// The per-material triangle counts after one level, read from the sections, show which faces
	// each slot received.
	EXPECT_EQ(TrianglesPerMaterial(*Baked, 4), (std::vector<uint32>{5656, 1560, 456, 480}));
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	ASSERT_EQ(Baked->GetStaticMaterials().Num(), 4);
	// Slot names are kept as renamed on the baked mesh.
	EXPECT_EQ(Baked->GetStaticMaterials()[3].MaterialSlotName, FName(TEXT("Renamed3")));
}

TEST_F(SubdivStaticMeshCook, ACageThatMatchesNoRenderVertexIsBakedWithTheMapWarning)
{
	// A 2 x 2 grid's edge midpoints lie between the 3 x 3 grid's render vertices.
	const std::string Coarser = WriteGridCubeFbx(Dir / "CoarserCube.fbx", 2, "CubeMat");
	FLogCapture Log;
	// The coarser cube is passed as the override cage for the same source mesh.
	UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Source, 1, OutputPath, false, UTF8_TO_TCHAR(Coarser.c_str()));
	ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("CookStaticMeshToAsset: cage->render map failed, winding transfer skipped: ")), 1)
		<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	// The map failure is expected to report unmatched cage points within the same warning.
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("cage control points unmatched")), 1);
	// The triangle count comes from the override cage: 6 * 4 = 24 quads, times 8 triangles at
	// level 1, gives 192.
	EXPECT_EQ(Baked->GetNumTriangles(0), 8 * 24);
}

TEST_F(SubdivStaticMeshCook, ACageNoneOfWhosePointsLieOnTheMeshIsRefusedAndChangesNothing)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	const FRenderSnapshot Before = FRenderSnapshot::Of(*Baked);
	// Turned a quarter of a right angle, fitted into the cube's bounds, no corner of the grid lands on one of the mesh's.
	FGridCubeScene Turned;
	// Yaw of 45 degrees about the vertical axis.
	Turned.Rotation = {0.0, 0.0, 45.0};
	const std::string Other = WriteGridCubeFbx(Dir / "TurnedCube.fbx", 3, "CubeMat", Turned);

	FLogCapture Log;
	EXPECT_EQ(USubdivCookBPF::CookStaticMeshToAsset(Source, 2, OutputPath, false, UTF8_TO_TCHAR(Other.c_str())), nullptr);
	// A closed cube of 54 quads has 108 edges, so by Euler's formula 2 - 54 + 108 = 56 points, and
	// all 56 fail to match.
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("CookStaticMeshToAsset: static read failed: cage->render map failed: 56/56 cage control points unmatched")), 1)
		<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	// Unlike the coarse cage, which is only warned about, a cage with no points matched is an
	// error, and no winding warning is given.
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("winding transfer skipped")), 0);
	EXPECT_TRUE(FRenderSnapshot::Of(*Baked) == Before);
	// The link still records level 1 because the level 2 update was refused.
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>()->SubdivLevel, 1);
}

TEST_F(SubdivStaticMeshCook, AFailedUpdateGivesBackTheLightmapSettings)
{
	UStaticMesh* Baked = Bake(1);
	ASSERT_NE(Baked, nullptr);
	// A resolution above zero makes the +24 below differ from the source's value.
	ASSERT_GT(Source->GetLightMapResolution(), 0);
	// Settings the update would overwrite: it always sets channel 1 and the source's resolution.
	Baked->SetLightMapCoordinateIndex(0);
	Baked->SetLightMapResolution(Source->GetLightMapResolution() + 24);
	FString Error;
	// A failed update of the existing mesh.
	EXPECT_EQ(WriteStaticMeshAsset(MakeDegenerateDescription(), MakeRequest(), Error), nullptr);
	EXPECT_EQ(Error, TEXT("static mesh build produced no render data"));
	// The channel and resolution set by hand come back unchanged, not the values the update would
	// have set.
	EXPECT_EQ(Baked->GetLightMapCoordinateIndex(), 0);
	EXPECT_EQ(Baked->GetLightMapResolution(), Source->GetLightMapResolution() + 24);
}
