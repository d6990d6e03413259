/*
 * Saves packages to a per-test folder and loads them back, checking object state, references and
 * bulk payloads. Each payload goes either to a sidecar or inline, and a sidecar payload is read
 * only when asked for; FPackageTestControl counts those reads. The payload is checked against the
 * hash its format version stores, and refused with a warning when the sidecar or header is damaged
 * or claims more than the file holds. The PackageFiles helpers save one bulk object and then
 * collect it, so every load comes from disk. FindInt64Pair and PatchInt64 locate and overwrite a
 * saved size and offset pair to fake such damage. Further tests cover states past 2 GiB, object
 * duplication and how a package's main asset is chosen.
 */
#include "BulkTestObject.h"
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "ReflectionTestTypes.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PackageTestControl.h"
#include "TestResources.h"
#include "UObject/Linker.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace
{
	class PackageFiles : public testing::Test
	{
	protected:
		void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The folder is named after the test and wiped first, so leftovers from an earlier run
			// cannot change what a test sees.
			Directory = std::filesystem::path(testing::TempDir()) / (std::string("PackageFiles_") + Info->name());
			std::filesystem::remove_all(Directory);
			std::filesystem::create_directories(Directory);
		}
		void TearDown() override
		{
			CollectGarbage();
			std::filesystem::remove_all(Directory);
		}

		// Name is a file name inside this test's folder.
		FString File(const char* Name) const { return FString(UTF8_TO_TCHAR((Directory / Name).c_str())); }

		/** Saves a package holding one bulk object with Payload, then collects it from memory. */
		FString SaveBulkPackage(const TCHAR* PackageName, const TArray<uint8>& Bytes, const char* FileName, uint32 ExtraFlags = BULKDATA_Force_NOT_InlinePayload)
		{
			UPackage* Package = CreatePackage(PackageName);
			UBulkTestObject* Object = NewObject<UBulkTestObject>(Package, TEXT("Bulk"), RF_Public | RF_Standalone);
			Object->Value = 17;
			Object->SetPayload(Bytes);
			Object->Payload.SetBulkDataFlags(ExtraFlags);
			const FString Filename = File(FileName);
			FSavePackageArgs Args;
			// EXPECT is used instead of ASSERT because the helper returns the filename. A failed
			// save is recorded and the test goes on.
			EXPECT_TRUE(UPackage::SavePackage(Package, Object, *Filename, Args));
			Object->ClearFlags(RF_Standalone);
			CollectGarbage();
			// The package must be gone from memory, so the caller's next LoadPackage reads the
			// file.
			EXPECT_EQ(FindPackage(nullptr, PackageName), nullptr);
			return Filename;
		}

		/** SaveBulkPackage as an older build wrote it, through one of FPackageTestControl's saves. */
		FString SaveOlderBulkPackage(bool (*Save)(UPackage*, const TCHAR*), const TCHAR* PackageName, const TArray<uint8>& Bytes, const char* FileName)
		{
			UPackage* Package = CreatePackage(PackageName);
			UBulkTestObject* Object = NewObject<UBulkTestObject>(Package, TEXT("Bulk"), RF_Public | RF_Standalone);
			Object->Value = 17;
			Object->SetPayload(Bytes);
			Object->Payload.SetBulkDataFlags(BULKDATA_Force_NOT_InlinePayload);
			const FString Filename = File(FileName);
			// Save is one of FPackageTestControl's writers of an older format. Like the current
			// save, it receives the package and the file's path.
			EXPECT_TRUE(Save(Package, *Filename));
			Object->ClearFlags(RF_Standalone);
			CollectGarbage();
			EXPECT_EQ(FindPackage(nullptr, PackageName), nullptr);
			return Filename;
		}

		static UBulkTestObject* LoadBulk(const FString& Filename)
		{
			UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
			// The result is null when the package fails to load or holds no object named "Bulk".
			return Package ? FindObject<UBulkTestObject>(Package, TEXT("Bulk")) : nullptr;
		}

		static TArray<uint8> MakeBytes(int32 Count, uint8 Seed)
		{
			TArray<uint8> Bytes;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// Byte i is (i * 31 + Seed) modulo 256. For example, Seed 3 gives 3, 34, 65, 96.
				Bytes.Add(static_cast<uint8>(Index * 31 + Seed));
			}
			return Bytes;
		}

		std::filesystem::path Directory;
	};

	/**
	 * Where Bytes holds the int64 pair (First, Second) that Matches accepts, at an 8-byte step or
	 * not; INDEX_NONE when none or several do, so a test cannot patch the wrong field.
	 */
	int32 FindInt64Pair(const TArray<uint8>& Bytes, TFunctionRef<bool(int32 At, int64 First, int64 Second)> Matches)
	{
		int32 Found = INDEX_NONE;
		// Every byte offset is tried, not only multiples of 8. Memcpy reads each value at any
		// alignment, in the machine's byte order.
		for (int32 At = 0; At + 16 <= Bytes.Num(); ++At)
		{
			int64 First = 0, Second = 0;
			FMemory::Memcpy(&First, Bytes.GetData() + At, 8);
			FMemory::Memcpy(&Second, Bytes.GetData() + At + 8, 8);
			if (Matches(At, First, Second))
			{
				if (Found != INDEX_NONE)
				{
					// A second match ends the scan at once, so ambiguous data never yields an
					// offset.
					return INDEX_NONE;
				}
				Found = At;
			}
		}
		return Found;
	}

	void PatchInt64(TArray<uint8>& Bytes, int32 At, int64 Value)
	{
		// The value is written in the machine's byte order, the same order FindInt64Pair reads.
		FMemory::Memcpy(Bytes.GetData() + At, &Value, 8);
	}

	/** Makes Payload SizeInBytes long, with a mark on every 4096th byte and on its last; the bytes between are never touched. */
	void SetMarkedPayload(FBulkData& Payload, int64 SizeInBytes)
	{
		Payload.Lock(LOCK_READ_WRITE);
		// The bytes are resized under a read-write lock, and the lock is released once the marks
		// are written.
		uint8* Bytes = static_cast<uint8*>(Payload.ReallocBytes(SizeInBytes));
		for (int64 Index = 0; Index < SizeInBytes; Index += 4096)
		{
			// The mark is the page number cut to 8 bits. For example, byte 8192 gets 2, and byte
			// 1048576 (page 256) gets 0.
			Bytes[Index] = static_cast<uint8>(Index / 4096);
		}
		Bytes[SizeInBytes - 1] = 0x5a;
		Payload.Unlock();
	}

	/** How many of SetMarkedPayload's marks SizeInBytes bytes at Bytes lack. */
	int64 CountMissingMarks(const uint8* Bytes, int64 SizeInBytes)
	{
		// Each comparison counts as 0 or 1, and the last byte's mark is counted first.
		int64 NumMissing = Bytes[SizeInBytes - 1] != 0x5a;
		for (int64 Index = 0; Index < SizeInBytes; Index += 4096)
		{
			NumMissing += Bytes[Index] != static_cast<uint8>(Index / 4096);
		}
		return NumMissing;
	}
}

