// Cooks the command line must refuse rather than crash or abort: a saved mesh with a render position
// matching cannot place, and a level whose memory this process cannot have. Each is refused with its reason and a
// non-zero exit, and leaves every file of the project as it was.

#include "CorvaneProgramTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace
{
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	std::filesystem::path MakeTestDir(const char* Name)
	{
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneCookRefusalProgramTest-" + std::to_string(getpid())) / Name;
		std::filesystem::remove_all(Dir);
		std::filesystem::create_directories(Dir);
		return Dir;
	}

	std::string ProjectArg(const std::filesystem::path& Project)
	{
		return "--project \"" + Project.string() + "\" ";
	}
}

TEST(CorvaneCookRefusalProgram, ASavedSkeletalMeshWithAPositionMatchingCannotPlaceIsRefusedNamingMeshAndVertex)
{
	const std::filesystem::path Damaged = GetSharedTestDataPath("packages/malformed/nan-position.SpiderSkeletal.uasset");
	if (!std::filesystem::exists(Damaged))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, Damaged);
	}
	// The mesh's package is the demo project's and loads without the rest of that project.
	const std::filesystem::path Dir = MakeTestDir("DamagedPosition");
	const std::filesystem::path Project = Dir / "Project";
	std::filesystem::create_directories(Project / "Content" / "Demo" / "Meshes");

	// The file's damaged byte is the top byte of vertex 641's z: -7.9e37. Setting every exponent bit makes it a NaN.
	constexpr size_t TopByteOfZ = 9174;
	const std::string DamagedBytes = ReadBytes(Damaged);
	ASSERT_GT(DamagedBytes.size(), TopByteOfZ);
	ASSERT_EQ(static_cast<unsigned char>(DamagedBytes[TopByteOfZ]), 0xFE);
	std::string NanBytes = DamagedBytes;
	NanBytes[TopByteOfZ] = static_cast<char>(0xFF);
	NanBytes[TopByteOfZ - 1] = static_cast<char>(NanBytes[TopByteOfZ - 1] | 0x80);
	struct FCase
	{
		const char* Name;
		const std::string& Bytes;
		std::string Reason;
	};
	const FCase Cases[] = {
		{"the damaged file", DamagedBytes,
			"has a position (1856.38, -8737.25, -7.92452e+37) more than 2097152 units from the origin, beyond what matching can place\n"},
		{"its z made NaN", NanBytes, "has a position that is not finite (1856.38, -8737.25, -nan)\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::ofstream(Project / "Content" / "Demo" / "Meshes" / "SpiderSkeletal.uasset", std::ios::binary | std::ios::trunc) << Case.Bytes;
		const std::map<std::string, std::string> Before = ReadTree(Project);
		const FProgramResult Cook = RunCorvane(ProjectArg(Project) + "cook skeletal /Game/Demo/Meshes/SpiderSkeletal --level 1 --asset /Game/T/Sk");
		EXPECT_EQ(Cook.ExitCode, 1) << Cook.Output;
		EXPECT_TRUE(Contains(Cook.Output,
			"CookFromSkeletalMesh: skeletal read failed: mesh /Game/Demo/Meshes/SpiderSkeletal.SpiderSkeletal: render vertex 641 " + Case.Reason))
			<< Cook.Output;
		EXPECT_TRUE(Contains(Cook.Output, "corvane cook: /Game/T/Sk was not cooked")) << Cook.Output;
		EXPECT_TRUE(ReadTree(Project) == Before) << "a file of the project changed";
	}
	std::filesystem::remove_all(Dir);
}

TEST(CorvaneCookRefusalProgram, ALevelThisProcessCannotHoldIsRefusedWithItsFiguresAndTheAssetIsLeftAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit this test runs the program under";
#else
	const std::filesystem::path Dir = MakeTestDir("MemoryBudget");
	const std::filesystem::path Project = Dir / "Project";
	std::filesystem::create_directories(Project / "Content");
	const std::string Cache = WriteCubeCache(Dir);
	const FProgramResult First = RunCorvane(ProjectArg(Project) + "cook alembic \"" + Cache + "\" --level 1 --asset /Game/Cli/Cube");
	ASSERT_EQ(First.ExitCode, 0) << First.Output;

	// Level 10 of the six-quad cube is 6.3 million faces: gigabytes, where the program gets 2 GiB of address space.
	const std::map<std::string, std::string> Before = ReadTree(Project);
	const FProgramResult Refused =
		RunCorvane(ProjectArg(Project) + "cook alembic \"" + Cache + "\" --level 10 --asset /Game/Cli/Cube", "prlimit --as=2147483648");
	EXPECT_EQ(Refused.ExitCode, 1) << Refused.Output;
	EXPECT_TRUE(Contains(Refused.Output, "CookFromAlembic: BuildAllLevels failed: level 10 needs up to ")) << Refused.Output;
	EXPECT_TRUE(Contains(Refused.Output, "iB of levels, more than the ")) << Refused.Output;
	EXPECT_TRUE(Contains(Refused.Output, "corvane cook: /Game/Cli/Cube was not cooked")) << Refused.Output;
	EXPECT_TRUE(ReadTree(Project) == Before) << "a file of the project changed";
	std::filesystem::remove_all(Dir);
#endif
}
