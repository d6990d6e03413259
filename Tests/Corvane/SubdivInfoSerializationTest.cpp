/*
 * Checks how USubdivInfo stores its levels: the registered custom version, the sidecar of payloads
 * a package save writes, what PreSave and Serialize do to payloads and their flags, and whether
 * copies and duplicates keep their own payloads. Other tests cover refusing streams and packages
 * marked with a newer version, filling missing bounds in PostLoad, and migrating a package stored
 * inline to payloads on its next save. The rest leave levels unloaded whole when a sidecar is
 * missing, cut, swapped, or holds payloads of the wrong length. Saved files are edited byte by
 * byte where a test needs damage, and the warning builders give the exact text the loader must
 * log.
 */
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Serialization/CustomVersion.h"
#include "SubdivInfo.h"
#include "SubdivInfoTestSupport.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"
#include "Tests/PackageTestControl.h"
#include "UObject/Linker.h"
#include "UObject/ObjectWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
	// The asset's stream layout key, as stored in package headers.
	const FGuid SubdivInfoVersionKey(0x5B3A7C21, 0x4E8D4F16, 0x9A2B6C05, 0xD7E13F88);

	constexpr int32 NumFixtureLevels = 4;

	// Uses the linker's rule for naming a package's sidecar, so the tests read and break the same
	// file a load uses.
	FString SidecarOf(const FString& PackageFilename)
	{
		return FLinker::FindSidecarFilename(PackageFilename);
	}

	/** Saves a fixture asset "Cage" of four levels to Filename and lets it go; the copy on disk is all that is left. */
	void SaveFixturePackage(const FString& Filename, const TCHAR* PackageName = TEXT("/Game/StorageTest/Cage"))
	{
		// A failing ASSERT here returns only from this helper; the calling test goes on, already
		// marked as failed.
		USubdivInfo* Asset = MakeFixtureAsset(CreatePackage(PackageName), TEXT("Cage"), NumFixtureLevels);
		ASSERT_TRUE(SaveAssetPackage(Asset, Filename));
		CollectGarbage();
	}

	FString CouldNotLoadWarning(const TCHAR* AssetName, int64 Bytes)
	{
		// Each builder must match the logged text word for word, because tests compare it with
		// whole messages or count exact occurrences.
		return FString::Printf(TEXT("Corvane: '%s' bulk payload could not be loaded (%lld bytes expected) -- level left unloaded. Check the asset's .ubulk sidecar is present."),
			AssetName, Bytes);
	}

	FString CountsNotResidentWarning(const TCHAR* AssetName)
	{
		// Logged for a stencil payload whose expected size depends on the counts, when the counts
		// themselves are not resident.
		return FString::Printf(TEXT("Corvane: '%s' stencil payload left unloaded: the level's stencil counts are not resident to check it against."), AssetName);
	}

	FString WrongLengthWarning(const TCHAR* AssetName, int64 Bytes, int64 ExpectedBytes)
	{
		// Bytes is what the payload holds; ExpectedBytes is what the level's counts imply.
		return FString::Printf(
			TEXT("Corvane: '%s' bulk payload holds %lld bytes where the level's counts need %lld -- level left unloaded. Check the asset's .ubulk sidecar belongs to this asset."),
			AssetName, Bytes, ExpectedBytes);
	}

	/** Element bytes of every pair of a fixture level; the pairs' order is the stream order. */
	int64 FixtureLevelBytes(int32 LevelIndex)
	{
		FSubdivLevel Level = MakeFixtureLevel(LevelIndex);
		int64 Bytes = 0;
		// Sums element count times element size over the nine pairs, which is the size a level's
		// payloads take once written.
		for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
		{
			Bytes += static_cast<int64>(Pair.ArrayNum()) * Pair.ElementBytes;
		}
		return Bytes;
	}
}

TEST(SubdivInfoSerialization, CustomVersionIsRegisteredWithItsKeyVersionAndName)
{
	// Looks the key up in the registry of custom versions; a null result means the version was
	// never registered.
	const FCustomVersion* Version = FCustomVersionContainer::GetRegistered().GetVersion(SubdivInfoVersionKey);
	ASSERT_NE(Version, nullptr);
	// Version 1 is the highest this build reads; the refusal tests below raise streams to 2.
	EXPECT_EQ(Version->Version, 1);
	EXPECT_EQ(Version->FriendlyName, FName(TEXT("CorvaneSubdivInfo")));
}

