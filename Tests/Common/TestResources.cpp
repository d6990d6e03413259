/*
 * Maps each test resource to the environment switch that makes its absence a failure, and to a
 * readable description. It also finds test inputs on disk: the source tree (from
 * CORVANE_SOURCE_DIR or from this file's own path), the shared test data beside it, and the
 * installed assimp FBX models. A switch counts as on only when set to exactly "1".
 */
#include "TestResources.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace
{
	bool IsSwitchOn(const char* Name)
	{
		const char* Value = std::getenv(Name);
		// Unset, "0" or "true" all count as off.
		return Value && std::strcmp(Value, "1") == 0;
	}
}

const char* GetTestResourceSwitch(ETestResource Resource)
{
	switch (Resource)
	{
	case ETestResource::GpuDevice:
	case ETestResource::VulkanValidationLayer:
		return "CORVANE_REQUIRE_GPU";
	case ETestResource::SharedTestData:
	case ETestResource::AssimpTestModels:
		break;
	}
	// SharedTestData and AssimpTestModels break out of the switch to reach this shared return.
	return "CORVANE_REQUIRE_TESTDATA";
}

bool IsTestResourceRequired(ETestResource Resource)
{
	return IsSwitchOn(GetTestResourceSwitch(Resource));
}

bool AreLargeMemoryTestsEnabled()
{
	return IsSwitchOn("CORVANE_LARGE_MEMORY_TESTS");
}

const char* DescribeTestResource(ETestResource Resource)
{
	switch (Resource)
	{
	case ETestResource::GpuDevice:
		return "a Vulkan device";
	case ETestResource::VulkanValidationLayer:
		return "the Vulkan validation layer";
	case ETestResource::SharedTestData:
		return "the shared test data (../shared/testdata beside the repository)";
	case ETestResource::AssimpTestModels:
		break;
	}
	return "assimp-testmodels (scripts/setup installs it)";
}

std::filesystem::path GetTestSourceDirectory()
{
	if (const char* SourceDir = std::getenv("CORVANE_SOURCE_DIR"))
	{
		return SourceDir;
	}
	// Run outside ctest: Tests/Common/<this file> lies two folders below the repository.
	return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

std::filesystem::path GetSharedTestDataPath(const std::filesystem::path& Sub)
{
	// With CORVANE_SOURCE_DIR=/src/corvane and Sub "a/b.fbx", this gives
	// /src/corvane/../shared/testdata/a/b.fbx, left unnormalised.
	return GetTestSourceDirectory() / ".." / "shared" / "testdata" / Sub;
}

std::filesystem::path GetAssimpFbxModelPath()
{
	return "/usr/share/assimp/models/FBX";
}

std::vector<std::string> ListAssimpFbxModelFiles()
{
	std::vector<std::string> Files;
	const std::filesystem::path Dir = GetAssimpFbxModelPath();
	// A missing folder yields an empty list instead of an exception from the directory iterator.
	if (!std::filesystem::is_directory(Dir))
	{
		return Files;
	}
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir))
	{
		std::string Extension = Entry.path().extension().string();
		// Lowercasing lets ".FBX" and ".Fbx" files match as well.
		std::transform(Extension.begin(), Extension.end(), Extension.begin(), ::tolower);
		if (Entry.is_regular_file() && Extension == ".fbx")
		{
			Files.push_back(Entry.path().string());
		}
	}
	// Sorting fixes the order of the list, whatever order the directory iteration produced.
	std::sort(Files.begin(), Files.end());
	return Files;
}
