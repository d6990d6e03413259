/*
 * Runs the corvane command-line program against a temporary project and checks both its output and
 * the packages it saves. Each test starts with ImportCookAndBake, which imports a generated
 * 3-division grid cube as a static and a skeletal mesh, cooks the skeletal one and bakes the
 * static one. LoadSaved then loads the saved files back for inspection. Refusal tests snapshot
 * every file under the project with ReadTree. Each refused command must exit with its code and
 * message, print no save line, and leave that snapshot unchanged.
 */
#include "CorvaneProgramTestSupport.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Misc/PackageName.h"
#include "SubdivAssetUserData.h"
#include "SubdivInfo.h"
#include "SubdivMeshAssetTestSupport.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/**
	 * A project with the 54-quad cube imported by the program as /Game/Meshes/CubeS (static) and
	 * /Game/Meshes/CubeK (skeletal), the skeletal one cooked at level 2 into /Game/Meshes/CubeSubdiv
	 * and the static one baked at level 2 into /Game/Meshes/CubeS_2_Subdiv.
	 */
	class SubdivMeshCommandLine : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The cube has 3 divisions, so 54 quads and 56 points, and carries one material named
			// CubeMat.
			Dir = MakeMeshTestDir(testing::UnitTest::GetInstance()->current_test_info()->name());
			Fbx = WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat");
			// The project starts with an empty Content folder, and the program saves under it.
			std::filesystem::create_directories(Dir / "Project" / "Content");
		}

		virtual void TearDown() override { std::filesystem::remove_all(Dir); }

		/** The asset Name saved by the program under Content/Meshes, loaded from its file. */
		template <typename T>
		T* LoadSaved(const std::string& Name) const
		{
			// The file is, for example, Dir/Project/Content/Meshes/CubeS.uasset, and the object
			// inside it carries the same name as the file.
			const std::filesystem::path File = Dir / "Project" / "Content" / "Meshes" / (Name + ".uasset");
			UPackage* Package = LoadPackage(nullptr, UTF8_TO_TCHAR(File.c_str()), LOAD_None);
			return Package ? FindObject<T>(Package, UTF8_TO_TCHAR(Name.c_str())) : nullptr;
		}

		struct FRefusal
		{
			std::string Args;
			int ExitCode;
			std::string Error;
		};

		/** Runs each command: it must exit with its code and error, print no save, and leave every file under the project as it was. */
		void ExpectRefusedAndUnchanged(const std::vector<FRefusal>& Refusals) const
		{
			// The snapshot is taken once before all the commands, so each command's check also
			// covers every earlier refused command.
			const std::map<std::string, std::string> Before = ReadTree(Dir / "Project");
			for (const FRefusal& Refusal : Refusals)
			{
				SCOPED_TRACE(Refusal.Args);
				const FProgramResult Result = Run(Refusal.Args);
				EXPECT_EQ(Result.ExitCode, Refusal.ExitCode) << Result.Output;
				EXPECT_TRUE(Contains(Result.Output, Refusal.Error)) << Result.Output;
				// Any "saved /" in the output would mean the program reported writing a package.
				EXPECT_FALSE(Contains(Result.Output, "saved /")) << Result.Output;
				EXPECT_TRUE(ReadTree(Dir / "Project") == Before) << "a saved package changed";
			}
		}

		// Every command is given this test's project, as --project "<Dir>/Project" followed by its
		// own arguments.
		FProgramResult Run(const std::string& Args) const { return RunCorvane("--project \"" + (Dir / "Project").string() + "\" " + Args); }

		void ImportCookAndBake()
		{
			for (const char* Kind : {"static", "skeletal"})
			{
				// Kind[1] is 't' only for "static", which gives the asset names CubeS and CubeK.
				const std::string Asset = std::string("/Game/Meshes/Cube") + (Kind[1] == 't' ? "S" : "K");
				const FProgramResult Import = Run("import fbx \"" + Fbx + "\" --" + Kind + " --asset " + Asset);
				ASSERT_EQ(Import.ExitCode, 0) << Import.Output;
				EXPECT_TRUE(Contains(Import.Output, "LOD 0: ")) << Import.Output;
			}
			const FProgramResult Cook = Run("cook skeletal /Game/Meshes/CubeK --level 2 --asset /Game/Meshes/CubeSubdiv");
			ASSERT_EQ(Cook.ExitCode, 0) << Cook.Output;
			// The cage keeps all 56 points of the imported cube.
			EXPECT_TRUE(Contains(Cook.Output, "cage: 56 points, 1 material slots; levels 0 to 2\n")) << Cook.Output;
			const FProgramResult Bake = Run("bake /Game/Meshes/CubeS --level 2");
			ASSERT_EQ(Bake.ExitCode, 0) << Bake.Output;
			// The 54 quads give 108 source triangles, and two levels multiply that by 16: 108 x 16
			// = 1728.
			EXPECT_TRUE(Contains(Bake.Output, "triangles: source 108, baked 1728\n")) << Bake.Output;
		}

		std::filesystem::path Dir;
		std::string Fbx;
	};
}