TEST(SubdivInfoSerialization, PackageLoadKeepsCountsAndReadsPayloadsOnlyWhenLevelsAreLoaded)
{
	FScopedTestDirectory Directory;
	const FString Filename = Directory.File("Cage.uasset");
	SaveFixturePackage(Filename);
	// The sidecar holds every payload in stream order: level by level, the nine arrays in their fixed order.
	TArray<uint8> ExpectedSidecar;
	// Builds the expected sidecar by appending each array's raw bytes, level after level.
	for (int32 LevelIndex = 0; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		FSubdivLevel Level = MakeFixtureLevel(LevelIndex);
		for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
		{
			ExpectedSidecar.Append(ArrayBytes(Pair));
		}
	}
	TArray<uint8> Sidecar;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Sidecar, *SidecarOf(Filename)));
	// The sidecar must be exactly that concatenation, with no header or padding between payloads.
	EXPECT_EQ(Sidecar, ExpectedSidecar);

	const int64 ReadsBeforeLoad = FPackageTestControl::GetNumSidecarReads();
	// Loading alone must not read payloads; the check after the loop confirms this with the
	// sidecar read counter.
	USubdivInfo* Loaded = ReloadAsset(Filename, TEXT("Cage"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->Levels.Num(), NumFixtureLevels);
	for (int32 LevelIndex = 0; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		// Counts and other resident fields come back at load, while every array stays empty.
		ExpectSameResidentFields(Loaded->Levels[LevelIndex], Expected);
		EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[LevelIndex]));
		TArray<FSubdivBulkPairView> ExpectedPairs = ViewBulkPairs(Expected);
		TArray<FSubdivBulkPairView> LoadedPairs = ViewBulkPairs(Loaded->Levels[LevelIndex]);
		for (int32 PairIndex = 0; PairIndex < LoadedPairs.Num(); ++PairIndex)
		{
			const FBulkData& Bulk = *LoadedPairs[PairIndex].Bulk;
			// Each payload knows its size and can load from disk, but none is loaded yet.
			EXPECT_EQ(Bulk.GetBulkDataSize(), static_cast<int64>(ExpectedPairs[PairIndex].ArrayNum()) * ExpectedPairs[PairIndex].ElementBytes)
				<< LoadedPairs[PairIndex].Name;
			EXPECT_TRUE(Bulk.CanLoadFromDisk()) << LoadedPairs[PairIndex].Name;
			EXPECT_FALSE(Bulk.IsBulkDataLoaded()) << LoadedPairs[PairIndex].Name;
		}
	}
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBeforeLoad);

	Loaded->EnsureLevelsLoaded(3);
	// Requesting level 3 reads the nine payloads of each of levels 1 to 3, so 3 × 9 = 27 reads.
	// Level 0 is not requested and stays empty.
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads() - ReadsBeforeLoad, 3 * 9);
	EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[0]));
	for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
		// After copying into the arrays, the payloads keep no bytes, since the sidecar can supply
		// them again.
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Loaded->Levels[LevelIndex]), 0);
	}
}

TEST(SubdivInfoSerialization, SavingLeavesTheAssetInMemoryAsItWas)
{
	FScopedTestDirectory Directory;
	USubdivInfo* Asset = MakeFixtureAsset(CreatePackage(TEXT("/Game/StorageTest/Kept")), TEXT("Kept"), 2);
	// Saving writes payloads for the package but must not empty the arrays of the object still in
	// use.
	ASSERT_TRUE(SaveAssetPackage(Asset, Directory.File("Kept.uasset")));
	for (int32 LevelIndex = 0; LevelIndex < 2; ++LevelIndex)
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Asset->Levels[LevelIndex], Expected);
	}
	CollectGarbage();
}

TEST(SubdivInfoSerialization, PreSaveCopiesEachArrayIntoItsOwnPayload)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("PreSaved"), 2);
	// Without a file, the payloads are filled in memory from the arrays, one payload per array.
	Asset->PreSave(FObjectPreSaveContext());
	for (FSubdivLevel& Level : Asset->Levels)
	{
		for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
		{
			EXPECT_EQ(PayloadBytes(*Pair.Bulk), ArrayBytes(Pair)) << Pair.Name;
		}
	}
}

