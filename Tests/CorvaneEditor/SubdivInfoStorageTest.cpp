/*
 * Checks that cooked subdivision assets survive a round trip through package files. Each test
 * cooks a cage to level 3 with CookAndSave, which saves the asset in the chosen format and returns
 * a copy of the cooked levels. It then reloads the asset with Load and compares it against that
 * copy. A loaded asset holds only each level's counts, bounds and sections until
 * EnsureLevelsLoaded reads the arrays from the sidecar, and the sidecar read counter in
 * FPackageTestControl shows when that happens. Other tests release and reload levels, resave a
 * package whose levels are not loaded, flip a sidecar byte, and undo recooks through the editor's
 * transactions, one of them past 2 GiB.
 */
#include "CoreUObject.h"
#include "Editor/EditorEngine.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "ScopedTransaction.h"
#include "SubdivCookedAsset.h"
#include "UObject/UObjectGlobals.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "TestResources.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/PackageTestControl.h"
#include "UObject/Linker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
	// Every cook here produces levels 0 to 3, so a cooked asset holds CookLevel + 1 = 4 levels,
	// which is what the level-count asserts expect.
	constexpr int32 CookLevel = 3;

	/** A directory of its own for each test, removed afterwards; the objects are collected too. */
	class SubdivInfoStorage : public testing::Test
	{
	protected:
		// The name joins the test name and the process id, for example
		// SubdivInfoStorage_ReleasedLevelsOfACookComeBackUnchanged_4242, so separate test
		// processes never share files. Anything left under that name by an earlier run is removed
		// first.
		virtual void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			Directory = std::filesystem::path(testing::TempDir()) / (std::string("SubdivInfoStorage_") + Info->name() + "_" + std::to_string(getpid()));
			std::filesystem::remove_all(Directory);
			std::filesystem::create_directories(Directory);
		}

		// Garbage is collected before the directory is removed, so objects loaded from its
		// packages are dropped before their files go.
		virtual void TearDown() override
		{
			CollectGarbage();
			std::filesystem::remove_all(Directory);
		}

		// Full path of a file inside this test's directory, passed through UTF-8 into an FString.
		FString File(const char* Name) const { return FString(UTF8_TO_TCHAR((Directory / Name).c_str())); }

		std::filesystem::path Directory;
	};

	/** How a package is written: as this build saves, or as builds before XXH3 payload hashes did. */
	enum class ESaveFormat
	{
		Current,
		FnvHashed,
	};

	/** Both formats, each with its name and the format version its package header holds. */
	struct FSaveFormatCase
	{
		const char* Name;
		ESaveFormat Format;
		int32 HeaderVersion;
	};
	// HeaderVersion is what ReadHeaderVersion must find after a save in that format: 3 for the
	// current format and 1 for the FNV-hashed one.
	constexpr FSaveFormatCase SaveFormats[] = {{"current", ESaveFormat::Current, 3}, {"saved before XXH3", ESaveFormat::FnvHashed, 1}};

	// The FNV-hashed form is written by the test control's own writer rather than by
	// UPackage::SavePackage. Both paths return whether the save succeeded.
	bool SaveInFormat(USubdivInfo* Asset, const FString& Filename, ESaveFormat Format)
	{
		if (Format == ESaveFormat::FnvHashed)
		{
			return FPackageTestControl::SaveFnvHashedPackage(Asset->GetPackage(), *Filename);
		}
		FSavePackageArgs Args;
		return UPackage::SavePackage(Asset->GetPackage(), Asset, *Filename, Args);
	}

	/** The format version in a package file's header: the four bytes after the magic. */
	int32 ReadHeaderVersion(const FString& Filename)
	{
		TArray<uint8> Bytes;
		// Returns -1 if the file cannot be read or is shorter than 8 bytes, which is the magic
		// plus the version. Otherwise it returns bytes 4 to 7 in host byte order.
		if (!FFileHelper::LoadFileToArray(Bytes, *Filename) || Bytes.Num() < 8)
		{
			return -1;
		}
		int32 Version = 0;
		FMemory::Memcpy(&Version, Bytes.GetData() + 4, sizeof(Version));
		return Version;
	}

	/** Cooks the shape to level 3 into package PackageName, saves it to Filename and returns a copy of its levels. */
	TArray<FSubdivLevel> CookAndSave(const FSubdivCage& Cage, const TCHAR* PackageName, const FString& Filename, FGuid& OutCookVersion,
		ESaveFormat Format = ESaveFormat::Current)
	{
		FString Error;
		// The asset is always named Cage inside the given package, and Load finds it again by that
		// name.
		USubdivInfo* Asset = MakeCookedAsset(Cage, CookLevel, CreatePackage(PackageName), TEXT("Cage"), Error);
		EXPECT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
		// A failed cook has already been recorded by EXPECT_NE. The empty result then makes the
		// caller's Cooked.Num() assert stop the test.
		if (!Asset)
		{
			return {};
		}
		EXPECT_TRUE(SaveInFormat(Asset, Filename, Format));
		// The cook version and the levels are copied out before garbage is collected, so the
		// caller's reference data never depends on the asset afterwards.
		OutCookVersion = Asset->CookVersion;
		TArray<FSubdivLevel> Levels = Asset->Levels;
		CollectGarbage();
		return Levels;
	}

	USubdivInfo* Load(const FString& Filename)
	{
		// Collecting first drops the objects left by the earlier save or load before the file is
		// read. The function returns null if either the package or its Cage object is missing.
		CollectGarbage();
		UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
		return Package ? FindObject<USubdivInfo>(Package, TEXT("Cage")) : nullptr;
	}

	template <typename T>
	void ExpectSameBytes(const TArray<T>& Actual, const TArray<T>& Expected, const char* Name)
	{
		// ASSERT returns from this helper only. It stops the byte comparison from running past the
		// shorter array but lets the caller go on to other arrays.
		ASSERT_EQ(Actual.Num(), Expected.Num()) << Name;
		// Two empty arrays are equal; their data pointers may be null, which memcmp must not see.
		if (Actual.Num() > 0)
		{
			// Raw bytes are compared, so floats must match bit for bit. For example, -0.0f and
			// 0.0f fail here although they compare equal as floats.
			EXPECT_EQ(FMemory::Memcmp(Actual.GetData(), Expected.GetData(), static_cast<SIZE_T>(Actual.Num()) * sizeof(T)), 0) << Name;
		}
	}

	/** Every one of the nine arrays equal to the byte. */
	void ExpectBitExactArrays(const FSubdivLevel& Actual, const FSubdivLevel& Expected)
	{
		ExpectSameBytes(Actual.StencilCounts, Expected.StencilCounts, "StencilCounts");
		ExpectSameBytes(Actual.StencilOffsets, Expected.StencilOffsets, "StencilOffsets");
		ExpectSameBytes(Actual.StencilIndices, Expected.StencilIndices, "StencilIndices");
		ExpectSameBytes(Actual.StencilWeights, Expected.StencilWeights, "StencilWeights");
		ExpectSameBytes(Actual.RenderIndices, Expected.RenderIndices, "RenderIndices");
		ExpectSameBytes(Actual.RenderIndicesUnwelded, Expected.RenderIndicesUnwelded, "RenderIndicesUnwelded");
		ExpectSameBytes(Actual.RenderUVs, Expected.RenderUVs, "RenderUVs");
		ExpectSameBytes(Actual.RenderVertToPoint, Expected.RenderVertToPoint, "RenderVertToPoint");
		ExpectSameBytes(Actual.RefLimitPositions, Expected.RefLimitPositions, "RefLimitPositions");
	}

	// Checks the fields a level holds straight after a load, before any of its arrays is read. The
	// bounds must also be flagged valid.
	void ExpectSameResidentFields(const FSubdivLevel& Actual, const FSubdivLevel& Expected)
	{
		EXPECT_EQ(Actual.NumOutVerts, Expected.NumOutVerts);
		EXPECT_EQ(Actual.NumRenderTriangles, Expected.NumRenderTriangles);
		EXPECT_EQ(Actual.NumRenderVertsUnwelded, Expected.NumRenderVertsUnwelded);
		EXPECT_EQ(Actual.Bounds.Min, Expected.Bounds.Min);
		EXPECT_EQ(Actual.Bounds.Max, Expected.Bounds.Max);
		EXPECT_EQ(Actual.Bounds.IsValid, 1);
		EXPECT_EQ(Actual.Sections, Expected.Sections);
	}
}

