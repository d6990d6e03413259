/*
 * Tests the file manager, the platform file layer, FFileHelper and FDateTime against the real file
 * system. Each FileManagerTest works in a directory made in SetUp under the temp path and removed
 * in TearDown. Files are prepared and checked with the standard library, so the checks do not rely
 * on the code under test. Forced failures are installed through FFileManagerTestControl, which is
 * global; TearDown resets it, and FScopedReset scopes reset it earlier. The relative-path test
 * changes the base directory through FPathsTestControl and restores it.
 */
#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PathsTestControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	/** Each test works in its own directory, removed afterwards; files are made and read back with the standard library. */
	class FileManagerTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The process id keeps concurrent test processes apart, and the test name keeps tests
			// apart. remove_all clears anything left by an earlier run with the same name.
			Root = fs::temp_directory_path() / ("corvane_files_" + std::to_string(getpid()) + "_" + Info->name());
			fs::remove_all(Root);
			fs::create_directories(Root);
		}

		virtual void TearDown() override
		{
			// Forced-failure rules are cleared first, so a rule left behind by a failed assertion
			// cannot reach the next test.
			FFileManagerTestControl::Reset();
			// Read-only entries must not stop the clean-up.
			for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
			{
				// Owner write permission is added back to each file and directory, so that
				// remove_all can delete read-only entries and their contents.
				fs::permissions(Entry.path(), fs::perms::owner_write, fs::perm_options::add);
			}
			fs::remove_all(Root);
		}

		// Path turns a path relative to Root into the FString that the engine APIs take.
		FString Path(const std::string& Relative) const { return FromUTF8((Root / Relative).string()); }

		void WriteFile(const std::string& Relative, const std::string& Bytes) const
		{
			fs::create_directories((Root / Relative).parent_path());
			// Truncating means that rewriting a file inside a loop replaces its old bytes rather
			// than appending to them.
			std::ofstream Stream(Root / Relative, std::ios::binary | std::ios::trunc);
			Stream << Bytes;
		}

		std::string ReadFile(const std::string& Relative) const
		{
			std::ifstream Stream(Root / Relative, std::ios::binary);
			return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
		}

		void SetReadOnly(const std::string& Relative) const
		{
			// Removing every write bit makes the file read-only for owner, group and others alike.
			fs::permissions(Root / Relative, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
		}

		fs::path Root;
	};

	TArray<uint8> MakePayload(int32 Size)
	{
		// The fixed seed gives the same bytes for the same Size on every call, so payloads can be
		// rebuilt and compared.
		std::mt19937 Random(1234);
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = static_cast<uint8>(Random());
		}
		return Bytes;
	}

	// Bytes builds a string from integer values, so expected file contents with bytes above 0x7F
	// can be listed as numbers.
	std::string Bytes(std::initializer_list<int> Values)
	{
		std::string Result;
		for (const int Value : Values)
		{
			Result.push_back(static_cast<char>(Value));
		}
		return Result;
	}
}

TEST_F(FileManagerTest, WriterAndReaderRoundTripLargePayloadInMixedChunks)
{
	// Larger than the archives' buffers, so buffered and direct transfers both run.
	const TArray<uint8> Payload = MakePayload(3 * 1024 * 1024 + 17);
	// The chunk sizes cycle. The writer starts at index 0 and the reader at index 3, so the read
	// boundaries fall at different offsets from the write boundaries.
	const int32 ChunkSizes[] = {1, 7, 4096, 70000, 3, 1 << 20};
	const FString Filename = Path("Data/Payload.bin");

	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Filename));
	ASSERT_TRUE(Writer);
	EXPECT_TRUE(Writer->IsSaving());
	for (int32 Offset = 0, Chunk = 0; Offset < Payload.Num(); ++Chunk)
	{
		// The last chunk is clamped to the bytes that remain.
		const int32 Count = std::min(ChunkSizes[Chunk % UE_ARRAY_COUNT(ChunkSizes)], Payload.Num() - Offset);
		Writer->Serialize(const_cast<uint8*>(Payload.GetData()) + Offset, Count);
		Offset += Count;
		// After each chunk, Tell must equal the number of bytes serialized so far.
		ASSERT_EQ(Writer->Tell(), Offset);
	}
	EXPECT_EQ(Writer->TotalSize(), Payload.Num());
	EXPECT_TRUE(Writer->Close());
	// Resetting destroys the writer, so the file size is checked only after the archive has gone.
	Writer.Reset();
	EXPECT_EQ(IFileManager::Get().FileSize(*Filename), Payload.Num());

	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Filename));
	ASSERT_TRUE(Reader);
	EXPECT_TRUE(Reader->IsLoading());
	EXPECT_EQ(Reader->TotalSize(), Payload.Num());
	TArray<uint8> ReadBack;
	ReadBack.SetNumZeroed(Payload.Num());
	for (int32 Offset = 0, Chunk = 3; Offset < Payload.Num(); ++Chunk)
	{
		const int32 Count = std::min(ChunkSizes[Chunk % UE_ARRAY_COUNT(ChunkSizes)], Payload.Num() - Offset);
		Reader->Serialize(ReadBack.GetData() + Offset, Count);
		Offset += Count;
		ASSERT_EQ(Reader->Tell(), Offset);
	}
	EXPECT_TRUE(Reader->AtEnd());
	EXPECT_FALSE(Reader->IsError());
	EXPECT_TRUE(ReadBack == Payload);

	// Seeking back reads the same bytes again, across a buffer boundary.
	const int64 SeekTo = 65536 - 3;
	// 65536 - 3 sits three bytes before a 64 KiB boundary, so the six bytes read span it.
	Reader->Seek(SeekTo);
	uint8 Six[6] = {};
	Reader->Serialize(Six, 6);
	for (int32 Index = 0; Index < 6; ++Index)
	{
		EXPECT_EQ(Six[Index], Payload[SeekTo + Index]) << Index;
	}
	// Close returns true because no read failed.
	EXPECT_TRUE(Reader->Close());
}