TEST(SubdivInfoSerialization, PreSaveLeavesThePayloadOfAnEmptyArrayUntouched)
{
	for (int32 PairIndex = 0; PairIndex < 9; ++PairIndex)
	{
		USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Unloaded"), 2);
		FSubdivLevel& Level = Asset->Levels[1];
		TArray<FSubdivBulkPairView> Pairs = ViewBulkPairs(Level);
		SCOPED_TRACE(Pairs[PairIndex].Name);
		// Gives the payload three elements and then empties its array, so the pair looks like an
		// array whose data lives in its payload.
		Pairs[PairIndex].SetPayloadElements(3);
		const TArray<uint8> Stored = PayloadBytes(*Pairs[PairIndex].Bulk);
		Pairs[PairIndex].EmptyArray();

		// PreSave must leave that payload as it was rather than write the empty array over it.
		Asset->PreSave(FObjectPreSaveContext());
		EXPECT_EQ(PayloadBytes(*Pairs[PairIndex].Bulk), Stored);
		EXPECT_EQ(Pairs[PairIndex].ArrayNum(), 0);
		// The other eight arrays are still copied into their payloads.
		for (int32 Other = 0; Other < Pairs.Num(); ++Other)
		{
			if (Other != PairIndex)
			{
				EXPECT_EQ(PayloadBytes(*Pairs[Other].Bulk), ArrayBytes(Pairs[Other])) << Pairs[Other].Name;
			}
		}
		CollectGarbage();
	}
}

TEST(SubdivInfoSerialization, CopiedLevelHasItsOwnPayloads)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Copied"), 2);
	Asset->PreSave(FObjectPreSaveContext());
	// Copies the levels by value after PreSave, then overwrites every payload of the source's
	// level 1 with a single element.
	TArray<FSubdivLevel> Copy = Asset->Levels;
	for (FSubdivBulkPairView& Pair : ViewBulkPairs(Asset->Levels[1]))
	{
		Pair.SetPayloadElements(1);
	}
	FSubdivLevel Expected = MakeFixtureLevel(1);
	TArray<FSubdivBulkPairView> CopyPairs = ViewBulkPairs(Copy[1]);
	TArray<FSubdivBulkPairView> ExpectedPairs = ViewBulkPairs(Expected);
	for (int32 PairIndex = 0; PairIndex < CopyPairs.Num(); ++PairIndex)
	{
		// The copy's payloads still hold the fixture's bytes, so copying a level did not share
		// payload storage with the source.
		EXPECT_EQ(PayloadBytes(*CopyPairs[PairIndex].Bulk), ArrayBytes(ExpectedPairs[PairIndex])) << CopyPairs[PairIndex].Name;
	}
	ExpectSameArrays(Copy[1], Expected);
}

TEST(SubdivInfoSerialization, SavingMarksPayloadsNotInlineAndTransactionsLeaveThemAlone)
{
	struct FCase
	{
		const char* Name;
		bool bTransacting;
	};
	const FCase Cases[] = {{"ordinary save", false}, {"undo transaction", true}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Flagged"), 2);
		Asset->PreSave(FObjectPreSaveContext());
		for (FSubdivLevel& Level : Asset->Levels)
		{
			for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
			{
				// Forces inline on every payload first, so the checks below see what Serialize
				// itself changes.
				Pair.Bulk->SetBulkDataFlags(BULKDATA_ForceInlinePayload);
			}
		}
		TArray<uint8> Bytes;
		FObjectWriter Writer(Bytes);
		Writer.SetIsTransacting(Case.bTransacting);
		Asset->Serialize(Writer);
		ASSERT_FALSE(Writer.IsError());
		for (FSubdivLevel& Level : Asset->Levels)
		{
			for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
			{
				const uint32 Flags = Pair.Bulk->GetBulkDataFlags();
				// An ordinary save clears force-inline and sets force-not-inline on every payload;
				// a transacting writer leaves the flags as they were set.
				EXPECT_EQ((Flags & BULKDATA_ForceInlinePayload) != 0, Case.bTransacting) << Pair.Name;
				EXPECT_EQ((Flags & BULKDATA_Force_NOT_InlinePayload) != 0, !Case.bTransacting) << Pair.Name;
			}
		}

		// Read back into a new object: arrays travel inline either way; payloads only outside undo.
		USubdivInfo* Restored = NewObject<USubdivInfo>(GetTransientPackage());
		FObjectReader Reader(Bytes);
		// The reader needs the writer's custom versions to interpret the versioned stream.
		Reader.SetCustomVersions(Writer.GetCustomVersions());
		Reader.SetIsTransacting(Case.bTransacting);
		Restored->Serialize(Reader);
		ASSERT_FALSE(Reader.IsError());
		// AtEnd shows the read consumed exactly what the write produced, for both kinds of stream.
		EXPECT_TRUE(Reader.AtEnd());
		ASSERT_EQ(Restored->Levels.Num(), 2);
		for (int32 LevelIndex = 0; LevelIndex < 2; ++LevelIndex)
		{
			FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
			ExpectSameArrays(Restored->Levels[LevelIndex], Expected);
			// Payload bytes come back only from the ordinary stream; a transacting read restores
			// just the arrays.
			EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Restored->Levels[LevelIndex]), Case.bTransacting ? 0 : FixtureLevelBytes(LevelIndex));
		}
		CollectGarbage();
	}
}

