// The command line on a map: a map saved by this process into a project is opened by the program,
// which lists its actors and their subdivision components, ticks the world and runs console commands.

#include "CorvaneProgramTestSupport.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "SubdivActor.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <unistd.h>

namespace
{
	/**
	 * A project whose map /Game/Maps/Street holds an older plain actor and a placed ASubdivActor, both drawing /Game/Subdiv/Cube,
	 * and a placed skeletal mesh of /Game/Meshes/Hero, whose subdivision user data names the cube at level 3. With
	 * AlembicCache, the cube is an Alembic-sourced asset playing that cache.
	 */
	std::filesystem::path MakeMapProject(const std::string& AlembicCache = std::string())
	{
		// The folder is named by the process id, so two runs of the suite at once do not share it;
		// removing it first means each test that calls this starts from a new project, even when
		// an earlier test left files there.
		const std::filesystem::path Project = std::filesystem::temp_directory_path() / ("CorvaneMapProgramTest-" + std::to_string(getpid()));
		std::filesystem::remove_all(Project);
		std::filesystem::create_directories(Project / "Content" / "Subdiv");
		std::filesystem::create_directories(Project / "Content" / "Maps");
		std::filesystem::create_directories(Project / "Content" / "Meshes");

		// Error receives MakeCookedAsset's reason when it returns null, and that reason is printed
		// with the check below.
		FString Error;
		UPackage* AssetPackage = CreatePackage(TEXT("/Game/Subdiv/Cube"));
		// The seamed cube cage is cooked to level 3, so the asset holds levels 0 to 3: the placed
		// actor uses level 1, the older actor level 2 and the hero's user data level 3.
		USubdivInfo* Asset = MakeCookedAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 3, AssetPackage, TEXT("Cube"), Error);
		EXPECT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
		// Only TickingTheEditorsViewportsPlaysAlembicSurfaces passes a path, and it points at a
		// cache file that is never written, so ticking that map reports the cache as not found.
		Asset->SourceAlembicPath = UTF8_TO_TCHAR(AlembicCache.c_str());
		// One set of default save arguments is used for all three saves.
		FSavePackageArgs Args;
		// The file path mirrors the package path under Content, so /Game/Subdiv/Cube becomes
		// Content/Subdiv/Cube.uasset; the missing-map message in a later test shows the program
		// looking in that same place.
		EXPECT_TRUE(UPackage::SavePackage(AssetPackage, Asset, UTF8_TO_TCHAR((Project / "Content" / "Subdiv" / "Cube.uasset").c_str()), Args));
		UPackage* MeshPackage = CreatePackage(TEXT("/Game/Meshes/Hero"));
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(MeshPackage, TEXT("Hero"), RF_Public | RF_Standalone);
		// AttachOrUpdate returns the user data that ties the mesh to Asset, and its level is set
		// to 3; the listing expects this as "level 3, effective level 3, registered, source
		// HeroMesh".
		USubdivAssetUserData::AttachOrUpdate(Mesh, Asset)->SubdivLevel = 3;
		EXPECT_TRUE(UPackage::SavePackage(MeshPackage, Mesh, UTF8_TO_TCHAR((Project / "Content" / "Meshes" / "Hero.uasset").c_str()), Args));