TEST_F(FileManagerTest, AppendingWriterKeepsExistingBytes)
{
	WriteFile("Log.txt", "abc");
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path("Log.txt"), FILEWRITE_Append));
	ASSERT_TRUE(Writer);
	// An appending writer starts at the end of the existing bytes, so Tell is 3.
	EXPECT_EQ(Writer->Tell(), 3);
	char More[] = {'d', 'e'};
	Writer->Serialize(More, 2);
	Writer.Reset();
	EXPECT_EQ(ReadFile("Log.txt"), "abcde");

	// A writer without FILEWRITE_Append truncates the file when it opens, even though nothing is
	// written before the reset.
	Writer.Reset(IFileManager::Get().CreateFileWriter(*Path("Log.txt")));
	ASSERT_TRUE(Writer);
	Writer.Reset();
	EXPECT_EQ(ReadFile("Log.txt"), "") << "without FILEWRITE_Append the file starts empty";
}

TEST_F(FileManagerTest, ReadPastTheEndSetsTheErrorLogsAndYieldsZeros)
{
	WriteFile("Short.bin", "0123456789");
	FLogCapture Capture;
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path("Short.bin")));
	ASSERT_TRUE(Reader);
	char Head[8] = {};
	Reader->Serialize(Head, 8);
	// The first 8 of the 10 bytes read without error.
	EXPECT_FALSE(Reader->IsError());
	EXPECT_EQ(std::string(Head, 8), "01234567");

	char Tail[4] = {'x', 'x', 'x', 'x'};
	// Only 2 bytes remain, so reading 4 sets the error. The test expects all four target bytes to
	// be zeroed, not only the two that were missing, and the error to be logged with the file
	// name.
	Reader->Serialize(Tail, 4);
	EXPECT_TRUE(Reader->IsError());
	EXPECT_EQ(std::string(Tail, 4), std::string(4, '\0'));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("Short.bin"))) << ToUTF8(Capture.Messages(ELogVerbosity::Error));
	// Close reports the earlier read error by returning false.
	EXPECT_FALSE(Reader->Close());

	// A stored count larger than the file is refused before anything is allocated.
	TUniquePtr<FArchive> CountReader(IFileManager::Get().CreateFileReader(*Path("Short.bin")));
	ASSERT_TRUE(CountReader);
	TArray<uint8> Array;
	*CountReader << Array;
	EXPECT_TRUE(CountReader->IsError());
	EXPECT_TRUE(Array.IsEmpty());

	TUniquePtr<FArchive> SeekReader(IFileManager::Get().CreateFileReader(*Path("Short.bin")));
	ASSERT_TRUE(SeekReader);
	// Seeking to offset 11 in a 10-byte file sets the error.
	SeekReader->Seek(11);
	EXPECT_TRUE(SeekReader->IsError());
}