TEST_F(PackageFiles, ObjectsComeBackWithReferencesInsideAndOutside)
{
	UPackage* Other = CreatePackage(TEXT("/Game/Tests/OtherPackage"));
	UReflectionTestObject* Outside = NewObject<UReflectionTestObject>(Other, TEXT("Outside"));
	// Rooting Outside keeps it through the collections, so the reloaded references can be checked
	// against the very same object.
	Outside->AddToRoot();
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/RoundTrip"));
	UReflectionTestObject* Asset = NewObject<UReflectionTestObject>(Package, TEXT("Asset"), RF_Public | RF_Standalone);
	UReflectionTestObject* Inner = NewObject<UReflectionTestObject>(Asset, TEXT("Inner"));
	// The transient Scratch is not saved; the check after the reload confirms it is absent.
	NewObject<UReflectionTestObject>(Package, TEXT("Scratch"), RF_Transient);
	Asset->Count = 5;
	Asset->Names = {TEXT("x"), TEXT("y")};
	Asset->Strong = Inner;
	Asset->StrongList = {Outside, nullptr};
	Asset->Tag = TEXT("Skin_SG");
	Asset->Soft = TSoftObjectPtr<UObject>(Outside);
	Inner->Count = 6;
	const FString Filename = File("RoundTrip.uasset");
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, Asset, *Filename, Args));
	// A successful save clears the package's dirty flag.
	EXPECT_FALSE(Package->IsDirty());
	// Once Asset loses RF_Standalone, the collection frees the whole package, so the load below
	// reads the file.
	Asset->ClearFlags(RF_Standalone);
	CollectGarbage();
	ASSERT_EQ(FindPackage(nullptr, TEXT("/Game/Tests/RoundTrip")), nullptr);

	UPackage* Loaded = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->GetName(), FString(TEXT("/Game/Tests/RoundTrip")));
	UReflectionTestObject* LoadedAsset = FindObject<UReflectionTestObject>(Loaded, TEXT("Asset"));
	ASSERT_NE(LoadedAsset, nullptr);
	EXPECT_TRUE(LoadedAsset->HasAllFlags(RF_Public | RF_Standalone | RF_WasLoaded | RF_LoadCompleted));
	EXPECT_EQ(LoadedAsset->Count, 5);
	EXPECT_EQ(LoadedAsset->Names, (TArray<FString>{TEXT("x"), TEXT("y")}));
	EXPECT_EQ(LoadedAsset->Tag, FName(TEXT("Skin_SG")));
	ASSERT_NE(LoadedAsset->Strong, nullptr);
	// Inner comes back as a subobject of Asset, shown by the ":" in its path.
	EXPECT_EQ(LoadedAsset->Strong->GetPathName(), FString(TEXT("/Game/Tests/RoundTrip.Asset:Inner")));
	EXPECT_EQ(static_cast<UReflectionTestObject*>(LoadedAsset->Strong.Get())->Count, 6);
	EXPECT_EQ(LoadedAsset->StrongList[0], Outside);
	EXPECT_EQ(LoadedAsset->StrongList[1], nullptr);
	EXPECT_EQ(LoadedAsset->Soft.Get(), Outside);
	EXPECT_EQ(FindObject<UReflectionTestObject>(Loaded, TEXT("Scratch")), nullptr);
	// A second load of the same file returns the package already in memory.
	EXPECT_EQ(LoadPackage(nullptr, *Filename, LOAD_None), Loaded);
	Outside->RemoveFromRoot();
}

