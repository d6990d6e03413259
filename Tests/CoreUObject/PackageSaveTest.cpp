// Saving a package over an older one: the package and its sidecar are replaced together or not at
// all, whatever step fails, whoever else saves the same package, and however large the sidecar.

#include "BulkTestObject.h"
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "ReflectionTestTypes.h"
#include "SparseStreamTestObject.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PackageTestControl.h"
#include "TestResources.h"
#include "UObject/Linker.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	/**
	 * One asset "/Game/Tests/Pair" in Pair.uasset: two bulk objects, A and B, whose payloads go to
	 * the sidecar. A version k of the asset has Value k in both and payloads made from k.
	 */
	class PackageSaves : public testing::Test
	{
	protected:
		static constexpr const TCHAR* PackageName = TEXT("/Game/Tests/Pair");

		// Each test gets its own folder named after it. The folder is wiped first, so files left
		// by an earlier run that crashed cannot upset the exact file lists that Files() compares.
		void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			Directory = std::filesystem::path(testing::TempDir()) / (std::string("PackageSaves_") + Info->name());
			std::filesystem::remove_all(Directory);
			std::filesystem::create_directories(Directory);
			Filename = FString(UTF8_TO_TCHAR((Directory / "Pair.uasset").c_str()));
		}
		// Garbage is collected before the folder is deleted, so objects the test left loaded are
		// released before their files go.
		void TearDown() override
		{
			CollectGarbage();
			std::filesystem::remove_all(Directory);
		}

		// The length is 3000 + 100 * Version + Object, so every version and object pair differs in
		// length as well as in content. For example, version 2 object 1 gives 3201 bytes, starting
		// at 2 * 13 + 1 = 27. Each step adds 7, and the cast wraps the values modulo 256.
		static TArray<uint8> PayloadOf(int32 Version, int32 Object)
		{
			TArray<uint8> Bytes;
			for (int32 Index = 0; Index < 3000 + 100 * Version + Object; ++Index)
			{
				Bytes.Add(static_cast<uint8>(Index * 7 + Version * 13 + Object));
			}
			return Bytes;
		}

		/** Sets both objects of Package (made when missing) to Version. */
		static void SetVersion(UPackage* Package, int32 Version)
		{
			// A and B are looked up before being made, so this works both on a package loaded from
			// disk and on a fresh one. BULKDATA_Force_NOT_InlinePayload sends each payload to the
			// sidecar instead of the package file.
			for (int32 Object = 0; Object < 2; ++Object)
			{
				const TCHAR* Name = Object == 0 ? TEXT("A") : TEXT("B");
				UBulkTestObject* Found = FindObject<UBulkTestObject>(Package, Name);
				UBulkTestObject* Bulk = Found ? Found : NewObject<UBulkTestObject>(Package, Name, RF_Public | RF_Standalone);
				Bulk->Value = Version;
				Bulk->SetPayload(PayloadOf(Version, Object));
				Bulk->Payload.SetBulkDataFlags(BULKDATA_Force_NOT_InlinePayload);
			}
		}

		// A is passed as the package's asset and the arguments are the defaults. The result is
		// SavePackage's own success flag.
		static bool Save(UPackage* Package, const FString& File)
		{
			FSavePackageArgs Args;
			return UPackage::SavePackage(Package, FindObject<UBulkTestObject>(Package, TEXT("A")), *File, Args);
		}

		/** Saves version Version of the asset as a fresh package, then lets it go. */
		void SaveVersion(int32 Version)
		{
			// The package is created afresh under PackageName. Forget then drops it, so the next
			// load reads the file.
			UPackage* Package = CreatePackage(PackageName);
			SetVersion(Package, Version);
			ASSERT_TRUE(Save(Package, Filename));
			Forget();
		}

		// RF_Standalone is cleared from every object inside the package, so that collection can
		// free them along with the package. After this, a LoadPackage of the file builds the
		// objects again from disk instead of finding them in memory.
		static void Forget()
		{
			if (UPackage* Package = FindPackage(nullptr, PackageName))
			{
				ForEachObjectWithOuter(Package, [](UObject* Object) { Object->ClearFlags(RF_Standalone); });
			}
			CollectGarbage();
		}

		/** Loads the asset from disk afresh: which version it holds whole, or -1 when any part is missing or mixed. */
		int32 LoadedVersion()
		{
			// Forget runs first, so a version still held in memory cannot be mistaken for what is
			// on disk.
			Forget();
			UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_NoWarn);
			if (!Package)
			{
				return -1;
			}
			// A sets Version, and B must carry the same Value. Each payload must then equal
			// PayloadOf for that version and object. For example, A=2 and B=2 with both payloads
			// right gives 2, while A=2 and B=1 gives -1.
			int32 Version = -1;
			for (int32 Object = 0; Object < 2; ++Object)
			{
				UBulkTestObject* Bulk = FindObject<UBulkTestObject>(Package, Object == 0 ? TEXT("A") : TEXT("B"));
				if (!Bulk || (Object == 1 && Bulk->Value != Version))
				{
					Version = -1;
					break;
				}
				Version = Bulk->Value;
				// CopyPayload(true) reads from the sidecar and keeps nothing resident, so the
				// check covers the bytes on disk.
				if (Bulk->CopyPayload(true) != PayloadOf(Version, Object))
				{
					Version = -1;
					break;
				}
			}
			// Forgetting again leaves nothing loaded for the step that follows.
			Forget();
			return Version;
		}

		/** The names of the files in the test's folder, sorted. */
		std::vector<std::string> Files() const
		{
			// directory_iterator gives no set order, so the names are sorted before two listings
			// are compared.
			std::vector<std::string> Names;
			for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Directory))
			{
				Names.push_back(Entry.path().filename().string());
			}
			std::sort(Names.begin(), Names.end());
			return Names;
		}

		/** Pair.uasset and the one sidecar it names, "Pair.<XXH3 of the sidecar, 16 hex digits>.ubulk". */
		testing::AssertionResult HoldsOnlyTheNamedPair() const
		{
			// The sidecar's name comes from the package header. Its bytes are hashed with XXH3 and
			// formatted as 16 lowercase hex digits. The folder must then hold exactly that name
			// and Pair.uasset, in that sorted order: after "Pair." a hex digit sorts before 'u'.
			// The header must also name that very file.
			const FString Sidecar = FLinker::FindSidecarFilename(Filename);
			TArray<uint8> Bytes;
			if (Sidecar.IsEmpty() || !FFileHelper::LoadFileToArray(Bytes, *Sidecar))
			{
				return testing::AssertionFailure() << "the package names no readable sidecar";
			}
			char Expected[64];
			// %016llx pads to 16 digits, so a hash with leading zero nibbles still gives a
			// full-length name.
			std::snprintf(Expected, sizeof(Expected), "Pair.%016llx.ubulk", static_cast<unsigned long long>(XXH3_64bits(Bytes.GetData(), Bytes.Num())));
			const std::vector<std::string> Want = {Expected, "Pair.uasset"};
			if (Files() != Want || std::string(TCHAR_TO_UTF8(*FPaths::GetCleanFilename(Sidecar))) != Expected)
			{
				std::string Seen;
				for (const std::string& Name : Files())
				{
					Seen += Name + " ";
				}
				return testing::AssertionFailure() << "the folder holds " << Seen << "; expected " << Expected << " Pair.uasset";
			}
			return testing::AssertionSuccess();
		}

		// This is the folder as an FString, the form FFileManagerTestControl's failure setters
		// take.
		FString Folder() const { return FString(UTF8_TO_TCHAR(Directory.c_str())); }

		/** Text with the test's folder as PATH, a temporary's writer as PID-N and a sidecar's hash as HASH. */
		std::string WithNamesOfAnyWriter(const FString& Text) const
		{
			std::string Out = TCHAR_TO_UTF8(*Text);
			// Each pass searches again from the start. This ends because "PATH" never contains the
			// folder's path.
			for (size_t At = Out.find(Directory.string()); At != std::string::npos; At = Out.find(Directory.string()))
			{
				Out.replace(At, Directory.string().size(), "PATH");
			}
			// For example, "/tmp/x/Pair.ubulk.4242-7.tmp" becomes "PATH/Pair.ubulk.PID-N.tmp". The
			// hash pattern below needs exactly 16 hex digits before ".ubulk", so a temporary's
			// name is left alone by it.
			Out = std::regex_replace(Out, std::regex(R"(\.[0-9]+-[0-9]+\.tmp)"), ".PID-N.tmp");
			return std::regex_replace(Out, std::regex(R"(\.[0-9a-f]{16}\.ubulk)"), ".HASH.ubulk");
		}

		/** The folder's file names and the package file's bytes: what a failed save must leave as they were. */
		std::pair<std::vector<std::string>, TArray<uint8>> OnDisk() const
		{
			TArray<uint8> Bytes;
			// EXPECT is used instead of ASSERT because the helper returns a value. A missing
			// package file records a failure and gives empty bytes.
			EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Filename));
			return {Files(), Bytes};
		}

		std::filesystem::path Directory;
		FString Filename;
	};
}

