// Files written whole through a temporary, and what a file-size limit or an interrupt does to a
// process writing them once the platform has started.

#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/TemporaryFiles.h"
#include "Tests/FileManagerTestControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	/** Each test works in a folder of its own holding "image.png" with OldBytes, removed afterwards. */
	class TemporaryFiles : public testing::Test
	{
	protected:
		// SetUp writes these bytes to the target, and tests compare against them to show that a
		// failed write left the file unchanged.
		static constexpr const char* OldBytes = "the image as it was";

		void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The process id and the test name keep concurrent runs and separate tests apart, and
			// remove_all clears anything an earlier run with the same id left behind.
			Root = fs::temp_directory_path() / ("corvane_temporaries_" + std::to_string(getpid()) + "_" + Info->name());
			fs::remove_all(Root);
			fs::create_directories(Root);
			// The temporary stream is flushed and closed at the end of this statement, before any
			// test code reads the file.
			std::ofstream(Root / "image.png", std::ios::binary) << OldBytes;
		}

		void TearDown() override
		{
			// Failure injections are cleared before the folder is removed so that none carries
			// over into the next test.
			FFileManagerTestControl::Reset();
			fs::remove_all(Root);
		}

		FString Target() const { return FromUTF8((Root / "image.png").string()); }

		std::string TargetBytes() const
		{
			std::ifstream Stream(Root / "image.png", std::ios::binary);
			return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
		}

		// Tests compare this list with a single name, which shows that no temporary was left
		// beside the target; directory order does not matter for one entry.
		std::vector<std::string> Files() const
		{
			std::vector<std::string> Names;
			for (const fs::directory_entry& Entry : fs::directory_iterator(Root))
			{
				Names.push_back(Entry.path().filename().string());
			}
			return Names;
		}

		static TArray<uint8> NewBytes(int32 Count)
		{
			TArray<uint8> Bytes;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// The product is truncated to a byte, for example index 9 gives 279, stored as 23,
				// so the data varies and differs from OldBytes.
				Bytes.Add(static_cast<uint8>(Index * 31));
			}
			return Bytes;
		}

		fs::path Root;
	};
}

TEST_F(TemporaryFiles, AFailedWholeWriteLeavesTheFileAsItWasAndGivesTheSystemsReason)
{
	struct FCase
	{
		const char* Name;
		std::function<void(const FString& Folder)> Fail;
		const char* Reason;
	};
	// Each case makes one step of the whole write fail under Folder and names the system message
	// that Error must then carry.
	const FCase Cases[] = {
		{"the disk fills", [](const FString& Folder) { FFileManagerTestControl::LimitWrittenFilesUnder(Folder, 100, 1); }, "No space left on device"},
		{"the disk refuses the data at write-back", [](const FString& Folder) { FFileManagerTestControl::FailFullFlushesUnder(Folder, 1); }, "Input/output error"},
		{"the temporary cannot be created", [](const FString& Folder) { FFileManagerTestControl::FailWritesUnder(Folder, 1); }, "Permission denied"},
		{"the temporary cannot be renamed over the file", [](const FString& Folder) { FFileManagerTestControl::FailMovesUnder(Folder, 1); }, "Permission denied"},
	};
	const FString Folder = FromUTF8(Root.string());
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FFileManagerTestControl::FScopedReset Reset;
		Case.Fail(Folder);
		FString Error;
		// The 5000-byte write must return false, report the reason, keep the old bytes and leave
		// no temporary.
		EXPECT_FALSE(UE::FileManager::WriteFileWhole(Target(), NewBytes(5000), Error));
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), Case.Reason);
		EXPECT_EQ(TargetBytes(), OldBytes);
		EXPECT_EQ(Files(), std::vector<std::string>{"image.png"});
	}

	FString Error;
	// With no failure installed after the loop, the same write has to succeed and replace the
	// contents.
	ASSERT_TRUE(UE::FileManager::WriteFileWhole(Target(), NewBytes(5000), Error)) << TCHAR_TO_UTF8(*Error);
	const TArray<uint8> Expected = NewBytes(5000);
	EXPECT_EQ(TargetBytes(), std::string(reinterpret_cast<const char*>(Expected.GetData()), Expected.Num()));
	EXPECT_EQ(Files(), std::vector<std::string>{"image.png"});
}

