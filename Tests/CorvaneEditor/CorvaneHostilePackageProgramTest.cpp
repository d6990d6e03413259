// Hostile saved packages handed to the program as a user would: each file of the shared test data's
// packages/malformed/ takes the place of the demo project's file it was made from, and the command
// its README names is run. Each is refused with a message, or loads with the bad reference empty and
// a warning; none ends in a signal.

#include "CorvaneProgramTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
	/** One hostile file, where it goes in a demo project, the command the user runs and what the program says. */
	struct FHostileCase
	{
		const char* File;
		const char* Replaces;
		const char* Command;
		int ExitCode;
		/** Lines of the output that give the outcome. */
		std::vector<std::string> Messages;
	};

	const FHostileCase HostileCases[] = {
		{"wrong-class-reference.DemoMap.umap", "Demo/DemoMap.umap", "--map /Game/Demo/DemoMap list", 0,
			{"LogProperty: Warning: /Game/Demo/DemoMap: SubdivComponent.SubdivInfo refers to /Game/Demo/TorusMesh.TorusMesh, a SkeletalMesh where a "
			 "SubdivInfo is expected; the reference is left empty",
				"    SubdivComponent SubdivComponent: asset none, level 2, effective level 2, registered\n"}},
		{"abstract-class-export.WavyTorus.uasset", "Demo/WavyTorus.uasset", "exec \"obj dump /Game/Demo/WavyTorus.WavyTorus\"", 1,
			{"Content/Demo/WavyTorus.uasset: WavyTorus is of class /Script/Engine.ActorComponent, of which a package cannot hold objects",
				"Command failed: obj dump /Game/Demo/WavyTorus.WavyTorus"}},
		{"object-index-int-min.TorusMesh.uasset", "Demo/TorusMesh.uasset", "exec \"obj dump /Game/Demo/TorusMesh.TorusMesh\"", 1,
			{"Content/Demo/TorusMesh.uasset: the data of SubdivAssetUserData_0 is damaged", "Command failed: obj dump /Game/Demo/TorusMesh.TorusMesh"}},
		{"nan-position.SpiderSkeletal.uasset", "Demo/Meshes/SpiderSkeletal.uasset", "cook skeletal /Game/Demo/Meshes/SpiderSkeletal --level 1 --asset /Game/T/Sk",
			1,
			{"CookFromSkeletalMesh: skeletal read failed: mesh /Game/Demo/Meshes/SpiderSkeletal.SpiderSkeletal: render vertex 641 has a position",
				"corvane cook: /Game/T/Sk was not cooked"}},
		{"null-component.DemoMap.umap", "Demo/DemoMap.umap", "--map /Game/Demo/DemoMap tick 3", 1,
			{"Level.OwningWorld refers to /Game/Demo/DemoMap.DemoMap:PersistentLevel, a Level where a World is expected; the reference is left empty",
				"Content/Demo/DemoMap.umap: the data of TorusMesh is damaged", "corvane: /Game/Demo/DemoMap is not a map that can be loaded"}},
	};

	void PrintTo(const FHostileCase& Case, std::ostream* Out)
	{
		*Out << Case.File;
	}

	std::string Quoted(const std::filesystem::path& Path)
	{
		return "\"" + Path.string() + "\"";
	}

	/** One demo project for every case, made by the program as its README says; each case works on a copy. */
	class CorvaneHostilePackages : public testing::TestWithParam<FHostileCase>
	{
	protected:
		static void SetUpTestSuite()
		{
			Root = std::filesystem::temp_directory_path() / ("CorvaneHostilePackages-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			std::filesystem::create_directories(Root);
			const FProgramResult Demo = RunCorvane("demo --project " + Quoted(Root / "Demo"));
			DemoOutput = Demo.Output;
			// The cases need the packages the demo saves early, whatever its later steps (GPU, editor script) do.
			const std::filesystem::path Content = Root / "Demo" / "Content" / "Demo";
			bDemoMade = std::filesystem::exists(Content / "WavyTorus.uasset") && std::filesystem::exists(Content / "TorusMesh.uasset");
		}

		static void TearDownTestSuite() { std::filesystem::remove_all(Root); }

		void SetUp() override
		{
			if (!std::filesystem::is_directory(GetSharedTestDataPath("packages/malformed")))
			{
				CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, "the hostile packages are in packages/malformed/");
			}
			ASSERT_TRUE(bDemoMade) << DemoOutput;
		}

		/** A copy of the demo project with Case's file in place of the one it was made from. */
		std::filesystem::path MakeProject(const FHostileCase& Case) const
		{
			const std::filesystem::path Project = Root / (std::string("Case-") + Case.File);
			std::filesystem::remove_all(Project);
			std::filesystem::copy(Root / "Demo", Project, std::filesystem::copy_options::recursive);
			const std::filesystem::path Target = Project / "Content" / Case.Replaces;
			std::filesystem::create_directories(Target.parent_path());
			std::filesystem::remove(Target);
			std::filesystem::copy_file(GetSharedTestDataPath("packages/malformed") / Case.File, Target);
			std::filesystem::permissions(Target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
			return Project;
		}

		static inline std::filesystem::path Root;
		static inline std::string DemoOutput;
		static inline bool bDemoMade = false;
	};
}

TEST(CorvaneHostilePackagesTable, HasARowForEveryFileOfTheFolder)
{
	const std::filesystem::path Folder = GetSharedTestDataPath("packages/malformed");
	if (!std::filesystem::is_directory(Folder))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, "the hostile packages are in packages/malformed/");
	}
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder))
	{
		const std::string Name = Entry.path().filename().string();
		const bool bHasRow = std::any_of(std::begin(HostileCases), std::end(HostileCases), [&Name](const FHostileCase& Case) { return Name == Case.File; });
		EXPECT_TRUE(bHasRow) << Name;
	}
}

TEST_P(CorvaneHostilePackages, IsRefusedWithAMessageOrLoadsWithTheBadReferenceEmpty)
{
	const FHostileCase& Case = GetParam();
	const std::filesystem::path Project = MakeProject(Case);
	const FProgramResult Result = RunCorvane("--project " + Quoted(Project) + " " + Case.Command);
	// A signal reads as -1.
	EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Output;
	for (const std::string& Message : Case.Messages)
	{
		EXPECT_NE(Result.Output.find(Message), std::string::npos) << "without: " << Message << "\n"
																  << Result.Output;
	}
	EXPECT_EQ(Result.Output.find("Assertion failed"), std::string::npos) << Result.Output;
	EXPECT_EQ(Result.Output.find("runtime error"), std::string::npos) << Result.Output;
	EXPECT_EQ(Result.Output.find("Sanitizer"), std::string::npos) << Result.Output;
}

INSTANTIATE_TEST_SUITE_P(MalformedFolder, CorvaneHostilePackages, testing::ValuesIn(HostileCases),
	[](const testing::TestParamInfo<FHostileCase>& Info) {
		std::string Name;
		for (const char* Char = Info.param.File; *Char && *Char != '.'; ++Char)
		{
			Name += std::isalnum(static_cast<unsigned char>(*Char)) ? *Char : '_';
		}
		return Name;
	});