TEST_F(PackageSaves, AFailureAtAnyStepLeavesTheOldAssetWholeAndNoTemporaries)
{
	// Writes and renames of a save, in order: sidecar temporary, package temporary, sidecar rename, package rename.
	// Each failure is one error, naming the file and the system's reason.
	struct FCase
	{
		const char* Name;
		// Fail arms one failure under the folder. Message is a text the error must contain once
		// WithNamesOfAnyWriter has replaced the folder, writer and hash.
		std::function<void(const FString& Folder)> Fail;
		const char* Message;
	};
	const FCase Cases[] = {
		{"the sidecar cannot be created", [](const FString& Folder) { FFileManagerTestControl::FailWritesUnder(Folder, 1); },
			"cannot save the bulk data of 'A': cannot write PATH/Pair.ubulk.PID-N.tmp: Permission denied"},
		{"the disk fills while the sidecar is written", [](const FString& Folder) { FFileManagerTestControl::LimitWrittenFilesUnder(Folder, 4000, 1); },
			"cannot save the bulk data of 'B': cannot write PATH/Pair.ubulk.PID-N.tmp: No space left on device"},
		{"the package cannot be created", [](const FString& Folder) { FFileManagerTestControl::FailWritesUnder(Folder, 1, 1); },
			"cannot write PATH/Pair.uasset.PID-N.tmp: Permission denied"},
		{"the disk fills while the package is written", [](const FString& Folder) { FFileManagerTestControl::LimitWrittenFilesUnder(Folder, 40, 1, 1); },
			"cannot write PATH/Pair.uasset.PID-N.tmp: No space left on device"},
		{"the disk refuses the sidecar at write-back", [](const FString& Folder) { FFileManagerTestControl::FailFullFlushesUnder(Folder, 1); },
			"cannot write PATH/Pair.ubulk.PID-N.tmp: Input/output error"},
		{"the disk refuses the package at write-back", [](const FString& Folder) { FFileManagerTestControl::FailFullFlushesUnder(Folder, 1, 1); },
			"cannot write PATH/Pair.uasset.PID-N.tmp: Input/output error"},
		{"the sidecar cannot be renamed", [](const FString& Folder) { FFileManagerTestControl::FailMovesUnder(Folder, 1); },
			"cannot replace PATH/Pair.HASH.ubulk: Permission denied"},
		{"the package cannot be renamed", [](const FString& Folder) { FFileManagerTestControl::FailMovesUnder(Folder, 1, 1); },
			"cannot replace PATH/Pair.uasset: Permission denied"},
	};
	// OldFiles records version 1's names, including its hashed sidecar, for every case to be
	// compared against.
	SaveVersion(1);
	ASSERT_TRUE(HoldsOnlyTheNamedPair());
	const std::vector<std::string> OldFiles = Files();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case loads the package anew. The LoadedVersion check of the previous case has just
		// dropped it from memory.
		UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
		ASSERT_NE(Package, nullptr);
		SetVersion(Package, 2);
		{
			// The inner braces end Reset's scope before the checks below, so listing the folder
			// and reloading run with no failure armed.
			FFileManagerTestControl::FScopedReset Reset;
			Case.Fail(Folder());
			FLogCapture Capture;
			EXPECT_FALSE(Save(Package, Filename));
			const FString Errors = Capture.Messages(ELogVerbosity::Error);
			// Each failure yields exactly one error. That single error carries both the save's
			// heading and the failed step's message.
			EXPECT_EQ(Capture.Count(ELogVerbosity::Error, FString()), 1) << TCHAR_TO_UTF8(*Errors);
			EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("Save of /Game/Tests/Pair"))) << TCHAR_TO_UTF8(*Errors);
			EXPECT_NE(WithNamesOfAnyWriter(Errors).find(Case.Message), std::string::npos) << TCHAR_TO_UTF8(*Errors);
		}
		// Unchanged names mean no temporary was left behind and no new sidecar was kept. Loading
		// version 1 whole shows that the old pair still matches.
		EXPECT_EQ(Files(), OldFiles);
		EXPECT_EQ(LoadedVersion(), 1);
	}

	// The same save without a failure replaces the pair, and the old sidecar goes.
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	SetVersion(Package, 2);
	ASSERT_TRUE(Save(Package, Filename));
	EXPECT_TRUE(HoldsOnlyTheNamedPair());
	// Version 2's payloads hash differently, so the sidecar's name changes and the old one must be
	// gone.
	EXPECT_NE(Files(), OldFiles);
	EXPECT_EQ(LoadedVersion(), 2);
}