TEST(SubdivInfoSerialization, DuplicationKeepsArraysPayloadsAndCookVersion)
{
	USubdivInfo* Source = MakeFixtureAsset(GetTransientPackage(), TEXT("Source"), 3);
	Source->PreSave(FObjectPreSaveContext());
	// Level 2 has been released to its payloads: the duplicate must be able to restore it too.
	for (FSubdivBulkPairView& Pair : ViewBulkPairs(Source->Levels[2]))
	{
		// Empties level 2's arrays, leaving its data only in the payloads PreSave filled.
		Pair.EmptyArray();
	}

	USubdivInfo* Copy = DuplicateObject(Source, GetTransientPackage());
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->CookVersion, Source->CookVersion);
	ASSERT_EQ(Copy->Levels.Num(), 3);
	for (int32 LevelIndex = 0; LevelIndex < 3; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		// The copy's arrays, resident fields and payload bytes must match the source level by
		// level, including the emptied level 2.
		ExpectSameArrays(Copy->Levels[LevelIndex], Source->Levels[LevelIndex]);
		ExpectSameResidentFields(Copy->Levels[LevelIndex], Source->Levels[LevelIndex]);
		TArray<FSubdivBulkPairView> CopyPairs = ViewBulkPairs(Copy->Levels[LevelIndex]);
		TArray<FSubdivBulkPairView> SourcePairs = ViewBulkPairs(Source->Levels[LevelIndex]);
		for (int32 PairIndex = 0; PairIndex < CopyPairs.Num(); ++PairIndex)
		{
			EXPECT_EQ(PayloadBytes(*CopyPairs[PairIndex].Bulk), PayloadBytes(*SourcePairs[PairIndex].Bulk)) << CopyPairs[PairIndex].Name;
		}
	}
	// Duplication must leave the source's resident levels as they were.
	for (int32 LevelIndex = 0; LevelIndex < 2; ++LevelIndex)
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Source->Levels[LevelIndex], Expected);
	}

	// The copy must restore level 2 from its own payloads.
	Copy->EnsureLevelsLoaded(2);
	FSubdivLevel Expected = MakeFixtureLevel(2);
	ExpectSameArrays(Copy->Levels[2], Expected);
}

TEST(SubdivInfoSerialization, ADuplicateOfLevelsPastTwoGiBIsEqual)
{
	if (!AreLargeMemoryTestsEnabled())
	{
		GTEST_SKIP() << "duplicates 2.4 GB of levels (about 8 GB of memory); CORVANE_LARGE_MEMORY_TESTS=1 runs it";
	}
	// Two levels of 1.2 GB each: every array and the Levels property alone pass 2 GiB only together.
	constexpr int32 NumWeights = 300'000'000;
	USubdivInfo* Source = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("Huge"));
	Source->Levels.SetNum(2);
	for (int32 LevelIndex = 0; LevelIndex < 2; ++LevelIndex)
	{
		TArray<float>& Weights = Source->Levels[LevelIndex].StencilWeights;
		Weights.SetNumUninitialized(NumWeights);
		for (int32 Index = 0; Index < NumWeights; ++Index)
		{
			// Values depend on both index and level, so a shifted or swapped copy differs. They
			// stay below 2^24, so each converts to float exactly.
			Weights[Index] = static_cast<float>((Index + LevelIndex) % 1000003);
		}
		// Distinct counts per level catch levels swapped in the copy.
		Source->Levels[LevelIndex].NumOutVerts = LevelIndex + 1;
	}

	USubdivInfo* Copy = DuplicateObject(Source, GetTransientPackage(), TEXT("HugeCopy"));
	ASSERT_NE(Copy, nullptr);
	ASSERT_EQ(Copy->Levels.Num(), 2);
	for (int32 LevelIndex = 0; LevelIndex < 2; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		const TArray<float>& Expected = Source->Levels[LevelIndex].StencilWeights;
		const TArray<float>& Copied = Copy->Levels[LevelIndex].StencilWeights;
		ASSERT_EQ(Copied.Num(), NumWeights);
		// Compares each whole buffer byte for byte instead of element by element.
		EXPECT_EQ(FMemory::Memcmp(Copied.GetData(), Expected.GetData(), static_cast<SIZE_T>(NumWeights) * sizeof(float)), 0);
		EXPECT_EQ(Copy->Levels[LevelIndex].NumOutVerts, LevelIndex + 1);
	}
	// Emptying the arrays frees the large allocations at once, before the objects are collected.
	Source->Levels.Empty();
	Copy->Levels.Empty();
	CollectGarbage();
}