TEST_F(SubdivInfoStorage, CookedLevelThreeComesBackBitExactAndOnlyWhenLoaded)
{
	struct FStorageCase
	{
		const char* Name;
		FSubdivCage Cage;
		FSaveFormatCase Format;
	};
	// Four cases: each of the two shapes in each of the two save formats.
	TArray<FStorageCase> Cases;
	for (const FSaveFormatCase& Format : SaveFormats)
	{
		Cases.Add({"MixedSample", MakeMixedSampleCage(), Format});
		Cases.Add({"Torus200", MakeTorusCage(200), Format});
	}
	for (const FStorageCase& Case : Cases)
	{
		const FSubdivCage& Cage = Case.Cage;
		const FSaveFormatCase& Format = Case.Format;
		SCOPED_TRACE(testing::Message() << Case.Name << ", " << Format.Name);
		// Every case reuses the same file name, and each save overwrites the previous case's file.
		const FString Filename = File("Cage.uasset");
		FGuid CookVersion;
		const TArray<FSubdivLevel> Cooked = CookAndSave(Cage, TEXT("/Game/StorageTest/Cage"), Filename, CookVersion, Format.Format);
		ASSERT_EQ(Cooked.Num(), CookLevel + 1);
		EXPECT_EQ(ReadHeaderVersion(Filename), Format.HeaderVersion);

		// Reads are counted from this point. Loading the package alone must leave the count
		// unchanged; only EnsureLevelsLoaded may raise it.
		const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
		USubdivInfo* Loaded = Load(Filename);
		ASSERT_NE(Loaded, nullptr);
		EXPECT_EQ(Loaded->CookVersion, CookVersion);
		EXPECT_EQ(Loaded->MaxLevel, CookLevel);
		EXPECT_EQ(Loaded->StencilFormatVersion, USubdivInfo::CurrentStencilFormatVersion);
		EXPECT_EQ(Loaded->CageVertices, Cage.Positions);
		EXPECT_EQ(Loaded->MaterialSlots.Num(), Cage.MaterialNames.Num());
		ASSERT_EQ(Loaded->Levels.Num(), CookLevel + 1);
		for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectSameResidentFields(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
			// Straight after the load, no level holds any array bytes.
			EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[LevelIndex]), 0);
		}
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore);

		// Loading level 0 and then levels up to 3 reads each of the nine arrays of each of the
		// four levels once, which gives 9 x 4 = 36 sidecar reads.
		Loaded->EnsureLevelsLoaded(0);
		Loaded->EnsureLevelsLoaded(CookLevel);
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads() - ReadsBefore, 9 * (CookLevel + 1));
		for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectBitExactArrays(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
		}
		// Drops this case's objects before the next case overwrites the file.
		CollectGarbage();
	}
}