TEST_F(PackageSaves, ASaveInterruptedBySignalLeavesTheOldAssetAndNoTemporaries)
{
	SaveVersion(1);
	const std::vector<std::string> OldFiles = Files();
	for (const int Signal : {SIGINT, SIGTERM})
	{
		SCOPED_TRACE(Signal);
		// The child loads, edits and saves, and its own signal cuts the save short. The parent
		// then checks what was left on disk.
		const pid_t Child = fork();
		ASSERT_GE(Child, 0);
		if (Child == 0)
		{
			FPlatformMisc::PlatformInit();
			// A static holds the signal so the callback below needs no capture.
			static int GSignal;
			GSignal = Signal;
			// Both payloads are in the sidecar's temporary; the package is not written yet.
			UBulkTestObject::OnPayloadSaved = [](const UBulkTestObject& Object) {
				if (Object.GetName() == TEXT("B"))
				{
					// The parent requires the child to end by this very signal. Whatever the save
					// does on receiving it, the process must still be ended by it.
					kill(getpid(), GSignal);
				}
			};
			UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
			if (Package)
			{
				SetVersion(Package, 2);
				Save(Package, Filename);
			}
			// Reaching this means the signal did not end the child. The parent's WIFSIGNALED check
			// then fails. _exit skips the child's exit handlers.
			_exit(0);
		}
		int Status = 0;
		ASSERT_EQ(waitpid(Child, &Status, 0), Child);
		EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << "status " << Status;
		// Same names as before the save: no temporary from the cut-short save survives and the old
		// sidecar stays.
		EXPECT_EQ(Files(), OldFiles);
		EXPECT_EQ(LoadedVersion(), 1);
	}
}