		// No render scene is made, because this process only builds and saves the map; the program
		// opens it in a process of its own.
		UWorld::InitializationValues Values;
		Values.bCreateRenderScene = false;
		UPackage* MapPackage = CreatePackage(TEXT("/Game/Maps/Street"));
		// The world is created inside MapPackage under the name Street, so saving that package
		// writes the map /Game/Maps/Street.
		UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("Street")), MapPackage, true, ERHIFeatureLevel::Num, &Values);
		World->SetFlags(RF_Public | RF_Standalone);
		// One set of spawn parameters serves all three actors, and only Name changes between them;
		// those names are what the listing shows after PersistentLevel.
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(TEXT("OlderCube"));
		// This plain actor, with a USubdivComponent named LegacySubdiv as its root, is the older
		// actor; the listing test expects the opened map to show it as a SubdivActor whose
		// component is named SubdivComponent and keeps level 2.
		AActor* Older = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USubdivComponent* OlderComponent = NewObject<USubdivComponent>(Older, TEXT("LegacySubdiv"));
		OlderComponent->SubdivInfo = Asset;
		OlderComponent->SubdivLevel = 2;
		Older->SetRootComponent(OlderComponent);
		// The label differs from the name, so the listing can show both of them: OlderCube "Older
		// cube".
		Older->SetActorLabel(TEXT("Older cube"));
		Parameters.Name = FName(TEXT("PlacedCube"));
		ASubdivActor* Placed = Cast<ASubdivActor>(World->SpawnActor(ASubdivActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters));
		Placed->GetSubdivComponent()->SubdivInfo = Asset;
		Placed->GetSubdivComponent()->SubdivLevel = 1;
		Parameters.Name = FName(TEXT("PlacedHero"));
		// The hero has no subdivision component when it is saved; the listing expects one to be
		// attached when the map opens, taken from the mesh's user data.
		AActor* Hero = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USkeletalMeshComponent* HeroMesh = NewObject<USkeletalMeshComponent>(Hero, TEXT("HeroMesh"));
		HeroMesh->SetSkeletalMeshAsset(Mesh);
		Hero->SetRootComponent(HeroMesh);
		EXPECT_TRUE(UPackage::SavePackage(MapPackage, World, UTF8_TO_TCHAR((Project / "Content" / "Maps" / "Street.umap").c_str()), Args));

		// The world is destroyed, RF_Standalone is cleared from the mesh and the asset, and every
		// object made here is marked as garbage, so that the collection frees them before the
		// function returns.
		World->DestroyWorld(false);
		MapPackage->MarkAsGarbage();
		Mesh->ClearFlags(RF_Standalone);
		Mesh->MarkAsGarbage();
		MeshPackage->MarkAsGarbage();
		Asset->ClearFlags(RF_Standalone);
		Asset->MarkAsGarbage();
		AssetPackage->MarkAsGarbage();
		CollectGarbage();
		return Project;
	}

	/** The bulk-data sidecar the package saver wrote beside a package file of the project. */
	std::filesystem::path SidecarOf(const std::filesystem::path& PackageFile)
	{
		// The path is converted to TCHAR for the linker and the sidecar name comes back as UTF-8.
		return TCHAR_TO_UTF8(*FLinker::FindSidecarFilename(UTF8_TO_TCHAR(PackageFile.c_str())));
	}

	/** How many times Text occurs in Output. */
	size_t CountOf(const std::string& Output, const std::string& Text)
	{
		size_t Count = 0;
		// The search resumes after the end of each match, so matches never overlap: in "aaa" the
		// text "aa" counts once.
		for (size_t At = Output.find(Text); At != std::string::npos; At = Output.find(Text, At + Text.size()))
		{
			++Count;
		}
		return Count;
	}

	std::string MapArgs(const std::filesystem::path& Project)
	{
		// The trailing space lets callers append a command straight after it, as in
		// MapArgs(Project) + "list".
		return "--project \"" + Project.string() + "\" --map /Game/Maps/Street ";
	}
}

TEST(CorvaneMapProgram, ListsTheActorsOfAMapAndTheirSubdivisionComponents)
{
	const std::filesystem::path Project = MakeMapProject();
	const FProgramResult Listed = RunCorvane(MapArgs(Project) + "list");
	ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
	EXPECT_NE(Listed.Output.find("Opened map /Game/Maps/Street (1 levels)"), std::string::npos) << Listed.Output;
	// The editor's first frames convert the older actor, keeping its name, label and component state.
	EXPECT_NE(Listed.Output.find("PersistentLevel OlderCube \"Older cube\" (SubdivActor)\n"
								 "    SubdivComponent SubdivComponent: asset /Game/Subdiv/Cube.Cube, level 2, effective level 2, registered\n"),
		std::string::npos)
		<< Listed.Output;
	// Converting the older actor must replace it, so it may not also appear as a plain Actor still
	// holding LegacySubdiv.
	EXPECT_EQ(Listed.Output.find("(Actor)\n    SubdivComponent LegacySubdiv"), std::string::npos) << Listed.Output;
	// The placed mesh shows its subdivision surface, attached when the map opened.
	EXPECT_TRUE(std::regex_search(Listed.Output,
		std::regex("PersistentLevel PlacedHero \"PlacedHero\" \\(Actor\\)\n"
				   "    SubdivComponent [A-Za-z_0-9]+: asset /Game/Subdiv/Cube.Cube, level 3, effective level 3, registered, source HeroMesh\n")))
		<< Listed.Output;
	EXPECT_NE(Listed.Output.find("PersistentLevel PlacedCube \"PlacedCube\" (SubdivActor)\n"
								 "    SubdivComponent SubdivComponent: asset /Game/Subdiv/Cube.Cube, level 1, effective level 1, registered\n"),
		std::string::npos)
		<< Listed.Output;
	// WorldSettings is listed with the map's own actors.
	EXPECT_NE(Listed.Output.find("PersistentLevel WorldSettings"), std::string::npos) << Listed.Output;
}