TEST_F(FileManagerTest, MissingEntriesAndDirectoriesAreNotFiles)
{
	IFileManager& FileManager = IFileManager::Get();
	fs::create_directories(Root / "Folder");
	WriteFile("Empty.bin", "");
	struct FCase
	{
		const char* Name;
		bool bFileExists;
		bool bDirectoryExists;
		int64 Size;
	};
	// FileSize gives -1 for anything that is not a regular file, a directory included. An empty
	// file has size 0 and still opens for reading.
	const FCase Cases[] = {
		{"Missing.bin", false, false, -1},
		{"Missing/Deeper.bin", false, false, -1},
		{"Folder", false, true, -1},
		{"Empty.bin", true, false, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Name = Path(Case.Name);
		EXPECT_EQ(FileManager.FileExists(*Name), Case.bFileExists);
		EXPECT_EQ(FileManager.DirectoryExists(*Name), Case.bDirectoryExists);
		EXPECT_EQ(FileManager.FileSize(*Name), Case.Size);
		TUniquePtr<FArchive> Reader(FileManager.CreateFileReader(*Name));
		EXPECT_EQ(Reader.IsValid(), Case.bFileExists);
	}
	// A missing file's timestamp is FDateTime::MinValue.
	EXPECT_EQ(FileManager.GetTimeStamp(*Path("Missing.bin")), FDateTime::MinValue());
}

TEST_F(FileManagerTest, WritersCreateDirectoriesButThePlatformFileDoesNot)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	// OpenWrite on the platform file does not create missing parent directories: it returns null
	// and creates nothing.
	TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*Path("NoSuchDir/File.bin")));
	EXPECT_FALSE(Handle);
	EXPECT_FALSE(fs::exists(Root / "NoSuchDir"));

	// CreateFileWriter creates both New and New/Sub before it opens the file.
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path("New/Sub/File.bin")));
	ASSERT_TRUE(Writer);
	Writer.Reset();
	EXPECT_TRUE(fs::is_regular_file(Root / "New/Sub/File.bin"));

	EXPECT_FALSE(IFileManager::Get().MakeDirectory(*Path("A/B/C"))) << "without Tree the parent must exist";
	EXPECT_TRUE(IFileManager::Get().MakeDirectory(*Path("A/B/C"), true));
	EXPECT_TRUE(fs::is_directory(Root / "A/B/C"));
}

TEST_F(FileManagerTest, RelativePathsResolveAgainstTheBaseDirectory)
{
	// The base directory is global. It is restored to empty right after the two calls that need it
	// and before any check, so a failing expectation cannot leave it set.
	FPathsTestControl::SetBaseDir(FromUTF8(Root.string()));
	const bool bSaved = FFileHelper::SaveStringToFile(TEXT("relative"), TEXT("Saved/Relative.txt"));
	// The "Saved/../Saved" detour must be normalized away in the absolute result.
	const FString Absolute = IFileManager::Get().ConvertToAbsolutePathForExternalAppForRead(TEXT("Saved/../Saved/Relative.txt"));
	FPathsTestControl::SetBaseDir(FString());
	EXPECT_TRUE(bSaved);
	EXPECT_EQ(ReadFile("Saved/Relative.txt"), "relative");
	EXPECT_TRUE(Absolute.Equals(Path("Saved/Relative.txt"), ESearchCase::CaseSensitive)) << ToUTF8(Absolute);
}

TEST_F(FileManagerTest, MoveAndCopyHonourReplaceAndReadOnly)
{
	struct FCase
	{
		const char* Name;
		bool bDestExists;
		bool bDestReadOnly;
		bool bReplace;
		bool bEvenIfReadOnly;
		bool bSucceeds;
	};
	// A read-only destination blocks even a replacing move or copy, unless bEvenIfReadOnly is set.
	// An existing destination without bReplace is kept.
	const FCase Cases[] = {
		{"new destination", false, false, false, false, true},
		{"existing destination, replace", true, false, true, false, true},
		{"existing destination, no replace", true, false, false, false, false},
		{"read-only destination", true, true, true, false, false},
		{"read-only destination, even if read-only", true, true, true, true, true},
	};
	IFileManager& FileManager = IFileManager::Get();
	for (const FCase& Case : Cases)
	{
		for (const bool bMove : {true, false})
		{
			SCOPED_TRACE(std::string(Case.Name) + (bMove ? " (move)" : " (copy)"));
			// Out is cleared each round so that no case sees another case's destination. Source is
			// rewritten because a successful move removed it.
			fs::remove_all(Root / "Out");
			WriteFile("Source.txt", "source");
			if (Case.bDestExists)
			{
				WriteFile("Out/Dest.txt", "old");
			}
			if (Case.bDestReadOnly)
			{
				SetReadOnly("Out/Dest.txt");
			}
			const FString Dest = Path("Out/Dest.txt");
			const FString Source = Path("Source.txt");
			// Move reports success as a bool, while Copy returns a code that is compared with
			// COPY_OK.
			const bool bSucceeded = bMove
				? FileManager.Move(*Dest, *Source, Case.bReplace, Case.bEvenIfReadOnly)
				: FileManager.Copy(*Dest, *Source, Case.bReplace, Case.bEvenIfReadOnly) == COPY_OK;
			EXPECT_EQ(bSucceeded, Case.bSucceeds);
			// The destination holds "source" after success, "old" if it existed before and the
			// call failed, and otherwise nothing. ReadFile of a missing file returns "".
			EXPECT_EQ(ReadFile("Out/Dest.txt"), Case.bSucceeds ? "source" : (Case.bDestExists ? "old" : ""));
			// A copy always keeps its source; a move keeps it only when it failed.
			EXPECT_EQ(fs::exists(Root / "Source.txt"), !bMove || !Case.bSucceeds);
			// Write permission is restored on Out and the destination, so the next round's
			// remove_all and WriteFile can work.
			fs::permissions(Root / "Out", fs::perms::owner_all, fs::perm_options::add);
			if (fs::exists(Root / "Out/Dest.txt"))
			{
				fs::permissions(Root / "Out/Dest.txt", fs::perms::owner_write, fs::perm_options::add);
			}
		}
	}
	// A missing source fails both the move and the copy.
	EXPECT_FALSE(FileManager.Move(*Path("Out/X.txt"), *Path("NoSource.txt")));
	EXPECT_EQ(FileManager.Copy(*Path("Out/X.txt"), *Path("NoSource.txt")), uint32(COPY_Fail));
}