TEST_F(TemporaryFiles, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess)
{
	enum EChildResult
	{
		FailedWithTheLimitsReason = 0,
		Succeeded = 1,
		FailedOtherwise = 2,
	};
	// Forking confines the size limit and the signal handling set up by PlatformInit to the child,
	// so the test process keeps its own state.
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		// Soft and hard limits are both 4096 bytes and the write is 64 KiB (65536 bytes). Passing
		// the limit normally raises SIGXFSZ, whose default action ends the process, so the child
		// reaching an exit code shows that the write failed instead.
		const rlimit Limit = {4096, 4096};
		setrlimit(RLIMIT_FSIZE, &Limit);
		FPlatformMisc::PlatformInit();
		FString Error;
		if (UE::FileManager::WriteFileWhole(Target(), NewBytes(64 * 1024), Error))
		{
			// _exit ends the child without running exit handlers or the test framework's shutdown
			// on the state copied from the parent.
			_exit(Succeeded);
		}
		_exit(Error == TEXT("File too large") ? FailedWithTheLimitsReason : FailedOtherwise);
	}
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	// If a signal ended the child, its number is printed to show what stopped it.
	ASSERT_TRUE(WIFEXITED(Status)) << "the writer was ended by signal " << (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
	EXPECT_EQ(WEXITSTATUS(Status), FailedWithTheLimitsReason);
	// The parent checks after the child has exited that the target keeps its old bytes and that no
	// temporary remains.
	EXPECT_EQ(TargetBytes(), OldBytes);
	EXPECT_EQ(Files(), std::vector<std::string>{"image.png"});
}

TEST_F(TemporaryFiles, AnInterruptDeletesTheTemporariesInProgressAndStillEndsTheProcess)
{
	struct FCase
	{
		const char* Name;
		int Signal;
		/** As a background job of a shell is started: the signal already ignored. */
		bool bIgnoredAtStart;
	};
	const FCase Cases[] = {
		{"Ctrl-C", SIGINT, false},
		{"a termination request", SIGTERM, false},
		{"Ctrl-C ignored from the start", SIGINT, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The test registers both temporaries itself under these names, and the names repeat in
		// every case.
		const FString InProgress = FromUTF8((Root / "image.png.1-1.tmp").string());
		const FString Renamed = FromUTF8((Root / "image.png.1-2.tmp").string());
		const pid_t Child = fork();
		ASSERT_GE(Child, 0);
		if (Child == 0)
		{
			// Ignoring the signal before PlatformInit mimics a background job started by a shell;
			// the expected result is that the signal then stays ignored.
			if (Case.bIgnoredAtStart)
			{
				signal(Case.Signal, SIG_IGN);
			}
			FPlatformMisc::PlatformInit();
			// One temporary still being written, one already renamed into place (out of the table).
			UE::FileManager::AddTemporaryInProgress(InProgress);
			// Both files are registered, but Renamed is taken out of the table after it is
			// written, so only InProgress is left for the interrupt handling to delete.
			UE::FileManager::AddTemporaryInProgress(Renamed);
			std::ofstream(TCHAR_TO_UTF8(*InProgress)) << "partial";
			std::ofstream(TCHAR_TO_UTF8(*Renamed)) << "whole";
			UE::FileManager::RemoveTemporaryInProgress(Renamed);
			// The child sends the signal to itself; _exit(0) is reached only if the signal did not
			// end the process.
			kill(getpid(), Case.Signal);
			_exit(0);
		}
		int Status = 0;
		ASSERT_EQ(waitpid(Child, &Status, 0), Child);
		if (Case.bIgnoredAtStart)
		{
			EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the ignored signal ended the process";
			EXPECT_TRUE(fs::exists(Root / "image.png.1-1.tmp"));
		}
		else
		{
			// The handled signals must delete the temporary and still end the child with that same
			// signal, which the parent sees through WIFSIGNALED.
			EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << "status " << Status;
			EXPECT_FALSE(fs::exists(Root / "image.png.1-1.tmp"));
		}
		// A temporary that is no longer in the table survives in every case.
		EXPECT_TRUE(fs::exists(Root / "image.png.1-2.tmp"));
		// Both files are removed because the next case reuses the same names.
		fs::remove(Root / "image.png.1-1.tmp");
		fs::remove(Root / "image.png.1-2.tmp");
	}
}
