/*
 * Runs the corvane program end to end for the editor script's migrate command. The fixture builds
 * a temporary root holding a Source project, with a cube cache in its AlembicSource folder, and an
 * empty Second project. Each script is written under that root and run with editor --script
 * against Source. The first test cooks an Alembic asset, migrates it and checks the report, the
 * byte-identical copied cache and the migrated asset. A second migration should report no messages
 * and open no window. The second test drives bad arguments through a table and expects exit code 1
 * with nothing copied.
 */
#include "../CorvaneProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	/** Two project folders under a fresh temporary folder: Source (with the cube cache in its AlembicSource/) and Second. */
	class CorvaneMigrateProgramTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The process id keeps concurrent test processes apart, and remove_all clears anything
			// left by an earlier run that did not tear down.
			Root = std::filesystem::temp_directory_path() / ("corvane-migrate-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			Source = Root / "Source";
			Second = Root / "Second";
			std::filesystem::create_directories(Source / "AlembicSource");
			std::filesystem::create_directories(Second);
			CachePath = WriteCubeCache(Source / "AlembicSource");
		}

		virtual void TearDown() override { std::filesystem::remove_all(Root); }

		FProgramResult RunScript(const std::string& Script) const
		{
			const std::filesystem::path ScriptPath = Root / "script.txt";
			// The temporary stream is flushed and closed at the end of this statement, before
			// RunCorvane reads the file; trunc drops any earlier script.
			std::ofstream(ScriptPath, std::ios::binary | std::ios::trunc) << Script;
			return RunCorvane("--project \"" + Source.string() + "\" editor --script \"" + ScriptPath.string() + "\"");
		}

		std::filesystem::path Root;
		std::filesystem::path Source;
		std::filesystem::path Second;
		std::string CachePath;
	};
} // namespace

TEST_F(CorvaneMigrateProgramTest, MigratingACookedAlembicAssetCarriesItsCacheIntoTheSecondProject)
{
	// Cooking first makes /Game/Shots/Cube a saved package that refers to the cache; migrating a
	// package that was never saved is reported as an error.
	const FProgramResult Cook = RunCorvane("--project \"" + Source.string() + "\" cook alembic \"" + CachePath + "\" --level 1 --asset /Game/Shots/Cube");
	ASSERT_EQ(Cook.ExitCode, 0) << Cook.Output;

	const FProgramResult Result = RunScript("migrate " + Second.string() + " /Game/Shots/Cube\n");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Output;
	const std::string DestCache = (Second / "AlembicSource" / "cube.abc").string();
	const std::string Report = "migrate 1 package(s) to " + (Second / "Content").string() + ": 1 message(s)\n"
		+ "  success: Copied Alembic cache 'AlembicSource/cube.abc' to '" + DestCache + "'.\n";
	EXPECT_NE(Result.Output.find(Report), std::string::npos) << Result.Output;
	// Checked for non-empty so that two failed or empty reads cannot pass the equality test below.
	const std::string Bytes = ReadBytes(DestCache);
	EXPECT_FALSE(Bytes.empty());
	EXPECT_EQ(Bytes, ReadBytes(CachePath));
	EXPECT_TRUE(std::filesystem::is_regular_file(Second / "Content" / "Shots" / "Cube.uasset"));

	// Again, the same cache is already there: nothing to ask, nothing to report.
	const FProgramResult Again = RunScript("migrate " + Second.string() + " /Game/Shots/Cube\n");
	ASSERT_EQ(Again.ExitCode, 0) << Again.Output;
	EXPECT_NE(Again.Output.find("migrate 1 package(s) to " + (Second / "Content").string() + ": 0 message(s)\n"), std::string::npos) << Again.Output;
	EXPECT_EQ(Again.Output.find("window opened"), std::string::npos) << Again.Output;
}

TEST_F(CorvaneMigrateProgramTest, ArgumentsItCannotUseAndReportedErrorsStopTheScript)
{
	struct FCase
	{
		const char* Name;
		std::string Script;
		/** Parts of the output; the report goes to stdout and the failed line to stderr, so their order is not fixed. */
		std::vector<std::string> Expected;
	};
	const FCase Cases[] = {
		{"no package", "migrate " + Second.string() + "\n", {"line 1: usage: migrate DEST_PROJECT_DIR PACKAGE [PACKAGE ...]\n"}},
		{"not a package name", "# comment\nmigrate " + Second.string() + " Cube\n", {"line 2: 'Cube' is not a package name: "}},
		{"unsaved package", "migrate " + Second.string() + " /Game/Shots/Missing\n",
			{"  error: '/Game/Shots/Missing' is not a saved package, so it was not migrated.\n", "line 1: the migration reported an error\n"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Result = RunScript(Case.Script);
		EXPECT_EQ(Result.ExitCode, 1) << Result.Output;
		for (const std::string& Expected : Case.Expected)
		{
			EXPECT_NE(Result.Output.find(Expected), std::string::npos) << Result.Output;
		}
	}
	// Not even the unsaved-package case may start a copy, so Second never gains an AlembicSource
	// folder.
	EXPECT_FALSE(std::filesystem::exists(Second / "AlembicSource"));
}