TEST_F(PackageFiles, PayloadsGoToTheSidecarAndAreReadOnlyWhenNeeded)
{
	const TArray<uint8> Bytes = MakeBytes(5000, 3);
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Lazy"), Bytes, "Lazy.uasset");
	const FString Sidecar = FLinker::FindSidecarFilename(Filename);
	// The sidecar holds just the 5000 payload bytes, and the package stays under 1000 bytes
	// without them.
	EXPECT_EQ(IFileManager::Get().FileSize(*Sidecar), 5000);
	EXPECT_LT(IFileManager::Get().FileSize(*Filename), 1000);

	const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Value, 17);
	// The object sees custom version 3 on load, unlike the legacy layout's -1.
	EXPECT_EQ(Loaded->LoadedCustomVersion, 3);
	// Loading the object reads no sidecar. The payload's size is known from the package alone.
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore);
	EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
	EXPECT_TRUE(Loaded->Payload.CanLoadFromDisk());
	EXPECT_EQ(Loaded->Payload.GetBulkDataSize(), 5000);

	// CopyPayload(true) reads the sidecar once and keeps nothing. CopyPayload(false) reads once
	// more and keeps the bytes, so the third copy costs no read.
	EXPECT_EQ(Loaded->CopyPayload(true), Bytes);
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore + 1);
	EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
	EXPECT_EQ(Loaded->CopyPayload(false), Bytes);
	EXPECT_TRUE(Loaded->Payload.IsBulkDataLoaded());
	EXPECT_EQ(Loaded->CopyPayload(false), Bytes);
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore + 2);
	EXPECT_TRUE(Loaded->Payload.UnloadBulkData());
	EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
}

TEST(BulkData, APayloadPastTwoGiBIsSizedAndKeptWhole)
{
	// One element more than 2 GiB holds; the memory between the first and last is never touched.
	constexpr int64 NumElements = (int64(1) << 29) + 3;
	TBulkData<int32> Payload;
	Payload.Lock(LOCK_READ_WRITE);
	int32* Elements = Payload.Realloc(NumElements);
	ASSERT_NE(Elements, nullptr);
	Elements[0] = 5;
	Elements[NumElements - 1] = 9;
	Payload.Unlock();
	EXPECT_EQ(Payload.GetBulkDataSize(), NumElements * 4);
	EXPECT_EQ(Payload.GetElementCount(), NumElements);
	const int32* Read = static_cast<const int32*>(Payload.LockReadOnly());
	ASSERT_NE(Read, nullptr);
	EXPECT_EQ(Read[0], 5);
	EXPECT_EQ(Read[NumElements - 1], 9);
	Payload.Unlock();
	// The payload is freed here, since it takes over 2 GiB.
	Payload.RemoveBulkData();
}

TEST_F(PackageFiles, APayloadDescriptorPastTwoGiBLoadsAndWaitsOnDisk)
{
	// The sidecar starts with a hole, so the payload can be stretched over it without 2 GiB on disk.
	constexpr int64 Hole = (int64(1) << 31) + 4096;
	const TArray<uint8> Bytes = MakeBytes(300, 5);
	FPackageTestControl::SetSidecarHoleForNextSave(Hole);
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Stretched"), Bytes, "Stretched.uasset");
	TArray<uint8> File;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(File, *Filename));
	// The saved record holds the payload's size 300 and its offset Hole, read as a pair.
	const int32 Descriptor = FindInt64Pair(File, [](int32, int64 Size, int64 Offset) { return Size == 300 && Offset == Hole; });
	ASSERT_NE(Descriptor, INDEX_NONE);
	// The record is rewritten to size Hole + 300 at offset 0, so the payload covers the hole and
	// ends exactly at the sidecar's end.
	PatchInt64(File, Descriptor, Hole + 300);
	PatchInt64(File, Descriptor + 8, 0);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(File, *Filename));

	FLogCapture Log;
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	EXPECT_EQ(Loaded->Value, 17);
	EXPECT_EQ(Loaded->Payload.GetBulkDataSize(), Hole + 300);
	EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
	// Only the size is taken on load. The 2 GiB is not read until asked for.
	EXPECT_TRUE(Loaded->Payload.CanLoadFromDisk());
}

