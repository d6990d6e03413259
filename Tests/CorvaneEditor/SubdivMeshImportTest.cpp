/*
 * Imports FBX models as static and skeletal meshes through the FBX mesh importer and checks them
 * against the cage that the subdiv FBX reader builds from the same file. The checks cover triangle
 * counts, material slots, point placement in each axis system, and the cook's map from cage points
 * to render vertices. The helpers count triangles, derive one package path per file and mesh kind,
 * and save and then collect assets so that later loads must read from disk. The two round-trip
 * tests register a mount point before importing, require the source package to be gone before
 * loading, and unregister and delete the directory only at the end.
 */
#include "FbxMeshImporter.h"

#include "Cook/SubdivStencilCook.h"
#include "EditorFramework/AssetImportData.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Fbx/SubdivFbxReader.h"
#include "Materials/MaterialInterface.h"
#include "MeshDescription.h"
#include "Misc/PackageName.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SubdivAssetUserData.h"
#include "SubdivCage.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivMeshAssetTestSupport.h"
#include "StaticMeshAttributes.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace
{

	/** Triangles the cage's faces make when each is fanned from its first corner. */
	int32 CountCageTriangles(const FSubdivCage& Cage)
	{
		// Fanning a face of n corners gives n - 2 triangles: a quad gives 2 and a pentagon gives
		// 3. The clamp keeps a face of 0 to 2 corners at 0 rather than letting it subtract.
		int32 NumTriangles = 0;
		for (const int32 Corners : Cage.VertsPerFace)
		{
			NumTriangles += FMath::Max(Corners - 2, 0);
		}
		return NumTriangles;
	}

	int32 CountSkeletalTriangles(const USkeletalMesh& Mesh)
	{
		// Only LOD 0's render sections are summed, and its render data must already exist.
		int32 NumTriangles = 0;
		for (const FSkelMeshRenderSection& Section : Mesh.GetResourceForRendering()->LODRenderData[0].RenderSections)
		{
			NumTriangles += static_cast<int32>(Section.NumTriangles);
		}
		return NumTriangles;
	}

	FString PackagePathFor(const std::string& File, const TCHAR* Kind)
	{
		// The path is taken relative to the model directory, its extension is dropped, and every
		// non-alphanumeric character becomes '_'. For example, "sub/box.fbx" becomes "sub_box",
		// and with Kind "S" the result is "/Game/AssimpImport/S_sub_box". The different Kind
		// letters keep the static and skeletal packages of one file apart.
		std::string Name = std::filesystem::relative(File, GetAssimpFbxModelPath()).replace_extension().string();
		std::replace_if(
			Name.begin(), Name.end(), [](char Character) { return !std::isalnum(static_cast<unsigned char>(Character)); }, '_');
		return FString::Printf(TEXT("/Game/AssimpImport/%s_%hs"), Kind, Name.c_str());
	}

	/** Saves each asset's package under its mount point and collects them, so that only the files on disk are left. */
	void SaveAndLetGo(const TArray<UObject*>& Assets)
	{
		for (UObject* Asset : Assets)
		{
			FSavePackageArgs Args;
			// The filename comes from the package name through its registered mount point, so the
			// package must sit under a mounted root.
			const FString Filename = FPackageName::LongPackageNameToFilename(Asset->GetPackage()->GetName(), FPackageName::GetAssetPackageExtension());
			// A failed save returns from this helper at once, so later assets are neither saved
			// nor collected.
			ASSERT_TRUE(UPackage::SavePackage(Asset->GetPackage(), Asset, *Filename, Args)) << TCHAR_TO_UTF8(*Filename);
			// Clearing RF_Standalone is what lets the collection below reclaim the asset.
			// CollectGarbage(RF_Standalone) keeps every object that still has that flag.
			Asset->ClearFlags(RF_Public | RF_Standalone);
			Asset->MarkAsGarbage();
			Asset->GetPackage()->MarkAsGarbage();
		}
		CollectGarbage(RF_Standalone);
	}
}