TEST_F(FileManagerTest, DeleteHonoursRequireExistsAndReadOnly)
{
	struct FCase
	{
		const char* Name;
		bool bExists;
		bool bReadOnly;
		bool bRequireExists;
		bool bEvenReadOnly;
		bool bSucceeds;
	};
	const FCase Cases[] = {
		{"existing", true, false, false, false, true},
		{"missing", false, false, false, false, true},
		{"missing but required", false, false, true, false, false},
		{"read-only", true, true, false, false, false},
		{"read-only, even read-only", true, true, false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (Case.bExists)
		{
			WriteFile("Victim.txt", "x");
		}
		if (Case.bReadOnly)
		{
			SetReadOnly("Victim.txt");
			EXPECT_TRUE(IFileManager::Get().IsReadOnly(*Path("Victim.txt")));
		}
		// A missing file counts as deleted unless bRequireExists is set. A read-only file is
		// deleted only with bEvenReadOnly.
		EXPECT_EQ(IFileManager::Get().Delete(*Path("Victim.txt"), Case.bRequireExists, Case.bEvenReadOnly, true), Case.bSucceeds);
		EXPECT_EQ(fs::exists(Root / "Victim.txt"), Case.bExists && !Case.bSucceeds);
		// Whatever the case left is removed, so the next case starts without Victim.txt.
		fs::remove(Root / "Victim.txt");
	}
}

TEST_F(FileManagerTest, ReadOnlyFilesRefuseWritersUnlessAskedOtherwise)
{
	WriteFile("Locked.txt", "keep");
	SetReadOnly("Locked.txt");
	// A silent writer is refused for a read-only file, and the file keeps "keep".
	EXPECT_FALSE(TUniquePtr<FArchive>(IFileManager::Get().CreateFileWriter(*Path("Locked.txt"), FILEWRITE_Silent)));
	EXPECT_EQ(ReadFile("Locked.txt"), "keep");
	// FILEWRITE_EvenIfReadOnly lets SaveStringToFile replace the contents of a read-only file.
	EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *Path("Locked.txt"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_EvenIfReadOnly));
	EXPECT_EQ(ReadFile("Locked.txt"), "new");
	// FILEWRITE_NoReplaceExisting refuses because Locked.txt exists.
	EXPECT_FALSE(TUniquePtr<FArchive>(IFileManager::Get().CreateFileWriter(*Path("Locked.txt"), FILEWRITE_NoReplaceExisting)));
}

TEST_F(FileManagerTest, FindFilesMatchesExtensionsAndWildcards)
{
	WriteFile("Assets/Cube.uasset", "");
	WriteFile("Assets/Sphere.UASSET", "");
	WriteFile("Assets/Cube.ubulk", "");
	WriteFile("Assets/README", "");
	WriteFile("Assets/Nested/Deep.uasset", "");
	struct FCase
	{
		const TCHAR* Extension;
		const TCHAR* Expected;
	};
	// A bare, dotted or wildcard extension gives the same result, and extensions match without
	// regard to case. Only files directly in Assets are listed, so Nested/Deep.uasset is absent.
	// The joined comparison also requires the names in this order. A null extension lists every
	// file, and an unmatched one lists none.
	const FCase Cases[] = {
		{TEXT("uasset"), TEXT("Cube.uasset,Sphere.UASSET")},
		{TEXT(".uasset"), TEXT("Cube.uasset,Sphere.UASSET")},
		{TEXT("*.uasset"), TEXT("Cube.uasset,Sphere.UASSET")},
		{TEXT("Cube.*"), TEXT("Cube.uasset,Cube.ubulk")},
		{nullptr, TEXT("Cube.uasset,Cube.ubulk,README,Sphere.UASSET")},
		{TEXT("png"), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Extension ? ToUTF8(Case.Extension) : "null");
		TArray<FString> Found;
		IFileManager::Get().FindFiles(Found, *Path("Assets"), Case.Extension);
		EXPECT_EQ(ToUTF8(FString::Join(Found, TEXT(","))), ToUTF8(Case.Expected));
	}

	TArray<FString> Directories;
	// With files off and directories on, only the Nested directory is listed.
	IFileManager::Get().FindFiles(Directories, *Path("Assets/*"), false, true);
	EXPECT_EQ(ToUTF8(FString::Join(Directories, TEXT(","))), "Nested");

	TArray<FString> Recursive;
	// The recursive search returns full paths and includes the nested file, giving three .uasset
	// files.
	IFileManager::Get().FindFilesRecursive(Recursive, *Path("Assets"), TEXT("*.uasset"), true, false);
	ASSERT_EQ(Recursive.Num(), 3);
	EXPECT_TRUE(Recursive.Contains(Path("Assets/Nested/Deep.uasset")));

	int32 Visited = 0;
	EXPECT_TRUE(IFileManager::Get().IterateDirectoryRecursively(*Path("Assets"), [&Visited](const TCHAR*, bool) { ++Visited; return true; }));
	// Six entries are visited: the five files plus the Nested directory.
	EXPECT_EQ(Visited, 6);
	EXPECT_FALSE(IFileManager::Get().IterateDirectory(*Path("Assets"), [](const TCHAR*, bool) { return false; }))
		<< "a visitor that stops the walk makes it fail";
}