TEST_F(SubdivInfoStorage, ReleasedLevelsOfACookComeBackUnchanged)
{
	const FString Filename = File("Cage.uasset");
	FGuid CookVersion;
	const TArray<FSubdivLevel> Cooked = CookAndSave(MakeTorusCage(200), TEXT("/Game/StorageTest/Cage"), Filename, CookVersion);
	ASSERT_EQ(Cooked.Num(), CookLevel + 1);
	USubdivInfo* Loaded = Load(Filename);
	ASSERT_NE(Loaded, nullptr);
	// All four levels are resident before the release.
	Loaded->EnsureLevelsLoaded(CookLevel);

	// Releasing above level 1 frees levels 2 and 3. The value returned must equal their array
	// bytes exactly, measured on the cooked copies.
	const int64 Expected = SubdivBulk::ResidentArrayBytes(Cooked[2]) + SubdivBulk::ResidentArrayBytes(Cooked[3]);
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(1), Expected);
	EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[1]), SubdivBulk::ResidentArrayBytes(Cooked[1]));
	// The second load has to read the released levels back, and they must match the cook to the
	// byte.
	Loaded->EnsureLevelsLoaded(CookLevel);
	for (int32 LevelIndex = 1; LevelIndex <= CookLevel; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		ExpectBitExactArrays(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
	}
}