// For every FBX model, the importer must refuse exactly the files the cage reader refuses. For
// each model it reads, both mesh kinds must be built and the skeletal cook must map each cage
// point onto a render vertex at that point's position.
TEST(SubdivMeshImport, EveryAssimpModelImportsAsBothMeshKindsAndItsSkeletalCookMatchesTheCage)
{
	const std::vector<std::string> Files = ListAssimpFbxModelFiles();
	if (Files.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, "no .fbx files under " << GetAssimpFbxModelPath());
	}
	int32 NumCooked = 0;
	for (const std::string& File : Files)
	{
		SCOPED_TRACE(File);
		const FString Path(UTF8_TO_TCHAR(File.c_str()));
		FSubdivCage Cage;
		FString Error;
		// The static import on a refused file passes RF_NoFlags and must return null.
		if (!FSubdivFbxReader::ReadCage(Path, Cage, Error))
		{
			// What the cage reader refuses, the importer refuses too: neither has a mesh to offer.
			FString ImportError;
			EXPECT_EQ(UnFbx::FFbxMeshImporter::ImportStaticMesh(Path, CreatePackage(*PackagePathFor(File, TEXT("S"))), TEXT("Mesh"), RF_NoFlags, ImportError),
				nullptr);
			continue;
		}
		UStaticMesh* Static = UnFbx::FFbxMeshImporter::ImportStaticMesh(Path, CreatePackage(*PackagePathFor(File, TEXT("S"))), TEXT("Mesh"), RF_Public, Error);
		USkeletalMesh* Skeletal =
			UnFbx::FFbxMeshImporter::ImportSkeletalMesh(Path, CreatePackage(*PackagePathFor(File, TEXT("K"))), TEXT("Mesh"), RF_Public, Error);
		ASSERT_NE(Static, nullptr) << TCHAR_TO_UTF8(*Error);
		ASSERT_NE(Skeletal, nullptr) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Static->GetAssetImportData()->GetFirstFilename(), Path);
		EXPECT_EQ(Skeletal->GetAssetImportData()->GetFirstFilename(), Path);
		// Both material counts must match the cage's material names.
		EXPECT_EQ(Skeletal->GetMaterials().Num(), Cage.MaterialNames.Num());
		EXPECT_EQ(Static->GetStaticMaterials().Num(), Cage.MaterialNames.Num());
		// The loop is bounded by both counts, so a count mismatch is reported above without
		// indexing past either array.
		for (int32 Slot = 0; Slot < Cage.MaterialNames.Num() && Slot < Skeletal->GetMaterials().Num(); ++Slot)
		{
			EXPECT_EQ(Skeletal->GetMaterials()[Slot].MaterialSlotName.ToString(), Cage.MaterialNames[Slot]);
			EXPECT_NE(Skeletal->GetMaterials()[Slot].MaterialInterface, nullptr);
		}
		// The skeletal mesh keeps every triangle; the static build drops degenerate ones.
		const int32 CageTriangles = CountCageTriangles(Cage);
		EXPECT_EQ(CountSkeletalTriangles(*Skeletal), CageTriangles);
		EXPECT_LE(Static->GetNumTriangles(0), CageTriangles);
		EXPECT_GT(Static->GetNumTriangles(0), 0);
		// Render vertices split from the cage's points, never fewer than the points used.
		EXPECT_GE(static_cast<int32>(Skeletal->GetResourceForRendering()->LODRenderData[0].GetNumVertices()), Cage.Positions.Num());

		// The cook writes into a fresh info object in the transient package, at level 1.
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		// The capture gathers the cook's error log so that a failed cook prints why.
		FLogCapture Log;
		ASSERT_TRUE(USubdivCookBPF::CookFromSkeletalMesh(Skeletal, 1, Info)) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		// This is an assertion because the loop below indexes the map by cage point.
		ASSERT_EQ(Info->CtrlPointToRenderVertex.Num(), Info->NumCageVertices);
		EXPECT_EQ(Info->NumCageVertices, Cage.Positions.Num());
		const FPositionVertexBuffer& Positions = Skeletal->GetResourceForRendering()->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer;
		EXPECT_EQ(Info->NumRenderVertices, static_cast<int32>(Positions.GetNumVertices()));
		for (int32 Point = 0; Point < Info->NumCageVertices; ++Point)
		{
			const int32 RenderVertex = Info->CtrlPointToRenderVertex[Point];
			// The index is bounds-checked before the vertex buffer is read, and the test stops at
			// the first bad one.
			ASSERT_TRUE(RenderVertex >= 0 && RenderVertex < static_cast<int32>(Positions.GetNumVertices())) << "point " << Point;
			// The importer and the cage reader place points alike, so the gather reads the point itself.
			EXPECT_LE((Positions.VertexPosition(RenderVertex) - Cage.Positions[Point]).Size(), 1e-3f) << "point " << Point;
		}
		++NumCooked;
	}
	// At least five models must cook, so a directory where most files are refused still fails.
	EXPECT_GE(NumCooked, 5);
}