TEST(CorvaneMapProgram, TicksTheWorldAndRunsConsoleCommandsInIt)
{
	const std::filesystem::path Project = MakeMapProject();
	// This asks for 12 frames of 1.0 second each, and the program echoes the frame time to four
	// decimal places.
	const FProgramResult Ticked = RunCorvane(MapArgs(Project) + "tick 12 1.0");
	ASSERT_EQ(Ticked.ExitCode, 0) << Ticked.Output;
	EXPECT_NE(Ticked.Output.find("Ticked 12 frames of 1.0000 s"), std::string::npos) << Ticked.Output;

	const FProgramResult Released = RunCorvane(MapArgs(Project) + "exec \"Corvane.ReleaseUnusedLevels\"");
	ASSERT_EQ(Released.ExitCode, 0) << Released.Output;
	// Opening the map loads exactly the levels its components show, so the sweep has nothing above them.
	EXPECT_NE(Released.Output.find("Corvane.ReleaseUnusedLevels: 0.00 MB bo'shatildi"), std::string::npos) << Released.Output;

	// The exit codes separate the kinds of failure: a FRAMES value that is not a number exits with
	// 2, as does list without --map, while a map with no file exits with 1.
	const FProgramResult BadTick = RunCorvane(MapArgs(Project) + "tick many");
	EXPECT_EQ(BadTick.ExitCode, 2) << BadTick.Output;
	const FProgramResult NoMap = RunCorvane("--project \"" + Project.string() + "\" --map /Game/Maps/Missing list");
	EXPECT_EQ(NoMap.ExitCode, 1) << NoMap.Output;
	// The message names the exact file the program looked for under Content.
	EXPECT_NE(NoMap.Output.find("corvane: the map /Game/Maps/Missing is not in the project (no file " + (Project / "Content" / "Maps" / "Missing.umap").string() + ")\n"),
		std::string::npos)
		<< NoMap.Output;
	const FProgramResult ListWithoutMap = RunCorvane("--project \"" + Project.string() + "\" list");
	EXPECT_EQ(ListWithoutMap.ExitCode, 2) << ListWithoutMap.Output;
}

TEST(CorvaneMapProgram, TickingTheEditorsViewportsPlaysAlembicSurfaces)
{
	// A cache that has gone: each surface that tries to play it says so once.
	const std::string Cache = (std::filesystem::temp_directory_path() / ("CorvaneMapProgramTest-gone-" + std::to_string(getpid()) + ".abc")).string();
	const std::filesystem::path Project = MakeMapProject(Cache);
	const FProgramResult Ticked = RunCorvane(MapArgs(Project) + "tick 3");
	ASSERT_EQ(Ticked.ExitCode, 0) << Ticked.Output;
	EXPECT_NE(Ticked.Output.find("Ticked 3 frames"), std::string::npos) << Ticked.Output;
	// The check asks for at least one such line rather than an exact count, since several surfaces
	// draw the same cube.
	EXPECT_GE(CountOf(Ticked.Output, "Corvane: Alembic not found: " + Cache), 1u) << Ticked.Output;
}