TEST_F(PackageFiles, APayloadPastTwoGiBSavesToTheSidecarAndLoadsWhole)
{
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "writes and reads back a 2 GiB payload (about 2 GB of memory and of disk); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	// 2^31 + 12 bytes, just past what an int32 can address.
	constexpr int64 PayloadSize = (int64(1) << 31) + 12;
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/Huge"));
	UBulkTestObject* Object = NewObject<UBulkTestObject>(Package, TEXT("Bulk"), RF_Public | RF_Standalone);
	Object->Value = 23;
	SetMarkedPayload(Object->Payload, PayloadSize);
	Object->Payload.SetBulkDataFlags(BULKDATA_Force_NOT_InlinePayload);
	const FString Filename = File("Huge.uasset");
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, Object, *Filename, Args));
	EXPECT_EQ(IFileManager::Get().FileSize(*FLinker::FindSidecarFilename(Filename)), PayloadSize);
	Object->ClearFlags(RF_Standalone);
	// The source's 2 GiB is freed before the load, so the two copies never coexist.
	Object->Payload.RemoveBulkData();
	CollectGarbage();

	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Value, 23);
	ASSERT_EQ(Loaded->Payload.GetBulkDataSize(), PayloadSize);
	const uint8* Read = static_cast<const uint8*>(Loaded->Payload.LockReadOnly());
	ASSERT_NE(Read, nullptr);
	// Every page mark and the last byte must survive the round trip. This shows no part past 2 GiB
	// was cut off or shifted.
	EXPECT_EQ(CountMissingMarks(Read, PayloadSize), 0);
	Loaded->Payload.Unlock();
	Loaded->Payload.RemoveBulkData();
}

TEST_F(PackageFiles, APayloadSizeItsSidecarCannotHoldIsRefusedBeforeMemoryIsTakenForIt)
{
	// A damaged package claims a terabyte where 4096 bytes were saved.
	constexpr int64 Claimed = int64(1) << 40;
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Claimed"), MakeBytes(4096, 3), "Claimed.uasset");
	TArray<uint8> File;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(File, *Filename));
	// The record of the 4096-byte payload at offset 0.
	const int32 Descriptor = FindInt64Pair(File, [](int32, int64 Size, int64 Offset) { return Size == 4096 && Offset == 0; });
	ASSERT_NE(Descriptor, INDEX_NONE);
	// Only the size is changed, to 2^40, while the sidecar still holds 4096 bytes.
	PatchInt64(File, Descriptor, Claimed);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(File, *Filename));

	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->Payload.GetBulkDataSize(), Claimed);
	FLogCapture Capture;
	EXPECT_EQ(Loaded->Payload.Lock(LOCK_READ_ONLY), nullptr);
	EXPECT_TRUE(Loaded->CopyPayload(false).IsEmpty());
	// One warning comes from Lock and one from CopyPayload. The absence of an out-of-memory
	// warning shows the size was checked against the file before any allocation.
	EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, TEXT("the file is shorter than the payload")), 2) << TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Warning));
	EXPECT_FALSE(Capture.Contains(ELogVerbosity::Warning, TEXT("out of memory")));
}

TEST_F(PackageFiles, ABrokenSidecarFailsWithAWarningNeverWithPartialBytes)
{
	struct FCase
	{
		const char* Name;
		// Break damages either the package or its sidecar, given both paths.
		void (*Break)(const FString& Package, const FString& Sidecar);
		const TCHAR* Reason;
	};
	const FCase Cases[] = {
		{"missing", [](const FString&, const FString& Sidecar) { IFileManager::Get().Delete(*Sidecar); }, TEXT("the file is missing")},
		{"truncated", [](const FString&, const FString& Sidecar) {
			 TArray<uint8> Bytes;
			 ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Sidecar));
			 Bytes.SetNum(Bytes.Num() - 1);
			 ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Sidecar));
		 },
			TEXT("the file is shorter than the payload")},
		{"changed", [](const FString&, const FString& Sidecar) {
			 TArray<uint8> Bytes;
			 ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Sidecar));
			 // Byte 100 is flipped, so the size stays right but the hash check fails.
			 Bytes[100] ^= 0xFF;
			 ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Sidecar));
		 },
			TEXT("the file has changed since the package was saved")},
		{"offset near the int64 limit", [](const FString& Package, const FString&) {
			 // The package's record of the payload: its size (4096), then its offset in the sidecar (0).
			 TArray<uint8> Bytes;
			 ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Package));
			 const int32 At = FindInt64Pair(Bytes, [](int32, int64 Size, int64 Offset) { return Size == 4096 && Offset == 0; });
			 ASSERT_NE(At, INDEX_NONE);
			 // An offset of int64 max - 100 plus the 4096-byte size is beyond the int64 range. The
			 // load must still report the file as too short.
			 PatchInt64(Bytes, At + 8, std::numeric_limits<int64>::max() - 100);
			 ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Package));
		 },
			TEXT("the file is shorter than the payload")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case uses its own package name and file, so earlier cases cannot collide with later
		// ones.
		const FString PackageName = FString(TEXT("/Game/Tests/Broken_")) + UTF8_TO_TCHAR(Case.Name);
		const FString Filename = SaveBulkPackage(*PackageName, MakeBytes(4096, 9), (std::string(Case.Name) + ".uasset").c_str());
		Case.Break(Filename, FLinker::FindSidecarFilename(Filename));
		UBulkTestObject* Loaded = LoadBulk(Filename);
		ASSERT_NE(Loaded, nullptr);
		FLogCapture Capture;
		EXPECT_TRUE(Loaded->CopyPayload(false).IsEmpty());
		EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
		// After the failed copy nothing is resident, and a direct lock fails too instead of
		// handing out bytes.
		EXPECT_EQ(Loaded->Payload.Lock(LOCK_READ_ONLY), nullptr);
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, Case.Reason)) << TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Warning));
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("Bulk data of 'Bulk' (4096 bytes")));
	}
}