TEST(SubdivInfoSerialization, StreamFromANewerBuildIsRefused)
{
	USubdivInfo* Source = MakeFixtureAsset(GetTransientPackage(), TEXT("Newer"), 2);
	TArray<uint8> Bytes;
	FObjectWriter Writer(Bytes);
	Source->Serialize(Writer);

	USubdivInfo* Target = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("Target"));
	FObjectReader Reader(Bytes);
	Reader.SetCustomVersions(Writer.GetCustomVersions());
	// Copies the writer's versions, then raises this asset's version to 2, one above what the
	// build reads.
	Reader.SetCustomVersion(SubdivInfoVersionKey, 2, FName(TEXT("CorvaneSubdivInfo")));
	FLogCapture Log;
	Target->Serialize(Reader);
	// The reader must be set to error, the whole error line logged, and Target left with no levels
	// and a StencilFormatVersion of 0.
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Log.Messages(ELogVerbosity::Error),
		FString(TEXT("Corvane: 'Target' was stored by a newer build (asset version 2, this build reads up to 1) -- not loaded.\n")));
	EXPECT_TRUE(Target->Levels.IsEmpty());
	EXPECT_EQ(Target->StencilFormatVersion, 0);
}

TEST(SubdivInfoSerialization, PackageFromANewerBuildDoesNotLoad)
{
	FScopedTestDirectory Directory;
	const FString Filename = Directory.File("Cage.uasset");
	SaveFixturePackage(Filename);

	// The header stores each custom version as its key (four words) followed by its version.
	TArray<uint8> File;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(File, *Filename));
	// The version key's four words, compared in memory order against the file bytes.
	const uint32 KeyWords[] = {0x5B3A7C21, 0x4E8D4F16, 0x9A2B6C05, 0xD7E13F88};
	int32 KeyAt = INDEX_NONE;
	// Scans every offset up to the first match; the bound keeps the 16-byte key and the 4-byte
	// version after it inside the file.
	for (int32 Offset = 0; Offset + 20 <= File.Num() && KeyAt == INDEX_NONE; ++Offset)
	{
		KeyAt = FMemory::Memcmp(File.GetData() + Offset, KeyWords, sizeof(KeyWords)) == 0 ? Offset : INDEX_NONE;
	}
	ASSERT_NE(KeyAt, INDEX_NONE);
	int32 StoredVersion = 0;
	FMemory::Memcpy(&StoredVersion, File.GetData() + KeyAt + 16, sizeof(StoredVersion));
	// The stored value must be 1, which confirms the match is the version record and not stray
	// bytes.
	ASSERT_EQ(StoredVersion, 1);
	const int32 NewerVersion = 2;
	FMemory::Memcpy(File.GetData() + KeyAt + 16, &NewerVersion, sizeof(NewerVersion));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(File, *Filename));

	FLogCapture Log;
	// The package load must fail and return no asset, logging the same newer-build error as the
	// stream test.
	EXPECT_EQ(ReloadAsset(Filename, TEXT("Cage")), nullptr);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error,
		TEXT("Corvane: 'Cage' was stored by a newer build (asset version 2, this build reads up to 1) -- not loaded.")));
}