TEST_F(PackageSaves, SavedPayloadsReloadFromTheNewSidecar)
{
	SaveVersion(1);
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	SetVersion(Package, 2);
	ASSERT_TRUE(Save(Package, Filename));
	ASSERT_TRUE(HoldsOnlyTheNamedPair());
	// The payloads were written by hand, yet after the save they can be dropped and read again from disk.
	for (int32 Object = 0; Object < 2; ++Object)
	{
		SCOPED_TRACE(Object);
		UBulkTestObject* Bulk = FindObject<UBulkTestObject>(Package, Object == 0 ? TEXT("A") : TEXT("B"));
		ASSERT_NE(Bulk, nullptr);
		// The payload now points at the sidecar the new header names, not the version 1 sidecar,
		// which the save removed.
		EXPECT_EQ(Bulk->Payload.GetSidecarFilename(), FLinker::FindSidecarFilename(Filename));
		EXPECT_TRUE(Bulk->Payload.UnloadBulkData());
		const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
		EXPECT_EQ(Bulk->CopyPayload(true), PayloadOf(2, Object));
		// Exactly one sidecar read per object shows the bytes came from disk after the unload.
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore + 1);
	}
}

TEST_F(PackageSaves, ASaveRemovesStaleTemporariesAndSidecarsNothingNames)
{
	SaveVersion(1);
	// This temporary carries this process's own id, a writer that is running, so the save must
	// keep it.
	const std::string Live = "Pair.uasset." + std::to_string(getpid()) + "-999.tmp";
	// A process id above the system's largest names a writer that cannot be running.
	const std::vector<std::string> Stale = {"Pair.uasset.999999999-3.tmp", "Pair.ubulk.999999999-4.tmp", "Pair.uasset.tmp", "Pair.ubulk.tmp",
		"Pair.0123456789abcdef.ubulk", "Pair.ubulk"};
	// These belong to other assets or don't match a Pair temporary or sidecar name: Pair2 has
	// another stem, and Pair.notes.tmp has a part that is neither a writer id nor a hash.
	const std::vector<std::string> Unrelated = {Live, "Other.0123456789abcdef.ubulk", "Pair2.0123456789abcdef.ubulk", "Pair.notes.tmp"};
	for (const std::string& Name : Stale)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("left over"), UTF8_TO_TCHAR((Directory / Name).c_str())));
	}
	for (const std::string& Name : Unrelated)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("kept"), UTF8_TO_TCHAR((Directory / Name).c_str())));
	}
	SaveVersion(2);
	for (const std::string& Name : Stale)
	{
		EXPECT_FALSE(std::filesystem::exists(Directory / Name)) << Name;
	}
	for (const std::string& Name : Unrelated)
	{
		EXPECT_TRUE(std::filesystem::exists(Directory / Name)) << Name;
		// Each kept file is removed after its check, so HoldsOnlyTheNamedPair sees just the new
		// pair.
		std::filesystem::remove(Directory / Name);
	}
	EXPECT_TRUE(HoldsOnlyTheNamedPair());
	EXPECT_EQ(LoadedVersion(), 2);
}