namespace
{
	/** FNV-1a over 64 bits, as its authors publish it: what format version 1 stores for a payload. */
	uint64 Fnv1a64(const TArray<uint8>& Bytes)
	{
		// Each byte is XORed in and then multiplied, with 64-bit wraparound.
		uint64 Hash = 0xcbf29ce484222325ull;
		for (const uint8 Byte : Bytes)
		{
			Hash = (Hash ^ Byte) * 0x100000001b3ull;
		}
		return Hash;
	}

	/** Whether File holds the eight bytes of Value (little-endian) anywhere. */
	bool HoldsWord(const TArray<uint8>& File, uint64 Value)
	{
		uint8 Word[sizeof(Value)];
		// The value is copied in the machine's byte order and searched for at any offset.
		FMemory::Memcpy(Word, &Value, sizeof(Value));
		return std::search(File.GetData(), File.GetData() + File.Num(), Word, Word + sizeof(Word)) != File.GetData() + File.Num();
	}

	int32 HeaderVersion(const TArray<uint8>& File)
	{
		// The version is the int32 at byte 4, read in the machine's byte order. It is -1 for files
		// shorter than 8 bytes.
		int32 Version = -1;
		if (File.Num() >= 8)
		{
			FMemory::Memcpy(&Version, File.GetData() + 4, sizeof(Version));
		}
		return Version;
	}
}

TEST_F(PackageFiles, PayloadsOfBothFormatVersionsLoadCheckedByTheirOwnHash)
{
	struct FFormatCase
	{
		const char* Name;
		/** Null: the current save. */
		bool (*OlderSave)(UPackage*, const TCHAR*);
		bool bFnvHashed;
		int32 Version;
	};
	const FFormatCase Cases[] = {
		{"version 3: XXH3, named sidecar", nullptr, false, 3},
		{"version 2: XXH3", &FPackageTestControl::SaveUnnamedSidecarPackage, false, 2},
		{"version 1: FNV-1a", &FPackageTestControl::SaveFnvHashedPackage, true, 1},
	};
	// Large enough that a read crosses the reader's internal chunks, with a tail that is not whole.
	const TArray<uint8> Bytes = MakeBytes(1024 * 1024 + 123, 11);
	// Both hashes are computed up front, so each case can check that its file holds exactly one of
	// them.
	const uint64 Xxh3 = XXH3_64bits(Bytes.GetData(), static_cast<size_t>(Bytes.Num()));
	const uint64 Fnv = Fnv1a64(Bytes);
	for (const FFormatCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString PackageName = FString::Printf(TEXT("/Game/Tests/Format%d"), Case.Version);
		const std::string FileName = "Format" + std::to_string(Case.Version) + ".uasset";
		const FString Filename = Case.OlderSave ? SaveOlderBulkPackage(Case.OlderSave, *PackageName, Bytes, FileName.c_str())
												: SaveBulkPackage(*PackageName, Bytes, FileName.c_str());
		TArray<uint8> File;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(File, *Filename));
		EXPECT_EQ(HeaderVersion(File), Case.Version);
		// A file holds the FNV word only in version 1 and the XXH3 word only in versions 2 and 3.
		EXPECT_EQ(HoldsWord(File, Fnv), Case.bFnvHashed);
		EXPECT_EQ(HoldsWord(File, Xxh3), !Case.bFnvHashed);

		UBulkTestObject* Loaded = LoadBulk(Filename);
		ASSERT_NE(Loaded, nullptr);
		EXPECT_EQ(Loaded->CopyPayload(true), Bytes);
		// After a discarding copy the payload is not resident. The lock below loads it again and
		// keeps it.
		EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
		const void* Resident = Loaded->Payload.LockReadOnly();
		ASSERT_NE(Resident, nullptr);
		EXPECT_EQ(FMemory::Memcmp(Resident, Bytes.GetData(), Bytes.Num()), 0);
		Loaded->Payload.Unlock();

		// One changed byte anywhere, the last chunk included, and the payload is refused whole.
		const FString Sidecar = FLinker::FindSidecarFilename(Filename);
		TArray<uint8> Changed = Bytes;
		Changed.Last() ^= 0x01;
		// The sidecar is overwritten with the payload's last byte flipped, keeping its length.
		// Only the hash can tell the change.
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Changed, *Sidecar));
		// The payload is unloaded so the next copy and lock must read the changed file.
		ASSERT_TRUE(Loaded->Payload.UnloadBulkData());
		FLogCapture Capture;
		EXPECT_TRUE(Loaded->CopyPayload(true).IsEmpty());
		EXPECT_EQ(Loaded->Payload.LockReadOnly(), nullptr);
		// Two warnings are expected, one from the copy and one from the lock.
		EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, TEXT("the file has changed since the package was saved")), 2);
		CollectGarbage();
	}
}