TEST(SubdivInfoSerialization, PostLoadFillsOnlyMissingBoxesFromResidentPositions)
{
	struct FCase
	{
		const char* Name;
		TArray<FVector3f> Positions;
		bool bValidBox;
		bool bExpectValid;
		FVector3f ExpectedMin;
		FVector3f ExpectedMax;
	};
	// The first case's box is the componentwise min and max: x values 1, -4 and 2 give -4 to 2; y
	// values -2, 5 and 0 give -2 to 5; z values 3, 0.5 and -6 give -6 to 3. One position gives a
	// box of zero size, a valid box is kept even with its position outside it, and with no
	// positions the box stays invalid.
	const FCase Cases[] = {
		{"invalid box, positions resident", {FVector3f(1, -2, 3), FVector3f(-4, 5, 0.5f), FVector3f(2, 0, -6)}, false, true, FVector3f(-4, -2, -6),
			FVector3f(2, 5, 3)},
		{"one position", {FVector3f(7, 8, 9)}, false, true, FVector3f(7, 8, 9), FVector3f(7, 8, 9)},
		{"valid box kept", {FVector3f(100, 100, 100)}, true, true, FVector3f(-1, -1, -1), FVector3f(1, 1, 1)},
		{"no positions resident", {}, false, false, FVector3f(0, 0, 0), FVector3f(0, 0, 0)},
	};
	USubdivInfo* Asset = NewObject<USubdivInfo>(GetTransientPackage());
	for (const FCase& Case : Cases)
	{
		// Adds one level per case, so level Index belongs to case Index after PostLoad.
		FSubdivLevel& Level = Asset->Levels.AddDefaulted_GetRef();
		Level.RefLimitPositions = Case.Positions;
		Level.NumOutVerts = Case.Positions.Num();
		if (Case.bValidBox)
		{
			// Any box set here is valid, and its corners differ from every position, so a
			// recomputed box would show.
			Level.Bounds = FBox3f(FVector3f(-1, -1, -1), FVector3f(1, 1, 1));
		}
	}
	Asset->PostLoad();
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Cases)); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.Name);
		const FBox3f& Box = Asset->Levels[Index].Bounds;
		// IsValid is compared as nonzero rather than as a bool value.
		EXPECT_EQ(Box.IsValid != 0, Case.bExpectValid);
		if (Case.bExpectValid)
		{
			EXPECT_EQ(Box.Min, Case.ExpectedMin);
			EXPECT_EQ(Box.Max, Case.ExpectedMax);
		}
	}
}

TEST(SubdivInfoSerialization, LegacyInlineAssetLoadsInlineAndMovesToPayloadsOnTheNextSave)
{
	FScopedTestDirectory Directory;
	const FString Filename = Directory.File("Legacy.uasset");
	{
		USubdivInfo* Asset = MakeFixtureAsset(CreatePackage(TEXT("/Game/StorageTest/Legacy")), TEXT("Legacy"), 3);
		// Stored before the box existed: level 1 has none, level 2 had one computed by hand.
		Asset->Levels[1].Bounds = FBox3f(ForceInit);
		// A stored box that differs from the positions' extent, so PostLoad must keep it rather
		// than recompute it.
		Asset->Levels[2].Bounds = FBox3f(FVector3f(-50, -50, -50), FVector3f(50, 50, 50));
		// The legacy save writes the arrays inline in the package and writes no sidecar.
		ASSERT_TRUE(FPackageTestControl::SaveLegacyInlinePackage(Asset->GetPackage(), *Filename));
	}
	EXPECT_FALSE(IFileManager::Get().FileExists(*SidecarOf(Filename)));

	USubdivInfo* Loaded = ReloadAsset(Filename, TEXT("Legacy"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->Levels.Num(), 3);
	for (int32 LevelIndex = 0; LevelIndex < 3; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
		for (FSubdivBulkPairView& Pair : ViewBulkPairs(Loaded->Levels[LevelIndex]))
		{
			// Inline arrays leave every payload empty.
			EXPECT_EQ(Pair.Bulk->GetBulkDataSize(), 0) << Pair.Name;
		}
	}
	// PostLoad rebuilt the missing box from the inline positions and kept the stored one.
	EXPECT_EQ(Loaded->Levels[1].Bounds.IsValid, 1);
	// The rebuilt box must equal the fixture's own bounds for level 1.
	EXPECT_EQ(Loaded->Levels[1].Bounds.Min, MakeFixtureLevel(1).Bounds.Min);
	EXPECT_EQ(Loaded->Levels[1].Bounds.Max, MakeFixtureLevel(1).Bounds.Max);
	EXPECT_EQ(Loaded->Levels[2].Bounds.Max, FVector3f(50, 50, 50));

	// Saving the loaded asset in the current format writes the payloads out to a sidecar.
	ASSERT_TRUE(SaveAssetPackage(Loaded, Filename));
	USubdivInfo* Migrated = ReloadAsset(Filename, TEXT("Legacy"));
	ASSERT_NE(Migrated, nullptr);
	for (int32 LevelIndex = 0; LevelIndex < 3; ++LevelIndex)
	{
		// After the migrating save, a reload again starts with every array empty, so the data now
		// comes from the sidecar.
		EXPECT_TRUE(AreAllArraysEmpty(Migrated->Levels[LevelIndex]));
	}
	// Needs two requests because a request above zero leaves level 0 out.
	Migrated->EnsureLevelsLoaded(0);
	Migrated->EnsureLevelsLoaded(2);
	for (int32 LevelIndex = 0; LevelIndex < 3; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Migrated->Levels[LevelIndex], Expected);
	}
}

