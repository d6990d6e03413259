// What the program leaves on disk when the system stops its writes: past the file-size limit every
// command that writes fails with the system's reason and leaves the files as they were; interrupted
// while it saves, it removes its temporaries and still ends by the signal.

#include "CorvaneProgramTestSupport.h"
#include "SubdivGpuTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
	/** Bytes a file may take under the limit: less than any package or image of the cases below. */
	constexpr int FileSizeLimitBytes = 512;

	std::filesystem::path MakeDir(const char* Name)
	{
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / (std::string(Name) + "-" + std::to_string(getpid()));
		std::filesystem::remove_all(Dir);
		std::filesystem::create_directories(Dir / "Project" / "Content");
		return Dir;
	}

	/** A command that must fail under the file-size limit, and the message that names why. */
	struct FLimitedCommand
	{
		const char* Name;
		std::string Args;
		std::string Message;
	};

	/** Runs Command under the limit: it must exit 1 with its message and leave every file under Dir as it was. */
	testing::AssertionResult FailsUnderTheLimitChangingNothing(const std::filesystem::path& Dir, const FLimitedCommand& Command)
	{
		const std::map<std::string, std::string> Before = ReadTree(Dir);
		const FProgramResult Result = RunCorvane(Command.Args, "prlimit --fsize=" + std::to_string(FileSizeLimitBytes));
		if (Result.ExitCode != 1 || Result.Output.find(Command.Message) == std::string::npos)
		{
			return testing::AssertionFailure() << "exit code " << Result.ExitCode << " and output:\n"
											   << Result.Output << "\nwithout: " << Command.Message;
		}
		for (const auto& [Path, Bytes] : ReadTree(Dir))
		{
			const auto Found = Before.find(Path);
			if (Found == Before.end() || Found->second != Bytes)
			{
				return testing::AssertionFailure() << Path << " was written or changed";
			}
		}
		if (ReadTree(Dir).size() != Before.size())
		{
			return testing::AssertionFailure() << "a file is gone";
		}
		return testing::AssertionSuccess();
	}

	class CorvaneWriteLimitProgramTest : public FSubdivGpuTest
	{
	};
}

TEST_F(CorvaneWriteLimitProgramTest, PastTheFileSizeLimitEveryWriterFailsWithTheReasonAndChangesNothing)
{
	const std::filesystem::path Dir = MakeDir("CorvaneWriteLimitProgramTest");
	const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
	const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteMovingCubeCache(Dir) + "\" --level 1 --asset /Game/Cli/Cube");
	ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
	const std::string Script = (Dir / "save.txt").string();
	std::ofstream(Script) << "save\n";
	const std::string Png = (Dir / "big.png").string();
	const std::string Frames = (Dir / "frames").string();
	std::filesystem::create_directories(Frames);
	const FLimitedCommand Commands[] = {
		{"a cook saving over the asset", Project + "cook alembic \"" + (Dir / "movingcube.abc").string() + "\" --level 2 --asset /Game/Cli/Cube",
			"File too large"},
		{"a render", Project + "render /Game/Cli/Cube --size 320x240 --out \"" + Png + "\"", "corvane render: cannot write " + Png + ": File too large\n"},
		{"a play", Project + "play /Game/Cli/Cube --size 320x240 --out \"" + Frames + "\"",
			"corvane play: cannot write " + Frames + "/Cube.0024.png: File too large\n"},
		{"an editor script's save", Project + "editor --script \"" + Script + "\"", "File too large"},
	};
	for (const FLimitedCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Name);
		EXPECT_TRUE(FailsUnderTheLimitChangingNothing(Dir, Command));
	}
	std::filesystem::remove_all(Dir);
}

TEST(CorvaneInterruptProgramTest, ACookInterruptedWhileItSavesRemovesItsTemporariesAndEndsByTheSignal)
{
	const std::filesystem::path Cache = GetSharedTestDataPath("alembic/head_blender.abc");
	if (!std::filesystem::is_regular_file(Cache))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, "the cook reads alembic/head_blender.abc");
	}
	const std::filesystem::path Dir = MakeDir("CorvaneInterruptProgramTest");
	const std::filesystem::path Content = Dir / "Project" / "Content" / "H";
	const std::string Project = (Dir / "Project").string();
	const std::string CachePath = Cache.string();
	const std::string Log = (Dir / "cook.log").string();
	// Level 4 of the head streams a sidecar of about 55 MB: its temporary lasts long enough to be seen. A cook
	// that still finishes first is tried again.
	const char* Args[] = {CORVANE_PROGRAM_PATH, "--project", Project.c_str(), "cook", "alembic", CachePath.c_str(), "--level", "4", "--asset", "/Game/H/Head", nullptr};
	bool bInterrupted = false;
	for (int Attempt = 0; Attempt < 3 && !bInterrupted; ++Attempt)
	{
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
		pid_t Cook = 0;
		ASSERT_EQ(posix_spawn(&Cook, CORVANE_PROGRAM_PATH, &Actions, nullptr, const_cast<char**>(Args), environ), 0);
		posix_spawn_file_actions_destroy(&Actions);
		int Status = 0;
		bool bSignalled = false;
		while (!bSignalled && waitpid(Cook, &Status, WNOHANG) == 0)
		{
			std::error_code Ignored;
			for (const auto& Entry : std::filesystem::directory_iterator(Content, Ignored))
			{
				bSignalled = bSignalled || Entry.path().extension() == ".tmp";
			}
			if (bSignalled)
			{
				kill(Cook, SIGINT);
				ASSERT_EQ(waitpid(Cook, &Status, 0), Cook);
				// A cook that renamed its last temporary before the signal came finished normally: try again.
				const bool bFinished = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
				bInterrupted = !bFinished;
				EXPECT_TRUE(bFinished || (WIFSIGNALED(Status) && WTERMSIG(Status) == SIGINT)) << "status " << Status << "\n"
																							  << ReadBytes(Log);
			}
			else
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
	}
	ASSERT_TRUE(bInterrupted) << "no cook was seen saving: " << ReadBytes(Log);
	for (const auto& Entry : std::filesystem::directory_iterator(Content))
	{
		EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
	}
	std::filesystem::remove_all(Dir);
}