TEST_F(FileManagerTest, DeleteDirectoryNeedsTreeWhenNotEmpty)
{
	WriteFile("Tree/Sub/File.txt", "x");
	// The read-only file inside the tree shows that a tree delete removes it anyway.
	SetReadOnly("Tree/Sub/File.txt");
	IFileManager& FileManager = IFileManager::Get();
	// Without its third argument, DeleteDirectory leaves a non-empty directory, and the file
	// survives.
	EXPECT_FALSE(FileManager.DeleteDirectory(*Path("Tree")));
	EXPECT_TRUE(fs::exists(Root / "Tree/Sub/File.txt"));
	// With the third argument true, the whole tree goes, the read-only file included.
	EXPECT_TRUE(FileManager.DeleteDirectory(*Path("Tree"), true, true));
	EXPECT_FALSE(fs::exists(Root / "Tree"));
	// Deleting a directory that is already gone succeeds, unless the second argument demands that
	// it exist.
	EXPECT_TRUE(FileManager.DeleteDirectory(*Path("Tree")));
	EXPECT_FALSE(FileManager.DeleteDirectory(*Path("Tree"), true));
}

TEST_F(FileManagerTest, TimeStampsRoundTripInUtc)
{
	WriteFile("Stamped.txt", "x");
	// The 250 milliseconds check that the timestamp keeps sub-second precision through the set and
	// get.
	const FDateTime Stamp(2021, 6, 15, 12, 30, 45, 250);
	EXPECT_TRUE(IFileManager::Get().SetTimeStamp(*Path("Stamped.txt"), Stamp));
	EXPECT_EQ(IFileManager::Get().GetTimeStamp(*Path("Stamped.txt")), Stamp);
	const auto SystemTime = fs::last_write_time(Root / "Stamped.txt");
	const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(SystemTime).time_since_epoch()).count();
	// The file system's own write time, converted to Unix seconds, must equal Stamp's Unix
	// timestamp. This shows the stamp was stored as UTC.
	EXPECT_EQ(Seconds, Stamp.ToUnixTimestamp());
	EXPECT_FALSE(IFileManager::Get().SetTimeStamp(*Path("Missing.txt"), Stamp));
}

TEST(DateTime, FieldsTextAndUnixTimeAgree)
{
	struct FCase
	{
		int32 Year, Month, Day, Hour, Minute, Second, Millisecond;
		int64 UnixTime;
		const TCHAR* Text;
		const TCHAR* Iso;
	};
	// The cases cover the Unix epoch, a leap day, one second before the epoch (Unix time -1), the
	// first instant (FDateTime::MinValue) and the last second of year 9999.
	const FCase Cases[] = {
		{1970, 1, 1, 0, 0, 0, 0, 0, TEXT("1970.01.01-00.00.00"), TEXT("1970-01-01T00:00:00.000Z")},
		{2000, 2, 29, 23, 59, 59, 999, 951868799, TEXT("2000.02.29-23.59.59"), TEXT("2000-02-29T23:59:59.999Z")},
		{1969, 12, 31, 23, 59, 59, 500, -1, TEXT("1969.12.31-23.59.59"), TEXT("1969-12-31T23:59:59.500Z")},
		{1, 1, 1, 0, 0, 0, 0, -62135596800, TEXT("0001.01.01-00.00.00"), TEXT("0001-01-01T00:00:00.000Z")},
		{9999, 12, 31, 23, 59, 59, 0, 253402300799, TEXT("9999.12.31-23.59.59"), TEXT("9999-12-31T23:59:59.000Z")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.Iso));
		ASSERT_TRUE(FDateTime::Validate(Case.Year, Case.Month, Case.Day, Case.Hour, Case.Minute, Case.Second, Case.Millisecond));
		const FDateTime Date(Case.Year, Case.Month, Case.Day, Case.Hour, Case.Minute, Case.Second, Case.Millisecond);
		EXPECT_EQ(Date.GetYear(), Case.Year);
		EXPECT_EQ(Date.GetMonth(), Case.Month);
		EXPECT_EQ(Date.GetDay(), Case.Day);
		EXPECT_EQ(Date.GetHour(), Case.Hour);
		EXPECT_EQ(Date.GetMinute(), Case.Minute);
		EXPECT_EQ(Date.GetSecond(), Case.Second);
		EXPECT_EQ(Date.GetMillisecond(), Case.Millisecond);
		EXPECT_EQ(Date.ToUnixTimestamp(), Case.UnixTime);
		EXPECT_EQ(ToUTF8(Date.ToString()), ToUTF8(Case.Text));
		EXPECT_EQ(ToUTF8(Date.ToIso8601()), ToUTF8(Case.Iso));
		// FromUnixTimestamp has whole-second precision, so the expected value is Date with its
		// sub-second ticks cut off. For example, 1969-12-31 23:59:59.500 becomes 23:59:59.000,
		// which is Unix -1.
		EXPECT_EQ(FDateTime::FromUnixTimestamp(Case.UnixTime), FDateTime(Date.GetTicks() - Date.GetTicks() % FDateTime::TicksPerSecond));
	}
	EXPECT_EQ(FDateTime(1, 1, 1), FDateTime::MinValue());
	EXPECT_LT(FDateTime(2024, 1, 1), FDateTime(2024, 1, 2));
	EXPECT_LT(FDateTime::MinValue(), FDateTime::UtcNow());
	// 2023 is not a leap year, so February 29 is invalid; 2024 is, so it is valid.
	EXPECT_FALSE(FDateTime::Validate(2023, 2, 29, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(2024, 13, 1, 0, 0, 0, 0));
	EXPECT_TRUE(FDateTime::Validate(2024, 2, 29, 0, 0, 0, 0));
}