TEST(SubdivInfoSerialization, BrokenSidecarLeavesItsLevelsUnloadedWholeWithAWarningAndNeverShort)
{
	struct FCase
	{
		const char* Name;
		/** Breaks the sidecar of Filename; Directory may hold a second package. */
		std::function<void(const FString& Sidecar, const FScopedTestDirectory& Directory)> Break;
		/** Levels of 1 to 3 that fail to load, or -1 for "some". */
		int32 ExpectedFailedLevels;
		/** A warning the load must give; empty where the refusals vary. */
		FString Warning;
	};
	// Cut one byte short, the sidecar's last payload is the top level's reference positions.
	const int64 TopPositionBytes = 12 * static_cast<int64>(MakeFixtureLevel(NumFixtureLevels - 1).NumOutVerts);
	// A missing sidecar fails all three upper levels. One byte short fails only the top level, the
	// one holding the last payload. A file cut in half fails however many levels the cut reaches.
	// Another asset's sidecar fails all three.
	const FCase Cases[] = {
		{"missing", [](const FString& Sidecar, const FScopedTestDirectory&) { ASSERT_TRUE(IFileManager::Get().Delete(*Sidecar)); }, 3, FString()},
		{"one byte short",
			[](const FString& Sidecar, const FScopedTestDirectory&) {
				TArray<uint8> Bytes;
				ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Sidecar));
				Bytes.SetNum(Bytes.Num() - 1);
				ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Sidecar));
			},
			1, CouldNotLoadWarning(TEXT("Cage"), TopPositionBytes)},
		{"cut in half",
			[](const FString& Sidecar, const FScopedTestDirectory&) {
				TArray<uint8> Bytes;
				ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Sidecar));
				Bytes.SetNum(Bytes.Num() / 2);
				ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Sidecar));
			},
			-1, FString()},
		{"swapped for another asset's",
			[](const FString& Sidecar, const FScopedTestDirectory& Directory) {
				// Another asset whose levels are larger and hold other values.
				USubdivInfo* Other = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/StorageTest/Other")), TEXT("Other"), RF_Public | RF_Standalone);
				for (int32 LevelIndex = 0; LevelIndex < NumFixtureLevels; ++LevelIndex)
				{
					// Shifting each index by 2 gives every level counts that differ from the
					// Cage's level of the same index.
					Other->Levels.Add(MakeFixtureLevel(LevelIndex + 2));
				}
				const FString OtherFile = Directory.File("Other.uasset");
				ASSERT_TRUE(SaveAssetPackage(Other, OtherFile));
				// IFileManager::Copy takes the destination first, so Other's sidecar replaces the
				// Cage's.
				ASSERT_EQ(IFileManager::Get().Copy(*Sidecar, *SidecarOf(OtherFile)), COPY_OK);
			},
			3, FString()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScopedTestDirectory Directory;
		const FString Filename = Directory.File("Cage.uasset");
		SaveFixturePackage(Filename);
		const FString Sidecar = SidecarOf(Filename);
		TArray<uint8> GoodSidecar;
		// Keeps the intact sidecar so it can be put back at the end.
		ASSERT_TRUE(FFileHelper::LoadFileToArray(GoodSidecar, *Sidecar));
		Case.Break(Sidecar, Directory);

		// Reload itself reads no payloads, so the damage shows only when levels are requested.
		USubdivInfo* Loaded = ReloadAsset(Filename, TEXT("Cage"));
		ASSERT_NE(Loaded, nullptr);
		FLogCapture Log;
		Loaded->EnsureLevelsLoaded(3);
		// A level is loaded whole or not at all: drawing part of one would index past what is missing.
		int32 NumFailedLevels = 0;
		for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
		{
			SCOPED_TRACE(testing::Message() << "level " << LevelIndex);
			// Counts a level as failed only when all its arrays are empty; a partly filled level
			// instead fails the full comparison below.
			if (AreAllArraysEmpty(Loaded->Levels[LevelIndex]))
			{
				++NumFailedLevels;
				continue;
			}
			FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
			ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
		}
		if (Case.ExpectedFailedLevels >= 0)
		{
			EXPECT_EQ(NumFailedLevels, Case.ExpectedFailedLevels);
		}
		else
		{
			EXPECT_GT(NumFailedLevels, 0);
		}
		// AreLevelsLoaded(3) must agree with the arrays: true only when no level failed.
		EXPECT_EQ(Loaded->AreLevelsLoaded(3), NumFailedLevels == 0);
		if (!Case.Warning.IsEmpty())
		{
			EXPECT_EQ(Log.Count(ELogVerbosity::Warning, Case.Warning), 1) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		}
		// Each refused payload says why, and only the first time its level is asked for.
		EXPECT_GE(Log.Count(ELogVerbosity::Warning, TEXT("Corvane: 'Cage' ")), NumFailedLevels) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		Log.Clear();
		Loaded->EnsureLevelsLoaded(3);
		// Asking again must produce no further warnings.
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("Corvane: 'Cage' ")), 0) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));

		// Nothing was marked broken for good: with the sidecar back, the same asset loads fully.
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(GoodSidecar, *Sidecar));
		// Requested again on the same object, every level must load from the restored file.
		Loaded->EnsureLevelsLoaded(3);
		for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
		{
			FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
			ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
		}
		CollectGarbage();
	}
}