TEST_F(SubdivMeshCommandLine, ImportCookAndBakeSaveAssetsThatReloadWithTheirResults)
{
	ImportCookAndBake();
	USubdivInfo* Cooked = LoadSaved<USubdivInfo>("CubeSubdiv");
	ASSERT_NE(Cooked, nullptr);
	EXPECT_EQ(Cooked->NumCageVertices, 56);
	EXPECT_EQ(Cooked->MaxLevel, 2);
	// Every cage point must map to a render vertex within range.
	ASSERT_EQ(Cooked->CtrlPointToRenderVertex.Num(), 56);
	EXPECT_GT(Cooked->NumRenderVertices, 56);
	for (const int32 RenderVertex : Cooked->CtrlPointToRenderVertex)
	{
		EXPECT_TRUE(RenderVertex >= 0 && RenderVertex < Cooked->NumRenderVertices);
	}
	EXPECT_EQ(Cooked->Levels[2].NumRenderTriangles, 1728);
	EXPECT_EQ(Cooked->SourceSkeletalMesh.ToString(), TEXT("/Game/Meshes/CubeK.CubeK"));

	UStaticMesh* Baked = LoadSaved<UStaticMesh>("CubeS_2_Subdiv");
	UStaticMesh* Source = LoadSaved<UStaticMesh>("CubeS");
	ASSERT_NE(Baked, nullptr);
	ASSERT_NE(Source, nullptr);
	EXPECT_EQ(Baked->GetNumTriangles(0), 1728);
	EXPECT_EQ(Baked->GetLightMapCoordinateIndex(), 1);
	ASSERT_NE(Baked->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	// The user data links both ways: the baked mesh names its source, and the source names its
	// generated mesh and the level used.
	EXPECT_EQ(Baked->GetAssetUserData<USubdivAssetUserData>()->SourceMeshForSubdiv.ToString(), TEXT("/Game/Meshes/CubeS.CubeS"));
	ASSERT_NE(Source->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>()->GeneratedSubdivMesh.ToString(), TEXT("/Game/Meshes/CubeS_2_Subdiv.CubeS_2_Subdiv"));
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>()->SubdivLevel, 2);

	// A re-bake at another level rewrites the generated asset; an import over an asset needs --replace.
	const FProgramResult Rebake = Run("bake /Game/Meshes/CubeS --level 1 --out /Game/Meshes/CubeS_2_Subdiv --nanite");
	EXPECT_EQ(Rebake.ExitCode, 0) << Rebake.Output;
	EXPECT_TRUE(Contains(Rebake.Output, "triangles: source 108, baked 432\n")) << Rebake.Output;
	EXPECT_TRUE(Contains(Rebake.Output, "(Nanite flag set)")) << Rebake.Output;
	// The same import over the existing CubeK succeeds once --replace is given.
	const FProgramResult Replace = Run("import fbx \"" + Fbx + "\" --skeletal --asset /Game/Meshes/CubeK --replace");
	EXPECT_EQ(Replace.ExitCode, 0) << Replace.Output;
}

TEST_F(SubdivMeshCommandLine, BadImportsFailClearlyAndLeaveEverySavedPackageByteIdentical)
{
	ImportCookAndBake();
	const std::string Cube = "\"" + Fbx + "\"";
	ExpectRefusedAndUnchanged({
		{"import fbx /no/such/model.fbx --static --asset /Game/Meshes/New", 1, "corvane import: /no/such/model.fbx was not imported: no file at"},
		{"import fbx " + Cube + " --static --asset /Game/Meshes/CubeS", 1, "corvane import: /Game/Meshes/CubeS already exists (pass --replace"},
		{"import fbx " + Cube + " --asset /Game/Meshes/New", 2, "corvane import: say --skeletal or --static, once"},
		{"import fbx " + Cube + " --static --skeletal --asset /Game/Meshes/New", 2, "corvane import: say --skeletal or --static, once"},
		{"import fbx " + Cube + " --static --asset Meshes/New", 2, "corvane import: 'Meshes/New' is not an asset path"},
		{"import obj " + Cube + " --static --asset /Game/Meshes/New", 2, "usage: corvane [--project DIR] import fbx"},
	});
}