TEST_F(FileManagerTest, ForcedFailuresFailLikeTheSystemAndTheScopeResetsThem)
{
	IFileManager& FileManager = IFileManager::Get();
	using FInstall = void (*)(const FString&, int32);
	struct FCase
	{
		const char* Name;
		FInstall Install;
		/** Tries the operation inside Dir (which exists) and says whether it worked. */
		std::function<bool(const std::string& Dir)> Attempt;
	};
	// Each case pairs the function that installs a failure rule for a path prefix and count with
	// an attempt at the affected operation. The attempt writes its own input files with the
	// standard library, which the rules do not touch.
	const FCase Cases[] = {
		{"writer", &FFileManagerTestControl::FailWritesUnder,
			[&](const std::string& Dir) { return TUniquePtr<FArchive>(FileManager.CreateFileWriter(*Path(Dir + "/W.bin"), FILEWRITE_Silent)).IsValid(); }},
		{"SaveArrayToFile", &FFileManagerTestControl::FailWritesUnder,
			[&](const std::string& Dir) { return FFileHelper::SaveArrayToFile(MakePayload(4), *Path(Dir + "/S.bin"), &FileManager, FILEWRITE_Silent); }},
		{"platform OpenWrite", &FFileManagerTestControl::FailWritesUnder,
			[&](const std::string& Dir) { return TUniquePtr<IFileHandle>(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Path(Dir + "/P.bin"))).IsValid(); }},
		{"reader", &FFileManagerTestControl::FailOpensForReadUnder,
			[&](const std::string& Dir) {
				WriteFile(Dir + "/R.bin", "r");
				return TUniquePtr<FArchive>(FileManager.CreateFileReader(*Path(Dir + "/R.bin"))).IsValid();
			}},
		{"LoadFileToArray", &FFileManagerTestControl::FailOpensForReadUnder,
			[&](const std::string& Dir) {
				WriteFile(Dir + "/L.bin", "l");
				TArray<uint8> Loaded;
				return FFileHelper::LoadFileToArray(Loaded, *Path(Dir + "/L.bin"), FILEREAD_Silent);
			}},
		{"move", &FFileManagerTestControl::FailMovesUnder,
			[&](const std::string& Dir) {
				WriteFile(Dir + "/From.bin", "m");
				return FileManager.Move(*Path(Dir + "/To.bin"), *Path(Dir + "/From.bin"), true, false, false, true);
			}},
		{"copy", &FFileManagerTestControl::FailCopiesUnder,
			[&](const std::string& Dir) {
				WriteFile(Dir + "/From.bin", "c");
				return FileManager.Copy(*Path(Dir + "/Copy.bin"), *Path(Dir + "/From.bin")) == COPY_OK;
			}},
		{"make directory", &FFileManagerTestControl::FailMakeDirectoriesUnder,
			[&](const std::string& Dir) {
				// Made is removed first, so that every attempt really has to create directories.
				FileManager.DeleteDirectory(*Path(Dir + "/Made"), false, true);
				return FileManager.MakeDirectory(*Path(Dir + "/Made/Sub"), true);
			}},
		{"delete", &FFileManagerTestControl::FailDeletesUnder,
			[&](const std::string& Dir) {
				WriteFile(Dir + "/D.bin", "d");
				return FileManager.Delete(*Path(Dir + "/D.bin"), true, false, true);
			}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		fs::create_directories(Root / "Blocked");
		// Shares the prefix's spelling but is a different directory.
		fs::create_directories(Root / "BlockedNot");
		{
			FFileManagerTestControl::FScopedReset Scope;
			// A count of -1 makes every matching operation fail until the rules are reset.
			Case.Install(Path("Blocked"), -1);
			EXPECT_FALSE(Case.Attempt("Blocked"));
			EXPECT_FALSE(Case.Attempt("Blocked")) << "fails until reset";
			// BlockedNot begins with the same letters as Blocked but is unaffected. The rule
			// matches the directory, not just the leading text.
			EXPECT_TRUE(Case.Attempt("BlockedNot"));
		}
		EXPECT_TRUE(Case.Attempt("Blocked")) << "the scope turned the switch off";

		// This scope ends with the loop body, so each case's single-failure rule is reset before
		// the next case begins.
		FFileManagerTestControl::FScopedReset Scope;
		Case.Install(Path("Blocked"), 1);
		EXPECT_FALSE(Case.Attempt("Blocked"));
		// With a count of 1, only the first matching attempt fails, and the repeat succeeds.
		EXPECT_TRUE(Case.Attempt("Blocked")) << "a count of one fails once";
	}
}