TEST(SubdivInfoSerialization, PayloadOfTheWrongLengthIsRefusedBeforeReading)
{
	const FSubdivLevel Fixture = MakeFixtureLevel(1);
	// Expected element counts in stream order: stencil counts and offsets at one per output
	// vertex, indices and weights at two, both render index arrays at three per triangle, UVs and
	// the vertex-to-point map at one per unwelded vertex, and reference positions at one per
	// output vertex.
	const int64 ExpectedNums[] = {Fixture.NumOutVerts, Fixture.NumOutVerts, 2 * Fixture.NumOutVerts, 2 * Fixture.NumOutVerts,
		3 * Fixture.NumRenderTriangles, 3 * Fixture.NumRenderTriangles, Fixture.NumRenderVertsUnwelded, Fixture.NumRenderVertsUnwelded,
		Fixture.NumOutVerts};
	for (int32 PairIndex = 0; PairIndex < 9; ++PairIndex)
	{
		for (const int32 Delta : {-1, 1})
		{
			USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Mismatched"), 2);
			Asset->PreSave(FObjectPreSaveContext());
			TArray<FSubdivBulkPairView> Pairs = ViewBulkPairs(Asset->Levels[1]);
			SCOPED_TRACE(testing::Message() << Pairs[PairIndex].Name << " " << Delta);
			// Makes one payload one element short of, or one element past, what the counts imply.
			Pairs[PairIndex].SetPayloadElements(static_cast<int32>(ExpectedNums[PairIndex]) + Delta);
			// Empties all nine arrays, so the load has to go through the payloads.
			for (FSubdivBulkPairView& Pair : Pairs)
			{
				Pair.EmptyArray();
			}

			FLogCapture Log;
			Asset->EnsureLevelsLoaded(1);
			const int64 ElementBytes = Pairs[PairIndex].ElementBytes;
			// Pair 0 holds the stencil counts, which the sizes of other stencil payloads are
			// checked against.
			const bool bCountsBroken = PairIndex == 0;
			// Sizes are in bytes: with 10 output vertices and a Delta of -1, the counts warning
			// reads 36 bytes where 40 are needed.
			FString ExpectedLog = WrongLengthWarning(TEXT("Mismatched"), (ExpectedNums[PairIndex] + Delta) * ElementBytes, ExpectedNums[PairIndex] * ElementBytes) + TEXT("\n");
			if (bCountsBroken)
			{
				// Without counts the weights cannot be checked, so their two arrays wait as well.
				ExpectedLog += CountsNotResidentWarning(TEXT("Mismatched")) + TEXT("\n") + CountsNotResidentWarning(TEXT("Mismatched")) + TEXT("\n");
			}
			// Compares the whole warning text, so the number and order of warnings are fixed too.
			EXPECT_EQ(Log.Messages(ELogVerbosity::Warning), ExpectedLog);
			// The level is left unloaded whole; its payloads keep their bytes for a later load.
			EXPECT_TRUE(AreAllArraysEmpty(Asset->Levels[1]));
			EXPECT_FALSE(Asset->AreLevelsLoaded(1));
			// Level 0 is untouched and stays loaded.
			EXPECT_TRUE(Asset->AreLevelsLoaded(0));
			CollectGarbage();
		}
	}
}