TEST_F(SubdivInfoStorage, ResavingWithUnloadedLevelsKeepsTheirStoredPayloads)
{
	// A package saved before XXH3 is resaved in the current format, its unloaded payloads checked
	// against their old hashes on the way.
	for (const FSaveFormatCase& Format : SaveFormats)
	{
		SCOPED_TRACE(Format.Name);
		const FString Filename = File("Cage.uasset");
		FGuid CookVersion;
		const TArray<FSubdivLevel> Cooked = CookAndSave(MakeMixedSampleCage(), TEXT("/Game/StorageTest/Cage"), Filename, CookVersion, Format.Format);
		ASSERT_EQ(Cooked.Num(), CookLevel + 1);
		USubdivInfo* Loaded = Load(Filename);
		ASSERT_NE(Loaded, nullptr);
		// Only level 1 is resident, and it was edited: the save stores the edit and the rest as it was.
		Loaded->EnsureLevelsLoaded(1);
		// Edits the first weight of level 1. The reload must show 0.125 there and every other byte
		// unchanged.
		Loaded->Levels[1].StencilWeights[0] = 0.125f;
		FSavePackageArgs Args;
		ASSERT_TRUE(UPackage::SavePackage(Loaded->GetPackage(), Loaded, *Filename, Args));
		// Whichever format the package was read from, the resave writes header version 3.
		EXPECT_EQ(ReadHeaderVersion(Filename), 3);
		for (const int32 LevelIndex : {0, 2, 3})
		{
			EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[LevelIndex]), 0) << LevelIndex;
		}

		USubdivInfo* Reloaded = Load(Filename);
		ASSERT_NE(Reloaded, nullptr);
		Reloaded->EnsureLevelsLoaded(0);
		Reloaded->EnsureLevelsLoaded(CookLevel);
		// The expected data is the cooked copy with the same single edit applied.
		TArray<FSubdivLevel> Expected = Cooked;
		Expected[1].StencilWeights[0] = 0.125f;
		for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectBitExactArrays(Reloaded->Levels[LevelIndex], Expected[LevelIndex]);
		}
		CollectGarbage();
	}
}

TEST_F(SubdivInfoStorage, AChangedPayloadLeavesItsLevelUnloadedWithItsWarningInEitherFormat)
{
	for (const FSaveFormatCase& Format : SaveFormats)
	{
		SCOPED_TRACE(Format.Name);
		const FString Filename = File("Cage.uasset");
		FGuid CookVersion;
		const TArray<FSubdivLevel> Cooked = CookAndSave(MakeTorusCage(200), TEXT("/Game/StorageTest/Cage"), Filename, CookVersion, Format.Format);
		ASSERT_EQ(Cooked.Num(), CookLevel + 1);
		// Payloads follow each other in level and stream order, so the sidecar's last byte is in
		// the top level's reference positions, whose length still matches.
		const FString Sidecar = FLinker::FindSidecarFilename(Filename);
		TArray<uint8> Bytes;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Sidecar));
		// Flipping one bit of the last byte keeps the file's length, so only the payload's content
		// check can notice the change.
		Bytes.Last() ^= 0x40;
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Sidecar));

		USubdivInfo* Loaded = Load(Filename);
		ASSERT_NE(Loaded, nullptr);
		// The log is captured from this point, so only warnings raised by EnsureLevelsLoaded are
		// checked.
		FLogCapture Log;
		Loaded->EnsureLevelsLoaded(CookLevel);
		const FSubdivLevel& Top = Loaded->Levels[CookLevel];
		// The failed array is left empty with no allocation kept, rather than partly filled.
		EXPECT_TRUE(Top.RefLimitPositions.IsEmpty());
		EXPECT_EQ(Top.RefLimitPositions.Max(), 0);
		// The message gives 12 bytes per reference position. For example, 1000 positions produce
		// "(12000 bytes expected)".
		const int64 PositionBytes = static_cast<int64>(Cooked[CookLevel].RefLimitPositions.Num()) * 12;
		const FString Expected = FString::Printf(
			TEXT("Corvane: 'Cage' bulk payload could not be loaded (%lld bytes expected) -- level left unloaded. Check the asset's .ubulk sidecar is present."),
			PositionBytes);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, Expected)) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("the file has changed since the package was saved")));
		// The top level is not drawn in part: all of it waits; every array of the levels below is there, to the byte.
		EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Top), 0);
		// Only the top level reports itself as not loaded; the levels up to CookLevel - 1 still
		// report loaded.
		EXPECT_FALSE(Loaded->AreLevelsLoaded(CookLevel));
		EXPECT_TRUE(Loaded->AreLevelsLoaded(CookLevel - 1));
		for (int32 LevelIndex = 1; LevelIndex < CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectBitExactArrays(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
		}
		CollectGarbage();
	}
}