TEST(CorvaneMapProgram, RefusesFrameTimesThatAreNotAFrameAndChangesNothing)
{
	const std::filesystem::path Project = MakeMapProject();
	// ReadTree takes a snapshot of every file in the project, and it is compared after each
	// refusal to show that nothing was written.
	const std::map<std::string, std::string> Before = ReadTree(Project);
	// Each row gives a name, the arguments after MapArgs, the expected exit code and the exact
	// output, in the order IsRefusedAs checks them.
	const FProgramRefusal Refusals[] = {
		{"not a number", "tick 5 nan", 2, "corvane tick: a frame takes 0 to 60 seconds, not 'nan'\n"},
		{"infinite", "tick 5 inf", 2, "corvane tick: a frame takes 0 to 60 seconds, not 'inf'\n"},
		{"absurdly long", "tick 5 1e30", 2, "corvane tick: a frame takes 0 to 60 seconds, not '1e30'\n"},
		{"negative", "tick 5 -0.5", 2, "corvane tick: a frame takes 0 to 60 seconds, not '-0.5'\n"},
		{"with a unit", "tick 5 1s", 2, "corvane tick: a frame takes 0 to 60 seconds, not '1s'\n"},
		{"frames with a tail", "tick 5x", 2, "corvane tick: FRAMES is a whole number of frames, not '5x'\n"},
		{"an option it does not take", "tick 5 --fast", 2, "corvane tick: unexpected argument '--fast'\nusage: corvane --map /Game/Maps/Name tick FRAMES [SECONDS]\n"},
	};
	for (const FProgramRefusal& Refusal : Refusals)
	{
		SCOPED_TRACE(Refusal.Name);
		EXPECT_TRUE(IsRefusedAs(MapArgs(Project), Refusal));
		EXPECT_EQ(ReadTree(Project), Before);
	}
}

TEST(CorvaneMapProgram, AComponentWhoseLevelCannotLoadDrawsNothingAndSaysSoOnce)
{
	const std::filesystem::path Project = MakeMapProject();
	// The sidecar's last payload is the top level's reference positions; the placed mesh's surface shows level 3.
	const std::filesystem::path Sidecar = SidecarOf(Project / "Content" / "Subdiv" / "Cube.uasset");
	std::string Bytes = ReadBytes(Sidecar);
	ASSERT_FALSE(Bytes.empty());
	// Flipping the lowest bit of the final byte keeps the file's length, so only the last
	// payload's bytes differ.
	Bytes.back() = static_cast<char>(Bytes.back() ^ 0x01);
	// The temporary stream is flushed and closed at the end of this statement, before the program
	// reads the file.
	std::ofstream(Sidecar, std::ios::binary | std::ios::trunc) << Bytes;

	// Thirty frames give the surface many chances to repeat its message; the counts below allow it
	// only once.
	const FProgramResult Ticked = RunCorvane(MapArgs(Project) + "tick 30");
	ASSERT_EQ(Ticked.ExitCode, 0) << Ticked.Output;
	EXPECT_NE(Ticked.Output.find("Ticked 30 frames"), std::string::npos) << Ticked.Output;
	EXPECT_TRUE(std::regex_search(Ticked.Output,
		std::regex("Corvane: '/Game/Maps/Street.Street:PersistentLevel.PlacedHero.[A-Za-z_0-9]+' draws nothing: level 3 of 'Cube' could not be "
				   "loaded from its bulk data.\n")))
		<< Ticked.Output;
	EXPECT_EQ(CountOf(Ticked.Output, "draws nothing"), 1u) << Ticked.Output;
	// The bulk-data failure itself is also reported just once.
	EXPECT_EQ(CountOf(Ticked.Output, "Corvane: 'Cube' bulk payload could not be loaded"), 1u) << Ticked.Output;

	// Listed, the map is as the user left it; the levels below still draw.
	const FProgramResult Listed = RunCorvane(MapArgs(Project) + "list");
	ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
	// The placed cube's level 1 still loads, so only the level-3 surface is affected.
	EXPECT_NE(Listed.Output.find("    SubdivComponent SubdivComponent: asset /Game/Subdiv/Cube.Cube, level 1, effective level 1, registered\n"),
		std::string::npos)
		<< Listed.Output;
	// list opens the map again in a new process, so the hero's message appears again, once.
	EXPECT_EQ(CountOf(Listed.Output, "draws nothing"), 1u) << Listed.Output;
}