TEST_F(FileManagerTest, ForcedFailuresChangeNothingOnDisk)
{
	FFileManagerTestControl::FScopedReset Scope;
	WriteFile("Keep/Existing.txt", "original");
	WriteFile("Keep/Source.txt", "source");
	// These rules are installed without a count and stay in effect until Scope resets them at the
	// end of the test.
	FFileManagerTestControl::FailWritesUnder(Path("Keep"));
	FFileManagerTestControl::FailMovesUnder(Path("Keep"));
	FFileManagerTestControl::FailCopiesUnder(Path("Keep"));

	// The refused save must leave the existing file with its original contents.
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("replacement"), *Path("Keep/Existing.txt"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_Silent));
	EXPECT_FALSE(IFileManager::Get().Move(*Path("Keep/Existing.txt"), *Path("Keep/Source.txt"), true, false, false, true));
	EXPECT_EQ(IFileManager::Get().Copy(*Path("Keep/Existing.txt"), *Path("Keep/Source.txt")), uint32(COPY_Fail));
	// A move out of the blocked directory fails as well: either end counts.
	EXPECT_FALSE(IFileManager::Get().Move(*Path("Elsewhere.txt"), *Path("Keep/Source.txt"), true, false, false, true));

	EXPECT_EQ(ReadFile("Keep/Existing.txt"), "original");
	EXPECT_EQ(ReadFile("Keep/Source.txt"), "source");
	EXPECT_FALSE(fs::exists(Root / "Elsewhere.txt"));
}

TEST_F(FileManagerTest, AWriteLimitFailsLikeAFullDiskAfterTheSkippedFiles)
{
	FFileManagerTestControl::FScopedReset Scope;
	fs::create_directories(Root / "Full");
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	// The first file opened is skipped, the second takes 5 bytes, the third is unlimited again.
	FFileManagerTestControl::LimitWrittenFilesUnder(Path("Full"), 5, 1, 1);
	const uint8 Bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	const char* Names[] = {"Full/First.bin", "Full/Second.bin", "Full/Third.bin"};
	// The second file is the limited one. After 3 bytes, the 5-byte write would reach 8 and exceed
	// its limit of 5, so that write fails.
	const bool Expected[] = {true, false, true};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		SCOPED_TRACE(Names[Index]);
		TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*Path(Names[Index])));
		ASSERT_TRUE(Handle.IsValid());
		EXPECT_TRUE(Handle->Write(Bytes, 3));
		EXPECT_EQ(Handle->Write(Bytes + 3, 5), Expected[Index]);
		Handle.Reset();
		// The failing write still stores what fits, leaving the limited file at 5 bytes; the
		// others hold all 8.
		EXPECT_EQ(fs::file_size(Root / Names[Index]), Expected[Index] ? 8u : 5u) << "what fits is written";
	}
}