TEST_F(SubdivMeshCommandLine, ReplaceOverwritesOnlyAMeshOfTheImportedKind)
{
	ImportCookAndBake();
	// An empty map saved as /Game/Meshes/Level, where an import would write Level.uasset beside it.
	UWorld::InitializationValues Values;
	Values.bCreateRenderScene = false;
	UPackage* MapPackage = CreatePackage(TEXT("/Game/Meshes/Level"));
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("Level")), MapPackage, true, ERHIFeatureLevel::Num, &Values);
	World->SetFlags(RF_Public | RF_Standalone);
	FSavePackageArgs SaveArgs;
	ASSERT_TRUE(UPackage::SavePackage(MapPackage, World, UTF8_TO_TCHAR((Dir / "Project" / "Content" / "Meshes" / "Level.umap").c_str()), SaveArgs));
	World->DestroyWorld(false);
	MapPackage->MarkAsGarbage();
	CollectGarbage();

	const std::string Cube = "import fbx \"" + Fbx + "\" ";
	// A static import aimed at the skeletal CubeK gets its own message; the other mismatches name
	// the missing class and object.
	ExpectRefusedAndUnchanged({
		{Cube + "--static --asset /Game/Meshes/CubeSubdiv --replace", 1, "corvane import: /Game/Meshes/CubeSubdiv holds no StaticMesh named CubeSubdiv"},
		{Cube + "--skeletal --asset /Game/Meshes/CubeSubdiv --replace", 1, "corvane import: /Game/Meshes/CubeSubdiv holds no SkeletalMesh named CubeSubdiv"},
		{Cube + "--static --asset /Game/Meshes/CubeK --replace", 1, "corvane import: --replace overwrites only a static mesh; /Game/Meshes/CubeK was left as it was"},
		{Cube + "--skeletal --asset /Game/Meshes/CubeS --replace", 1, "corvane import: /Game/Meshes/CubeS holds no SkeletalMesh named CubeS"},
		{Cube + "--static --asset /Game/Meshes/Level --replace", 1, "corvane import: /Game/Meshes/Level holds no StaticMesh named Level"},
	});

	// A mesh of the kind imported is still replaced, and reloads as that kind.
	const FProgramResult Replace = Run(Cube + "--static --asset /Game/Meshes/CubeS_2_Subdiv --replace");
	ASSERT_EQ(Replace.ExitCode, 0) << Replace.Output;
	UStaticMesh* Replaced = LoadSaved<UStaticMesh>("CubeS_2_Subdiv");
	ASSERT_NE(Replaced, nullptr);
	EXPECT_EQ(Replaced->GetNumTriangles(0), 108);
}

TEST_F(SubdivMeshCommandLine, BadSkeletalCooksFailClearlyAndLeaveEverySavedPackageByteIdentical)
{
	ImportCookAndBake();
	// Only the negative level is rejected with code 2; a missing asset, a wrong class, a missing
	// FBX file or a wrong target package is refused with code 1.
	ExpectRefusedAndUnchanged({
		{"cook skeletal /Game/Meshes/Nope --level 1 --asset /Game/Meshes/CubeSubdiv", 1, "corvane cook: no saved asset at /Game/Meshes/Nope"},
		{"cook skeletal /Game/Meshes/CubeS --level 1 --asset /Game/Meshes/CubeSubdiv", 1, "corvane cook: /Game/Meshes/CubeS holds no SkeletalMesh named CubeS"},
		{"cook skeletal /Game/Meshes/CubeK --level -1 --asset /Game/Meshes/CubeSubdiv", 2, "corvane cook: --level takes a whole number from 0, not '-1'"},
		{"cook skeletal /Game/Meshes/CubeK --level 1 --asset /Game/Meshes/CubeSubdiv --fbx /no/such/model.fbx", 1,
			"CookFromSkeletalMesh: FBX cage read failed: FBX not found: /no/such/model.fbx"},
		{"cook skeletal /Game/Meshes/CubeK --level 1 --asset /Game/Meshes/CubeS", 1, "holds no subdivision asset named CubeS"},
	});
}

TEST_F(SubdivMeshCommandLine, BadBakesFailClearlyAndLeaveEverySavedPackageByteIdentical)
{
	ImportCookAndBake();
	// A text or negative level, an unmounted --out path, an unknown argument or a missing --level
	// exit with 2 and a usage or argument message. An --out that names a mesh not generated from
	// CubeS exits with 1.
	ExpectRefusedAndUnchanged({
		{"bake /Game/Meshes/CubeS --level two", 2, "corvane bake: --level takes a whole number from 0, not 'two'"},
		{"bake /Game/Meshes/CubeS --level -1", 2, "corvane bake: --level takes a whole number from 0, not '-1'"},
		{"bake /Game/Meshes/CubeS --level 1 --out /Game/Meshes/CubeK", 1, "already exists and was not generated from 'CubeS'"},
		{"bake /Game/Meshes/CubeK --level 1", 1, "corvane bake: /Game/Meshes/CubeK holds no StaticMesh named CubeK"},
		{"bake /Game/Meshes/CubeS --level 1 --out /NotMounted/Baked", 2, "corvane bake: '/NotMounted/Baked' is not an asset path"},
		{"bake /Game/Meshes/CubeS --level 1 --fbx /no/such/model.fbx", 1, "CookStaticMeshToAsset: FBX cage read failed: FBX not found: /no/such/model.fbx"},
		{"bake /Game/Meshes/CubeS --level 1 --lod 2", 2, "corvane bake: unexpected argument '--lod'"},
		// The usage says what --out names: the generated mesh's package, not a folder to put it in.
		{"bake /Game/Meshes/CubeS", 2,
			"usage: corvane [--project DIR] bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]\n"
			"  --out names the generated mesh's package (the asset takes its last name), not a folder\n"},
	});
}