TEST_F(PackageSaves, ProcessesSavingOnePackageAtOnceLeaveOneWholeAsset)
{
	SaveVersion(1);
	constexpr int32 NumWriters = 4;
	constexpr int32 SavesPerWriter = 5;
	std::vector<pid_t> Writers;
	for (int32 Writer = 0; Writer < NumWriters; ++Writer)
	{
		// Four child processes save to the same Pair.uasset at once, five times each.
		const pid_t Child = fork();
		ASSERT_GE(Child, 0);
		if (Child == 0)
		{
			// Each writer saves versions of its own, so the winner's payloads tell whose they are.
			bool bSaved = true;
			for (int32 Save = 0; Save < SavesPerWriter && bSaved; ++Save)
			{
				// Each save uses a package name of its own, so every save in a child starts from
				// fresh objects, yet all of them write the one file.
				UPackage* Package = CreatePackage(*FString::Printf(TEXT("/Game/Tests/Writer%d_%d"), Writer, Save));
				// Versions 10 to 29 are unique per writer and save. For example, writer 2's last
				// save gives 10 + 2 * 5 + 4 = 24.
				const int32 Version = 10 + Writer * SavesPerWriter + Save;
				SetVersion(Package, Version);
				bSaved = PackageSaves::Save(Package, Filename);
			}
			// The exit status is 0 only if every save of this writer succeeded. The loop stops at
			// the first failure.
			_exit(bSaved ? 0 : 1);
		}
		Writers.push_back(Child);
	}
	for (const pid_t Writer : Writers)
	{
		int Status = 0;
		ASSERT_EQ(waitpid(Writer, &Status, 0), Writer);
		EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
	}
	EXPECT_TRUE(HoldsOnlyTheNamedPair());
	Forget();
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	UBulkTestObject* A = FindObject<UBulkTestObject>(Package, TEXT("A"));
	UBulkTestObject* B = FindObject<UBulkTestObject>(Package, TEXT("B"));
	ASSERT_TRUE(A && B);
	EXPECT_EQ(A->Value, B->Value);
	// For writer 2's last save, (24 - 10) % 5 = 4, which is SavesPerWriter - 1. So the surviving
	// pair is some writer's final save, whole in both objects.
	EXPECT_EQ((A->Value - 10) % SavesPerWriter, SavesPerWriter - 1) << "the last save of one writer wins";
	EXPECT_EQ(A->CopyPayload(true), PayloadOf(A->Value, 0));
	EXPECT_EQ(B->CopyPayload(true), PayloadOf(B->Value, 1));
	// Clearing RF_Standalone lets TearDown's collection free the loaded objects.
	ForEachObjectWithOuter(Package, [](UObject* Object) { Object->ClearFlags(RF_Standalone); });
}

