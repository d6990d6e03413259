// `corvane demo` run whole, as a user runs it: what each of its steps saved is still there, whole,
// when the last step has run.

#include "CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

TEST(CorvaneDemoProgram, TheDemosMapStillOpensAfterTheWholeDemo)
{
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / ("CorvaneDemoProgramTest-" + std::to_string(getpid()));
	std::filesystem::remove_all(Project);
	std::filesystem::create_directories(Project);
	const std::string ProjectArgument = "--project \"" + Project.string() + "\" ";

	const FProgramResult Demo = RunCorvane(ProjectArgument + "demo");
	ASSERT_EQ(Demo.ExitCode, 0) << Demo.Output;
	// The map step prints the size it saved; the editor step that follows must not have written over it.
	std::smatch Saved;
	ASSERT_TRUE(std::regex_search(Demo.Output, Saved, std::regex("Saved map (\\S+DemoMap\\.umap) .*\\((\\d+) bytes\\)"))) << Demo.Output;
	EXPECT_EQ(std::filesystem::file_size(Saved[1].str()), std::stoull(Saved[2].str()));
	EXPECT_EQ(Demo.Output.find("saved /Game/Demo/DemoMap\n"), std::string::npos) << Demo.Output;

	const FProgramResult Listed = RunCorvane(ProjectArgument + "--map /Game/Demo/DemoMap list");
	EXPECT_EQ(Listed.ExitCode, 0) << Listed.Output;
	EXPECT_EQ(Listed.Output.find("is not a map that can be loaded"), std::string::npos) << Listed.Output;
	EXPECT_NE(Listed.Output.find("OlderTorus"), std::string::npos) << Listed.Output;
	std::filesystem::remove_all(Project);
}