TEST_F(PackageFiles, AHeaderVersionThatDoesNotMatchThePayloadHashesNeverYieldsBytes)
{
	// Each format's hashes read as the other's: the payload is refused, never handed out unchecked.
	const TArray<uint8> Bytes = MakeBytes(6000, 4);
	const FString Files[] = {SaveOlderBulkPackage(&FPackageTestControl::SaveUnnamedSidecarPackage, TEXT("/Game/Tests/Relabel2"), Bytes, "Relabel2.uasset"),
		SaveOlderBulkPackage(&FPackageTestControl::SaveFnvHashedPackage, TEXT("/Game/Tests/Relabel1"), Bytes, "Relabel1.uasset")};
	for (const FString& Filename : Files)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Filename));
		TArray<uint8> File;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(File, *Filename));
		// Byte 4 is the low byte of the header version, so a version 2 file is relabelled 1 and a
		// version 1 file 2. Each stored hash is then checked by the other algorithm.
		File[4] = File[4] == 2 ? 1 : 2;
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(File, *Filename));
		UBulkTestObject* Loaded = LoadBulk(Filename);
		ASSERT_NE(Loaded, nullptr);
		// The object's properties still load. Only the payload is refused.
		EXPECT_EQ(Loaded->Value, 17);
		FLogCapture Capture;
		EXPECT_TRUE(Loaded->CopyPayload(false).IsEmpty());
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("the file has changed since the package was saved")));
		CollectGarbage();
	}
}

TEST_F(PackageFiles, ACopyIntoTheCallersBufferIsReadStraightThereOrSaysItFailed)
{
	const TArray<uint8> Bytes = MakeBytes(70000, 6);
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Buffer"), Bytes, "Buffer.uasset");
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);

	struct FCopyCase
	{
		const char* Name;
		bool bResident;
		bool bDiscard;
	};
	const FCopyCase Cases[] = {
		{"from disk, discarding", false, true},
		{"from disk, keeping", false, false},
		{"resident, discarding", true, true},
		{"resident, keeping", true, false},
	};
	for (const FCopyCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case starts from nothing resident.
		Loaded->Payload.UnloadBulkData();
		if (Case.bResident)
		{
			// In the resident cases, a read lock loads the payload and leaves it in memory.
			ASSERT_NE(Loaded->Payload.LockReadOnly(), nullptr);
			Loaded->Payload.Unlock();
		}
		const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
		TArray<uint8> Buffer;
		// The buffer is filled with 0xAB, so any byte left unwritten would make it differ from
		// Bytes.
		Buffer.Init(0xAB, Bytes.Num());
		void* Destination = Buffer.GetData();
		// Destination is non-null, so the copy goes into the caller's buffer and the pointer stays
		// the same.
		Loaded->Payload.GetCopy(&Destination, Case.bDiscard);
		EXPECT_EQ(Destination, Buffer.GetData());
		EXPECT_EQ(Buffer, Bytes);
		// A copy from disk costs one sidecar read. A resident copy costs none.
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads() - ReadsBefore, Case.bResident ? 0 : 1);
		// Whatever was resident stays so unless dropping it was asked for, and disk can give it back.
		EXPECT_EQ(Loaded->Payload.IsBulkDataLoaded(), !Case.bDiscard);
	}

	// Without its sidecar the copy fails: the pointer comes back null and the buffer stays the caller's.
	Loaded->Payload.UnloadBulkData();
	// Deleting the sidecar leaves the unloaded payload with nowhere to read from.
	ASSERT_TRUE(IFileManager::Get().Delete(*FLinker::FindSidecarFilename(Filename)));
	TArray<uint8> Buffer;
	Buffer.SetNumZeroed(Bytes.Num());
	void* Destination = Buffer.GetData();
	FLogCapture Capture;
	Loaded->Payload.GetCopy(&Destination, true);
	// A null pointer is the failure signal. The caller's buffer is not freed or replaced.
	EXPECT_EQ(Destination, nullptr);
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("the file is missing")));
	EXPECT_FALSE(Loaded->Payload.IsBulkDataLoaded());
}

TEST_F(PackageFiles, SavingAgainCarriesPayloadsThatWereNeverLoaded)
{
	const TArray<uint8> Bytes = MakeBytes(3000, 5);
	const FString First = SaveBulkPackage(TEXT("/Game/Tests/Resave"), Bytes, "Resave.uasset");
	UBulkTestObject* Loaded = LoadBulk(First);
	ASSERT_NE(Loaded, nullptr);
	const FString Second = File("Resave2.uasset");
	FSavePackageArgs Args;
	// The save goes to a second file while the payload is still only on disk. Deleting the first
	// sidecar afterwards shows the second save wrote its own copy.
	ASSERT_TRUE(UPackage::SavePackage(Loaded->GetPackage(), Loaded, *Second, Args));
	IFileManager::Get().Delete(*FLinker::FindSidecarFilename(First));
	Loaded->ClearFlags(RF_Standalone);
	CollectGarbage();
	UBulkTestObject* Reloaded = LoadBulk(Second);
	ASSERT_NE(Reloaded, nullptr);
	EXPECT_EQ(Reloaded->CopyPayload(true), Bytes);
}