TEST_F(FileManagerTest, AFailedMoveOverAReadOnlyFileLeavesItReadOnly)
{
	FFileManagerTestControl::FScopedReset Scope;
	WriteFile("Keep/Existing.txt", "original");
	WriteFile("Source.txt", "source");
	SetReadOnly("Keep/Existing.txt");
	FFileManagerTestControl::FailMovesUnder(Path("Keep"));

	// The forced failure applies even though this move is allowed over a read-only destination.
	// The destination keeps both its contents and its read-only state.
	EXPECT_FALSE(IFileManager::Get().Move(*Path("Keep/Existing.txt"), *Path("Source.txt"), true, true, false, true));

	EXPECT_EQ(ReadFile("Keep/Existing.txt"), "original");
	EXPECT_TRUE(IFileManager::Get().IsReadOnly(*Path("Keep/Existing.txt")));
	EXPECT_EQ(ReadFile("Source.txt"), "source");
	fs::permissions(Root / "Keep/Existing.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FileManagerTest, SaveStringWritesEachEncodingAndLoadsItBack)
{
	using EEncoding = FFileHelper::EEncodingOptions;
	// "Café ✓" and a character outside the basic plane (U+1D11E, a surrogate pair in UTF-16).
	const FString Accented(TEXT("Caf\u00e9 \u2713"));
	const FString Clef(TEXT("\U0001D11E!"));
	struct FCase
	{
		const char* Name;
		FString Text;
		EEncoding Encoding;
		std::string ExpectedBytes;
		FString ExpectedLoaded;
	};
	// AutoDetect writes pure ASCII as plain bytes and anything else as UTF-16LE after an FF FE
	// mark. A character outside the basic plane becomes two 16-bit units. ForceAnsi turns each
	// character it cannot store into '?', which is also what loads back. An empty string gives an
	// empty file.
	const FCase Cases[] = {
		{"ascii, auto", TEXT("Hi\n"), EEncoding::AutoDetect, "Hi\n", TEXT("Hi\n")},
		{"accented, auto", Accented, EEncoding::AutoDetect,
			Bytes({0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0x13, 0x27}), Accented},
		{"ascii, unicode", TEXT("Hi"), EEncoding::ForceUnicode, Bytes({0xFF, 0xFE, 'H', 0, 'i', 0}), TEXT("Hi")},
		{"accented, ansi", Accented, EEncoding::ForceAnsi, "Caf? ?", TEXT("Caf? ?")},
		{"accented, utf-8", Accented, EEncoding::ForceUTF8,
			Bytes({0xEF, 0xBB, 0xBF, 'C', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x9C, 0x93}), Accented},
		{"accented, utf-8 without bom", Accented, EEncoding::ForceUTF8WithoutBOM,
			Bytes({'C', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x9C, 0x93}), Accented},
		{"surrogate pair, utf-8", Clef, EEncoding::ForceUTF8WithoutBOM, Bytes({0xF0, 0x9D, 0x84, 0x9E, '!'}), Clef},
		{"surrogate pair, auto", Clef, EEncoding::AutoDetect, Bytes({0xFF, 0xFE, 0x34, 0xD8, 0x1E, 0xDD, '!', 0}), Clef},
		{"empty, auto", FString(), EEncoding::AutoDetect, "", FString()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, *Path("Text.txt"), Case.Encoding));
		EXPECT_EQ(ReadFile("Text.txt"), Case.ExpectedBytes);
		// Loaded starts as "stale", so a load that appended to it or left it untouched would fail
		// the comparison.
		FString Loaded(TEXT("stale"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path("Text.txt")));
		EXPECT_TRUE(Loaded.Equals(Case.ExpectedLoaded, ESearchCase::CaseSensitive)) << ToUTF8(Loaded);
	}
}

TEST_F(FileManagerTest, LoadStringDetectsByteOrderMarks)
{
	struct FCase
	{
		const char* Name;
		std::string Bytes;
		FString Expected;
	};
	const FCase Cases[] = {
		{"utf-8 bom", Bytes({0xEF, 0xBB, 0xBF, 'o', 0xC3, 0xBC}), FString(TEXT("o\u00fc"))},
		{"utf-16 le bom", Bytes({0xFF, 0xFE, 'o', 0, 0xFC, 0}), FString(TEXT("o\u00fc"))},
		{"utf-16 be bom", Bytes({0xFE, 0xFF, 0, 'o', 0, 0xFC}), FString(TEXT("o\u00fc"))},
		{"no bom is utf-8", Bytes({'o', 0xC3, 0xBC}), FString(TEXT("o\u00fc"))},
		// Half a UTF-16 code unit cannot be UTF-16, so the bytes are taken as (broken) UTF-8.
		{"odd length after ff fe", Bytes({0xFF, 0xFE, 'o'}), FString(TEXT("\uFFFD\uFFFDo"))},
		{"bom only", Bytes({0xFF, 0xFE}), FString()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteFile("Bom.txt", Case.Bytes);
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path("Bom.txt")));
		EXPECT_TRUE(Loaded.Equals(Case.Expected, ESearchCase::CaseSensitive)) << ToUTF8(Loaded);
	}
}

TEST_F(FileManagerTest, LoadArrayOfMissingFileFailsAndEmptiesTheResult)
{
	TArray<uint8> Loaded = MakePayload(8);
	FLogCapture Capture;
	// Loading a missing file returns false, empties the array that held 8 bytes, and logs a
	// warning that names the file.
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *Path("Missing.bin")));
	EXPECT_TRUE(Loaded.IsEmpty());
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("Missing.bin")));
	FString Text(TEXT("kept"));
	// With FILEREAD_Silent, loading a missing text file still returns false.
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *Path("Missing.txt"), FFileHelper::EHashOptions::None, FILEREAD_Silent));

	const TArray<uint8> Payload = MakePayload(100000);
	// SaveArrayToFile creates the missing Saved directory on its own.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Payload, *Path("Saved/Payload.bin")));
	// The same array, emptied by the failed load, now receives all 100000 bytes.
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Loaded, *Path("Saved/Payload.bin")));
	EXPECT_TRUE(Loaded == Payload);
}