TEST_F(PackageSaves, ASidecarPastTwoGibibytesSavesAndLoads)
{
	// A hole before the payloads stays sparse on disk: offsets past 2 GiB without writing 2 GiB.
	constexpr int64 Hole = (int64(1) << 31) + 4096;
	// Hole is 2^31 + 4096 = 2147487744 bytes of sidecar before the first payload.
	FPackageTestControl::SetSidecarHoleForNextSave(Hole);
	SaveVersion(3);
	const FString Sidecar = FLinker::FindSidecarFilename(Filename);
	const int64 SidecarSize = IFileManager::Get().FileSize(*Sidecar);
	// Version 3's payloads are 3300 and 3301 bytes, so the file is 2147487744 + 6601 = 2147494345
	// bytes long.
	EXPECT_EQ(SidecarSize, Hole + PayloadOf(3, 0).Num() + PayloadOf(3, 1).Num());
	struct stat Stat;
	ASSERT_EQ(stat(TCHAR_TO_UTF8(*Sidecar), &Stat), 0);
	// st_blocks counts 512-byte units. Under 16 MiB allocated means the hole was not filled in.
	EXPECT_LT(int64(Stat.st_blocks) * 512, int64(1) << 24) << "the hole was written out";
	EXPECT_EQ(Files(), (std::vector<std::string>{TCHAR_TO_UTF8(*FPaths::GetCleanFilename(Sidecar)), "Pair.uasset"}));
	EXPECT_EQ(LoadedVersion(), 3);
}

TEST_F(PackageSaves, AnObjectPastWhatAPackageFileHoldsFailsTheSaveAndLeavesTheOldAsset)
{
	SaveVersion(1);
	const auto Before = OnDisk();
	UPackage* Package = CreatePackage(PackageName);
	SetVersion(Package, 2);
	// Its stream ends past 2 GiB, with the bytes before its tail never touched.
	USparseStreamTestObject* Sparse = NewObject<USparseStreamTestObject>(Package, TEXT("Sparse"), RF_Public | RF_Standalone);
	// TailOffset puts the end of the object's stream past 2^31, beyond the 2147483647 bytes the
	// error says a package file holds.
	Sparse->TailOffset = (int64(1) << 31) + 12;
	FLogCapture Capture;
	EXPECT_FALSE(Save(Package, Filename));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error,
		TEXT("SparseStreamTestObject /Game/Tests/Pair.Sparse takes 2147483664 bytes, which with the rest of the package pass the 2147483647 a package file holds")))
		<< TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Error));
	// The folder's names and the package's bytes must both be as before: no temporaries, and
	// nothing overwritten.
	EXPECT_TRUE(OnDisk() == Before);
	EXPECT_EQ(LoadedVersion(), 1);
}