TEST_F(PackageFiles, InlinePayloadsAreReadWithTheObject)
{
	const TArray<uint8> Bytes = MakeBytes(100, 1);
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Inline"), Bytes, "Inline.uasset", BULKDATA_ForceInlinePayload);
	// An inline payload has no sidecar.
	EXPECT_FALSE(IFileManager::Get().FileExists(*FLinker::FindSidecarFilename(Filename)));
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_TRUE(Loaded->Payload.IsBulkDataLoaded());
	EXPECT_FALSE(Loaded->Payload.CanLoadFromDisk());
	// Unloading an inline payload is refused because there is no disk copy to read it back from.
	EXPECT_FALSE(Loaded->Payload.UnloadBulkData());
	EXPECT_EQ(Loaded->CopyPayload(true), Bytes);
	EXPECT_TRUE(Loaded->Payload.IsBulkDataLoaded());
}

TEST_F(PackageFiles, AFailedSaveLeavesTheOldFilesAsTheyWere)
{
	const TArray<uint8> Bytes = MakeBytes(2000, 7);
	const FString Filename = SaveBulkPackage(TEXT("/Game/Tests/Keep"), Bytes, "Keep.uasset");
	TArray<uint8> OldPackage;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(OldPackage, *Filename));
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	// The change to Value exists only in memory when the save fails.
	Loaded->Value = 99;
	{
		FFileManagerTestControl::FScopedReset Reset;
		FFileManagerTestControl::FailWritesUnder(FString(UTF8_TO_TCHAR(Directory.c_str())));
		FLogCapture Capture;
		FSavePackageArgs Args;
		EXPECT_FALSE(UPackage::SavePackage(Loaded->GetPackage(), Loaded, *Filename, Args));
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("Save of /Game/Tests/Keep")));
	}
	TArray<uint8> AfterFailure;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(AfterFailure, *Filename));
	EXPECT_EQ(AfterFailure, OldPackage);
	// After the failed save, the payload can still be read from the old sidecar.
	EXPECT_EQ(Loaded->CopyPayload(false), Bytes);
}

TEST_F(PackageFiles, FilesThatAreNotPackagesAreRefused)
{
	const FString Good = SaveBulkPackage(TEXT("/Game/Tests/Header"), MakeBytes(10, 2), "Header.uasset");
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Good));
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		const TCHAR* Reason;
	};
	TArray<uint8> BadMagic = Bytes;
	BadMagic[0] ^= 1;
	TArray<uint8> NewerFormat = Bytes;
	// Byte 4 is the header version, set here to 4.
	NewerFormat[4] = 4;
	// The one export's data offset and size: the offset is where the header ends, just after the pair.
	const int32 ExportData = FindInt64Pair(Bytes, [&Bytes](int32 At, int64 Offset, int64 Size) { return Offset == At + 16 && Offset + Size == Bytes.Num(); });
	ASSERT_NE(ExportData, INDEX_NONE);
	TArray<uint8> OffsetNearLimit = Bytes;
	// Offset plus size can pass the int64 range here. The load must report the data as outside the
	// file.
	PatchInt64(OffsetNearLimit, ExportData, std::numeric_limits<int64>::max() - 8);
	TArray<uint8> SizeNearLimit = Bytes;
	PatchInt64(SizeNearLimit, ExportData + 8, std::numeric_limits<int64>::max() - 8);
	const FCase Cases[] = {
		{"empty", TArray<uint8>(), TEXT("not a package file")},
		{"bad magic", BadMagic, TEXT("not a package file")},
		{"newer format", NewerFormat, TEXT("package format version 4 is not one this build reads")},
		{"header cut short", TArray<uint8>(Bytes.GetData(), 20), TEXT("truncated")},
		{"data cut short", TArray<uint8>(Bytes.GetData(), Bytes.Num() - 3), TEXT("lies outside the file")},
		{"data offset near the int64 limit", OffsetNearLimit, TEXT("lies outside the file")},
		{"data size near the int64 limit", SizeNearLimit, TEXT("lies outside the file")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Filename = File((std::string(Case.Name) + ".uasset").c_str());
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Case.Bytes, *Filename));
		FLogCapture Capture;
		EXPECT_EQ(LoadPackage(nullptr, *Filename, LOAD_None), nullptr);
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, Case.Reason)) << TCHAR_TO_UTF8(*Capture.Messages(ELogVerbosity::Warning));
		// A refused file must leave no half-made object behind.
		EXPECT_EQ(FindObject<UBulkTestObject>(nullptr, TEXT("/Game/Tests/Header.Bulk")), nullptr);
		CollectGarbage();
	}
}