TEST_F(SubdivInfoStorage, AnUndoPutsBackTheLevelArraysOfARecookInline)
{
	// Undo and redo go through GEditor, so an editor engine is created for this test and destroyed
	// at its end.
	FEditorEngineTestControl::Create();
	FString Error;
	USubdivInfo* Asset = MakeCookedAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), CookLevel, CreatePackage(TEXT("/Game/StorageTest/Undo")), TEXT("Cage"), Error);
	ASSERT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
	// Without RF_Transactional, Modify records nothing for the transaction to undo.
	Asset->SetFlags(RF_Transactional);
	const TArray<FSubdivLevel> Cooked = Asset->Levels;
	{
		// The transaction closes at the brace. It stands in for a recook by cutting the asset down
		// to level 0.
		FScopedTransaction Transaction(INVTEXT("Recook"));
		Asset->Modify();
		Asset->Levels.SetNum(1);
		Asset->MaxLevel = 0;
	}
	// The undo must bring back all four levels, with their arrays held inline and their resident
	// fields intact.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Asset->MaxLevel, CookLevel);
	ASSERT_EQ(Asset->Levels.Num(), Cooked.Num());
	for (int32 Level = 0; Level < Cooked.Num(); ++Level)
	{
		SCOPED_TRACE(Level);
		ExpectBitExactArrays(Asset->Levels[Level], Cooked[Level]);
		ExpectSameResidentFields(Asset->Levels[Level], Cooked[Level]);
	}
	// Redo applies the cut again: one level, with MaxLevel at 0.
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Asset->MaxLevel, 0);
	EXPECT_EQ(Asset->Levels.Num(), 1);
	FEditorEngineTestControl::Destroy();
}

TEST_F(SubdivInfoStorage, AnUndoPutsBackLevelArraysPastTwoGiB)
{
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "records 2.2 GB of level arrays for undo (about 5 GB of memory); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	FEditorEngineTestControl::Create();
	// Two arrays of 1.1 GB: only together do they pass what a 32-bit stream holds.
	constexpr int32 NumWeights = 275'000'000;
	USubdivInfo* Asset = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/StorageTest/HugeUndo")), TEXT("Huge"), RF_Transactional);
	Asset->Levels.SetNum(1);
	FSubdivLevel& Level = Asset->Levels[0];
	Level.StencilIndices.SetNumUninitialized(NumWeights);
	Level.StencilWeights.SetNumUninitialized(NumWeights);
	// Each entry gets a value computed from its own index, so any shifted, truncated or mixed-up
	// restore shows up as wrong entries.
	for (int32 Index = 0; Index < NumWeights; ++Index)
	{
		Level.StencilIndices[Index] = Index ^ 0x5a5a5a;
		Level.StencilWeights[Index] = static_cast<float>(Index % 1000003);
	}
	Level.NumOutVerts = 7;
	{
		FScopedTransaction Transaction(INVTEXT("Recook"));
		// Modify must succeed here so that the large arrays are recorded before they are replaced.
		ASSERT_TRUE(Asset->Modify());
		// Both arrays shrink to a single entry, so the undo has to restore the whole large record.
		Asset->Levels[0].StencilIndices = {1};
		Asset->Levels[0].StencilWeights = {1.0f};
		Asset->Levels[0].NumOutVerts = 1;
	}
	ASSERT_TRUE(GEditor->UndoTransaction());
	const FSubdivLevel& Restored = Asset->Levels[0];
	EXPECT_EQ(Restored.NumOutVerts, 7);
	ASSERT_EQ(Restored.StencilIndices.Num(), NumWeights);
	ASSERT_EQ(Restored.StencilWeights.Num(), NumWeights);
	// Mismatches are counted instead of asserted one by one, so a failure reports a single number
	// rather than millions of messages.
	int64 NumWrong = 0;
	for (int32 Index = 0; Index < NumWeights; ++Index)
	{
		NumWrong += Restored.StencilIndices[Index] != (Index ^ 0x5a5a5a) || Restored.StencilWeights[Index] != static_cast<float>(Index % 1000003);
	}
	EXPECT_EQ(NumWrong, 0);
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Asset->Levels[0].StencilWeights.Num(), 1);
	EXPECT_EQ(Asset->Levels[0].NumOutVerts, 1);
	FEditorEngineTestControl::Destroy();
	// The arrays are emptied before garbage collection so their memory is given back before the
	// next test.
	Asset->Levels.Empty();
	CollectGarbage();
}