TEST_F(PackageSaves, APropertyPastWhatATagHoldsFailsTheSaveNamingItAndLeavesTheOldAsset)
{
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "writes a 2 GiB property (about 3 GB of memory); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	SaveVersion(1);
	const auto Before = OnDisk();
	UPackage* Package = CreatePackage(PackageName);
	SetVersion(Package, 2);
	UReflectionTestObject* Large = NewObject<UReflectionTestObject>(Package, TEXT("Large"), RF_Public | RF_Standalone);
	// With 2^29 elements, the error below quotes 2147483652 bytes for this property's value.
	Large->Numbers.SetNumZeroed(1 << 29);
	FLogCapture Capture;
	EXPECT_FALSE(Save(Package, Filename));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error,
		TEXT("Cannot store property Numbers of ReflectionTestObject /Game/Tests/Pair.Large: its value is 2147483652 bytes")))
		<< TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Error));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("Save of /Game/Tests/Pair to ")));
	// The array is emptied before the reload, so its memory is freed first.
	Large->Numbers.Empty();
	EXPECT_TRUE(OnDisk() == Before);
	EXPECT_EQ(LoadedVersion(), 1);
}

TEST_F(PackageSaves, APackageWhoseObjectsAreGoneIsNotSavedOverItsFile)
{
	SaveVersion(1);
	TArray<uint8> Before;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, *Filename));
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	// As a closed map's package: its objects are garbage, the package itself still there and dirty.
	ForEachObjectWithOuter(Package, [](UObject* Object) { Object->MarkAsGarbage(); });
	Package->SetDirtyFlag(true);
	FLogCapture Capture;
	FSavePackageArgs Args;
	// No asset is passed, so the save has only the package's own contents to go on.
	EXPECT_FALSE(UPackage::SavePackage(Package, nullptr, *Filename, Args));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("Save of /Game/Tests/Pair to ")));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("the package holds no objects to save; the file on disk is left as it was")))
		<< TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Error));
	// The package stays dirty because the refused save wrote nothing.
	EXPECT_TRUE(Package->IsDirty());
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *Filename));
	EXPECT_EQ(After, Before);
	// The package itself is collected, so LoadedVersion reads the file anew.
	Package->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(LoadedVersion(), 1);
}

TEST_F(PackageSaves, AHeaderNamingASidecarThatIsNotAFileBesideThePackageIsRefused)
{
	SaveVersion(1);
	const std::string Sidecar = TCHAR_TO_UTF8(*FPaths::GetCleanFilename(FLinker::FindSidecarFilename(Filename)));
	TArray<uint8> Original;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Original, *Filename));
	// The sidecar's name is stored in the header as plain bytes, so a byte search finds it.
	const uint8* Found = std::search(Original.GetData(), Original.GetData() + Original.Num(), Sidecar.begin(), Sidecar.end());
	ASSERT_NE(Found, Original.GetData() + Original.Num()) << "the header holds the sidecar's name as plain bytes";
	const int32 NameOffset = static_cast<int32>(Found - Original.GetData());
	// A path out of the folder, a drive, and a control character no file name of ours holds.
	const char Replacements[] = {'/', '\\', ':', '\n', '\x01'};
	for (const char Replacement : Replacements)
	{
		SCOPED_TRACE(static_cast<int>(Replacement));
		TArray<uint8> Damaged = Original;
		// Index 4 of "Pair.<hash>.ubulk" is the dot after "Pair". For example, '/' turns the name
		// into Pair/<hash>.ubulk, a path into a subfolder.
		Damaged[NameOffset + 4] = static_cast<uint8>(Replacement);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Damaged, *Filename));
		// A damaged name gives no sidecar path at all, and the load is refused with a warning.
		EXPECT_TRUE(FLinker::FindSidecarFilename(Filename).IsEmpty());
		Forget();
		FLogCapture Log;
		EXPECT_EQ(LoadPackage(nullptr, *Filename, LOAD_None), nullptr);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("the sidecar name in the package header is damaged"))) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	}
	// Restoring the original bytes shows the damage alone caused the refusals: version 1 loads
	// whole again.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Original, *Filename));
	EXPECT_EQ(LoadedVersion(), 1);
}
