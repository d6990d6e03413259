#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

/**
 * What a test needs from the machine rather than from the repository. A test without it skips with
 * the reason; with the resource's switch set to 1 it fails with the same reason instead, so that a
 * machine meant to run everything cannot pass while testing nothing.
 */
enum class ETestResource
{
	/** A Vulkan device the RHI can create. Switch: CORVANE_REQUIRE_GPU. */
	GpuDevice,
	/** The Khronos validation layer that GPU tests run under. Switch: CORVANE_REQUIRE_GPU. */
	VulkanValidationLayer,
	/** The real files in ../shared/testdata beside the repository. Switch: CORVANE_REQUIRE_TESTDATA. */
	SharedTestData,
	/** The FBX files of Debian's assimp-testmodels. Switch: CORVANE_REQUIRE_TESTDATA. */
	AssimpTestModels,
};

/** The environment variable that, set to 1, turns a missing Resource into a failure. */
const char* GetTestResourceSwitch(ETestResource Resource);

/** Whether the switch of Resource is set to 1. */
bool IsTestResourceRequired(ETestResource Resource);

/** What Resource is and where it comes from, for skip and failure messages. */
const char* DescribeTestResource(ETestResource Resource);

/**
 * Ends the current test because Resource is missing: skipped with Reason (anything a gtest message
 * takes), or failed with it when the resource's switch is 1. Use it where GTEST_SKIP would go.
 */
#define CORVANE_SKIP_WITHOUT(Resource, Reason) \
	do \
	{ \
		if (IsTestResourceRequired(Resource)) \
		{ \
			GTEST_FAIL() << "missing " << DescribeTestResource(Resource) << ", which " << GetTestResourceSwitch(Resource) \
						 << "=1 requires: " << Reason; \
		} \
		GTEST_SKIP() << "missing " << DescribeTestResource(Resource) << ": " << Reason; \
	} while (false)

/**
 * Whether CORVANE_LARGE_MEMORY_TESTS is 1. Tests that move more than 2 GiB through memory (several GiB
 * and seconds each) run only then; otherwise they skip, saying so.
 */
bool AreLargeMemoryTestsEnabled();

/** The repository: $CORVANE_SOURCE_DIR (ctest sets it), else the folder two levels above this file's. */
std::filesystem::path GetTestSourceDirectory();

/** <repository>/../shared/testdata/Sub, whether or not it exists. */
std::filesystem::path GetSharedTestDataPath(const std::filesystem::path& Sub = {});

/** The folder of assimp-testmodels' FBX files, whether or not it exists. */
std::filesystem::path GetAssimpFbxModelPath();

/** Every .fbx file (any case) under GetAssimpFbxModelPath(), sorted; empty when the folder is missing. */
std::vector<std::string> ListAssimpFbxModelFiles();