TEST_F(PackageFiles, LegacyLayoutHasNoCustomVersionAndNoPayloads)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/Legacy"));
	UBulkTestObject* Object = NewObject<UBulkTestObject>(Package, TEXT("Bulk"), RF_Public | RF_Standalone);
	Object->Value = 4;
	const FString Filename = File("Legacy.uasset");
	ASSERT_TRUE(FPackageTestControl::SaveLegacyInlinePackage(Package, *Filename));
	Object->ClearFlags(RF_Standalone);
	CollectGarbage();
	EXPECT_FALSE(IFileManager::Get().FileExists(*FLinker::FindSidecarFilename(Filename)));
	UBulkTestObject* Loaded = LoadBulk(Filename);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Value, 4);
	// The legacy layout records no custom version, so the object sees -1, and it carries no
	// payload.
	EXPECT_EQ(Loaded->LoadedCustomVersion, -1);
	EXPECT_EQ(Loaded->Payload.GetBulkDataSize(), 0);
}

TEST(DuplicateObject, CarriesCustomVersionsAndPayloads)
{
	UBulkTestObject* Source = NewObject<UBulkTestObject>();
	TArray<uint8> Bytes = {1, 2, 3, 4};
	Source->SetPayload(Bytes);
	UBulkTestObject* Copy = DuplicateObject(Source, GetTransientPackage());
	// The copy sees custom version 3, as a loaded object does.
	EXPECT_EQ(Copy->LoadedCustomVersion, 3);
	EXPECT_EQ(Copy->CopyPayload(false), Bytes);
	// Copying leaves the source's payload in place.
	EXPECT_EQ(Source->CopyPayload(false), Bytes);
}

TEST(DuplicateObject, AnObjectWhoseStatePassesTwoGiBIsCopiedWhole)
{
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "duplicates a 2 GiB payload (about 6 GiB of memory); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	// A payload just short of 2 GiB, so that only its stream with the properties beside it passes what an int32 addresses.
	constexpr int64 PayloadSize = 0x7fffffff;
	UBulkTestObject* Source = NewObject<UBulkTestObject>();
	Source->Value = 11;
	SetMarkedPayload(Source->Payload, PayloadSize);

	UBulkTestObject* Copy = DuplicateObject(Source, GetTransientPackage());
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->Value, 11);
	ASSERT_EQ(Copy->Payload.GetBulkDataSize(), PayloadSize);
	const void* Copied = Copy->Payload.LockReadOnly();
	const void* Original = Source->Payload.LockReadOnly();
	// The whole duplicated payload is compared byte for byte with the source's.
	EXPECT_EQ(FMemory::Memcmp(Copied, Original, static_cast<SIZE_T>(PayloadSize)), 0);
	Copy->Payload.Unlock();
	Source->Payload.Unlock();
	Source->Payload.RemoveBulkData();
	Copy->Payload.RemoveBulkData();
	CollectGarbage();
}

TEST(PackageAssets, TheMainAssetIsTheOneNamedLikeThePackageElseTheOnlyOne)
{
	UPackage* Package = CreatePackage(TEXT("/Game/FindAssetTest/Rock"));
	// The package starts with no objects.
	EXPECT_EQ(Package->FindAssetInPackage(), nullptr) << "an empty package has no asset";

	// Private objects and objects inside an asset are not assets of the package.
	NewObject<UBulkTestObject>(Package, TEXT("PrivateHelper"), RF_NoFlags);
	UBulkTestObject* Other = NewObject<UBulkTestObject>(Package, TEXT("Other"), RF_Public);
	// This Rock sits inside Other, not directly in the package, so its name does not make it the
	// asset.
	NewObject<UBulkTestObject>(Other, TEXT("Rock"), RF_Public);
	// Other is the only public object directly in the package, so it is chosen.
	EXPECT_EQ(Package->FindAssetInPackage(), Other);
	EXPECT_EQ(Package->FindAssetInPackage(RF_Standalone), nullptr) << "Other is not standalone";

	UBulkTestObject* Second = NewObject<UBulkTestObject>(Package, TEXT("Second"), RF_Public | RF_Standalone);
	// With two public candidates and neither named Rock, no asset is chosen.
	EXPECT_EQ(Package->FindAssetInPackage(), nullptr) << "two assets and neither named like the package";
	// Filtering by RF_Standalone leaves Second as the only candidate.
	EXPECT_EQ(Package->FindAssetInPackage(RF_Standalone), Second);

	UBulkTestObject* Named = NewObject<UBulkTestObject>(Package, TEXT("Rock"), RF_Public);
	// An object named like the package wins over the other candidates.
	EXPECT_EQ(Package->FindAssetInPackage(), Named);

	for (UBulkTestObject* Object : {Other, Second, Named})
	{
		Object->ClearFlags(RF_Standalone);
		Object->MarkAsGarbage();
	}
	// Garbage objects are not candidates, even Rock.
	EXPECT_EQ(Package->FindAssetInPackage(), nullptr) << "garbage is no asset";
	CollectGarbage();
}