TEST(SubdivMeshImport, AMaxBoxExportedYUpLandsWhereTheEngineImportsIt)
{
	const std::filesystem::path File = GetAssimpFbxModelPath() / "maxPbrMaterial_metalRough.fbx";
	if (!std::filesystem::exists(File))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, File << " is absent");
	}
	FMeshDescription Description;
	TArray<FName> SlotNames;
	FString Error;
	// Only the mesh description is read here, with no asset built.
	ASSERT_TRUE(UnFbx::FFbxMeshImporter::ReadMeshDescription(FString(UTF8_TO_TCHAR(File.c_str())), Description, SlotNames, Error))
		<< TCHAR_TO_UTF8(*Error);
	// Box001's corner (8.911, 10.982, 16.788) in metres, under PreRotation (-90, 0, 0) and Lcl Translation
	// (0.5707, 0, -0.6713) in a Y-up file: 3ds Max's (9.482, 11.653, 16.788), which the engine imports
	// as (x, -y, z) in centimetres.
	const FVector3f Expected(948.2013f, -1165.3464f, 1678.7577f);
	const TVertexAttributesRef<FVector3f> Positions = FStaticMeshAttributes(Description).GetVertexPositions();
	// Nearest starts at the float maximum so any vertex lowers it. The check passes if some vertex
	// lies within 0.01 of the expected corner.
	float Nearest = std::numeric_limits<float>::max();
	for (int32 Vertex = 0; Vertex < Description.Vertices().Num(); ++Vertex)
	{
		Nearest = FMath::Min(Nearest, (Positions.Get(FVertexID(Vertex)) - Expected).Size());
	}
	EXPECT_LT(Nearest, 0.01f);
}

// Each case writes the same turned, stretched cube under one axis system. The case then reads the
// cage, imports a skeletal mesh, cooks it, and requires each cage point's mapped render vertex to
// lie within 1e-3 of that point.
TEST(SubdivMeshImport, TheCageReaderAndTheImporterPlacePointsAlikeInEveryAxisSystem)
{
	struct FCase
	{
		const char* Name;
		FGridCubeScene Scene;
	};
	// Each axis is an index 0 to 2 with a sign of ±1. For example, Scene(1, 1, 2, 1, 0, 1) sets up
	// to +Y, front to +Z and coord to +X.
	auto Scene = [](int32 Up, int32 UpSign, int32 Front, int32 FrontSign, int32 Coord, int32 CoordSign) {
		FGridCubeScene Result;
		Result.UpAxis = Up;
		Result.UpAxisSign = UpSign;
		Result.FrontAxis = Front;
		Result.FrontAxisSign = FrontSign;
		Result.CoordAxis = Coord;
		Result.CoordAxisSign = CoordSign;
		// A turned, stretched cube: no mirror of it is the cube itself.
		Result.Translation = {5.0, -7.0, 11.0};
		Result.Rotation = {10.0, 20.0, 30.0};
		Result.Scaling = {1.0, 2.0, 3.0};
		return Result;
	};
	const FCase Cases[] = {
		{"Y up, +Z front (Maya, Blender's default export)", Scene(1, 1, 2, 1, 0, 1)},
		{"Z up, -Y front (3ds Max, the engine's own axes)", Scene(2, 1, 1, -1, 0, 1)},
		{"Z up, +Y front", Scene(2, 1, 1, 1, 0, -1)},
		{"Y up, left-handed", Scene(1, 1, 2, 1, 0, -1)},
		{"X up", Scene(0, 1, 2, 1, 1, -1)},
	};
	const std::filesystem::path Dir = MakeMeshTestDir("AxisSystems");
	int32 CaseIndex = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::string Fbx = WriteGridCubeFbx(Dir / ("Cube" + std::to_string(CaseIndex) + ".fbx"), 2, "", Case.Scene);
		const FString Path(UTF8_TO_TCHAR(Fbx.c_str()));
		FSubdivCage Cage;
		FString Error;
		ASSERT_TRUE(FSubdivFbxReader::ReadCage(Path, Cage, Error)) << TCHAR_TO_UTF8(*Error);
		USkeletalMesh* Skeletal = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(
			Path, CreatePackage(*FString::Printf(TEXT("/Game/AxisSystems/Cube%d"), CaseIndex++)), TEXT("Mesh"), RF_Public, Error);
		ASSERT_NE(Skeletal, nullptr) << TCHAR_TO_UTF8(*Error);

		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		FLogCapture Log;
		ASSERT_TRUE(USubdivCookBPF::CookFromSkeletalMesh(Skeletal, 1, Info)) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		// The map must have one entry per cage point before the loop indexes it.
		ASSERT_EQ(Info->CtrlPointToRenderVertex.Num(), Cage.Positions.Num());
		const FPositionVertexBuffer& Positions = Skeletal->GetResourceForRendering()->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer;
		for (int32 Point = 0; Point < Cage.Positions.Num(); ++Point)
		{
			EXPECT_LE((Positions.VertexPosition(Info->CtrlPointToRenderVertex[Point]) - Cage.Positions[Point]).Size(), 1e-3f) << "point " << Point;
		}
	}
}

// A missing file must give null and that exact error message, and must leave nothing named Missing
// in the package.
TEST(SubdivMeshImport, RefusesAMissingFileAndCreatesNothing)
{
	FString Error;
	UPackage* Package = CreatePackage(TEXT("/Game/AssimpImport/Missing"));
	EXPECT_EQ(UnFbx::FFbxMeshImporter::ImportSkeletalMesh(TEXT("/no/such/model.fbx"), Package, TEXT("Missing"), RF_Public, Error), nullptr);
	EXPECT_EQ(Error, TEXT("no file at /no/such/model.fbx"));
	EXPECT_EQ(FindObject<UObject>(Package, TEXT("Missing")), nullptr);
}

// A static mesh, a skeletal mesh, a cooked info and a generated mesh are saved, collected and
// loaded back. The loaded render data must match what was captured before saving, and the user
// data must still point across packages.
TEST(SubdivMeshImport, MeshAssetsRoundTripThroughPackagesWithTheirUserData)
{
	const std::filesystem::path Dir = MakeMeshTestDir("RoundTrip");
	const std::string Fbx = WriteGridCubeFbx(Dir / "GridCube.fbx", 2, "CubeMat");
	const FString Root = TEXT("/RoundTrip/");
	const FString ContentDir(UTF8_TO_TCHAR((Dir / "Content").c_str()));
	// Mapping /RoundTrip/ to Dir/Content lets SaveAndLetGo write the packages there and LoadObject
	// read them back.
	FPackageName::RegisterMountPoint(Root, ContentDir);
	// This struct holds a snapshot of LOD 0 taken before saving, for comparison after the reload.
	struct FSavedState
	{
		int32 NumVertices = 0;
		TArray<uint32> Indices;
		int32 NumSections = 0;
	};
	FSavedState StaticBefore;
	FSavedState SkeletalBefore;
	{
		UStaticMesh* Static = ImportStaticMeshForTest(Fbx, TEXT("/RoundTrip/Static"));
		FString Error;
		USkeletalMesh* Skeletal = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(FString(UTF8_TO_TCHAR(Fbx.c_str())), CreatePackage(TEXT("/RoundTrip/Skeletal")),
			TEXT("Skeletal"), RF_Public | RF_Standalone, Error);
		ASSERT_NE(Static, nullptr);
		ASSERT_NE(Skeletal, nullptr) << TCHAR_TO_UTF8(*Error);
		// The info gets its own standalone package, so it is saved as an asset that the skeletal
		// mesh's user data refers to from another package.
		USubdivInfo* Info = NewObject<USubdivInfo>(CreatePackage(TEXT("/RoundTrip/Cooked")), TEXT("Cooked"), RF_Public | RF_Standalone);
		Info->MaxLevel = 2;
		// After the reload the test expects the skeletal user data to report SubdivLevel 1,
		// although MaxLevel was set to 2 here.
		ASSERT_NE(USubdivAssetUserData::AttachOrUpdate(Skeletal, Info), nullptr);
		UStaticMesh* Generated = NewObject<UStaticMesh>(CreatePackage(TEXT("/RoundTrip/Generated")), TEXT("Generated"), RF_Public | RF_Standalone);
		// The static mesh is linked to the generated one at level 2, and the test expects that
		// level back after the reload.
		USubdivAssetUserData::LinkGeneratedMesh(Static, Generated, 2);

		const FStaticMeshLODResources& StaticLOD = Static->GetRenderData()->LODResources[0];
		// The index arrays start empty and are filled by the copies that follow.
		StaticBefore = {StaticLOD.GetNumVertices(), {}, StaticLOD.Sections.Num()};
		StaticLOD.IndexBuffer.GetCopy(StaticBefore.Indices);
		const FSkeletalMeshLODRenderData& SkeletalLOD = Skeletal->GetResourceForRendering()->LODRenderData[0];
		SkeletalBefore = {static_cast<int32>(SkeletalLOD.GetNumVertices()), {}, SkeletalLOD.RenderSections.Num()};
		SkeletalLOD.MultiSizeIndexContainer.GetIndexBuffer()->GetCopy(SkeletalBefore.Indices);

		// All four assets are saved, so every cross-package reference can resolve on load.
		SaveAndLetGo({Static, Skeletal, Info, Generated});
	}
	// This confirms the collection really removed the package, so the loads below come from disk.
	ASSERT_EQ(FindPackage(nullptr, TEXT("/RoundTrip/Static")), nullptr);

	UStaticMesh* Static = LoadObject<UStaticMesh>(nullptr, TEXT("/RoundTrip/Static.Static"));
	USkeletalMesh* Skeletal = LoadObject<USkeletalMesh>(nullptr, TEXT("/RoundTrip/Skeletal.Skeletal"));
	ASSERT_NE(Static, nullptr);
	ASSERT_NE(Skeletal, nullptr);
	ASSERT_NE(Static->GetRenderData(), nullptr);
	const FStaticMeshLODResources& StaticLOD = Static->GetRenderData()->LODResources[0];
	TArray<uint32> Indices;
	StaticLOD.IndexBuffer.GetCopy(Indices);
	EXPECT_EQ(StaticLOD.GetNumVertices(), StaticBefore.NumVertices);
	EXPECT_EQ(Indices, StaticBefore.Indices);
	EXPECT_EQ(StaticLOD.Sections.Num(), StaticBefore.NumSections);
	// The description's 24 polygons give 2 triangles each, which makes 48.
	EXPECT_EQ(Static->GetNumTriangles(0), 6 * 4 * 2);
	ASSERT_NE(Static->GetMeshDescription(0), nullptr);
	EXPECT_EQ(Static->GetMeshDescription(0)->Polygons().Num(), 6 * 4);
	EXPECT_FALSE(Static->GetSourceModel(0).BuildSettings.bRecomputeNormals);
	EXPECT_EQ(Static->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("CubeMat")));
	EXPECT_NE(Static->GetStaticMaterials()[0].MaterialInterface, nullptr);
	EXPECT_FALSE(Static->GetAssetImportData()->GetFirstFilename().IsEmpty());
	// A rebuild from the loaded description gives the render data that was saved.
	Static->Build(true);
	Static->GetRenderData()->LODResources[0].IndexBuffer.GetCopy(Indices);
	EXPECT_EQ(Indices, StaticBefore.Indices);

	ASSERT_NE(Skeletal->GetResourceForRendering(), nullptr);
	const FSkeletalMeshLODRenderData& SkeletalLOD = Skeletal->GetResourceForRendering()->LODRenderData[0];
	SkeletalLOD.MultiSizeIndexContainer.GetIndexBuffer()->GetCopy(Indices);
	EXPECT_EQ(static_cast<int32>(SkeletalLOD.GetNumVertices()), SkeletalBefore.NumVertices);
	EXPECT_EQ(Indices, SkeletalBefore.Indices);
	EXPECT_EQ(SkeletalLOD.RenderSections.Num(), SkeletalBefore.NumSections);

	const USubdivAssetUserData* SkeletalData = Skeletal->GetAssetUserData<USubdivAssetUserData>();
	ASSERT_NE(SkeletalData, nullptr);
	ASSERT_NE(SkeletalData->SubdivInfo, nullptr);
	EXPECT_EQ(SkeletalData->SubdivInfo->GetPathName(), TEXT("/RoundTrip/Cooked.Cooked"));
	EXPECT_EQ(SkeletalData->SubdivLevel, 1);
	const USubdivAssetUserData* StaticData = Static->GetAssetUserData<USubdivAssetUserData>();
	ASSERT_NE(StaticData, nullptr);
	EXPECT_EQ(StaticData->GeneratedSubdivMesh.ToSoftObjectPath().ToString(), TEXT("/RoundTrip/Generated.Generated"));
	EXPECT_EQ(StaticData->SubdivLevel, 2);

	// An assertion failure above returns before this line, leaving the mount point registered and
	// the directory in place.
	FPackageName::UnRegisterMountPoint(Root, ContentDir);
	std::filesystem::remove_all(Dir);
}

// Blender names a copied material "Material.001"; an object may not be named so, and the baked mesh refers to it from another package.
TEST(SubdivMeshImport, AMaterialNamedWithADotKeepsItsSlotNameAndStaysReferencedThroughABakeAndAReload)
{
	// The material's slot name keeps its dot, while the material object is named with an
	// underscore.
	const std::filesystem::path Dir = MakeMeshTestDir("DottedMaterial");
	const std::string Fbx = WriteGridCubeFbx(Dir / "GridCube.fbx", 2, "Material.001");
	const FString Root = TEXT("/DottedMaterial/");
	const FString ContentDir(UTF8_TO_TCHAR((Dir / "Content").c_str()));
	FPackageName::RegisterMountPoint(Root, ContentDir);
	{
		// The log is captured during the import and bake so that any warning fails the test.
		FLogCapture Log;
		UStaticMesh* Source = ImportStaticMeshForTest(Fbx, TEXT("/DottedMaterial/Source"));
		ASSERT_NE(Source, nullptr);
		ASSERT_EQ(Source->GetStaticMaterials().Num(), 1);
		EXPECT_EQ(Source->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("Material.001")));
		ASSERT_NE(Source->GetStaticMaterials()[0].MaterialInterface, nullptr);
		EXPECT_EQ(Source->GetStaticMaterials()[0].MaterialInterface->GetName(), TEXT("Material_001"));
		// The static mesh is baked at level 1 into its own package, /DottedMaterial/Baked.
		UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Source, 1, TEXT("/DottedMaterial/Baked"), false, FString());
		ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		// The bake must log no warnings at all.
		EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		SaveAndLetGo({Source, Baked});
	}
	ASSERT_EQ(FindPackage(nullptr, TEXT("/DottedMaterial/Source")), nullptr);

	FLogCapture Log;
	UStaticMesh* Baked = LoadObject<UStaticMesh>(nullptr, TEXT("/DottedMaterial/Baked.Baked"));
	ASSERT_NE(Baked, nullptr);
	// Loading the baked mesh must also warn of nothing, while its material is still resolved from
	// the source package.
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	ASSERT_EQ(Baked->GetStaticMaterials().Num(), 1);
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("Material.001")));
	ASSERT_NE(Baked->GetStaticMaterials()[0].MaterialInterface, nullptr);
	// The material stays a subobject of the source package, and the baked mesh refers to it there
	// by path.
	EXPECT_EQ(Baked->GetStaticMaterials()[0].MaterialInterface->GetPathName(), TEXT("/DottedMaterial/Source.Source:Material_001"));

	FPackageName::UnRegisterMountPoint(Root, ContentDir);
	std::filesystem::remove_all(Dir);
}
