/*
 * Exercises on-demand loading and release of USubdivInfo levels against their bulk payloads. The
 * fixture saves a four-level asset and its sidecar to a scratch directory, and each test reloads
 * it, so every level array starts empty while its payload sits on disk. The in-memory tests
 * instead build assets in the transient package and call PreSave, so their payloads exist only in
 * memory. Each test drives EnsureLevelsLoaded, ReleaseLevelsAbove, HasReleasableLevels,
 * AreLevelsLoaded or the resource-size queries and compares the outcome with MakeFixtureLevel and
 * with byte totals from FixtureArrayBytes. Sidecar read counts, captured log lines and a
 * physical-memory override show what a load read, reported or refused.
 */
#include "CoreUObject.h"
#include "SubdivInfo.h"
#include "SubdivInfoTestSupport.h"
#include "Tests/LogCapture.h"
#include "Misc/FileHelper.h"
#include "Tests/PackageTestControl.h"
#include "Tests/PlatformMemoryTestControl.h"
#include "UObject/Linker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace
{
	// Level indices run 0 to 3. The loops below, and the request of 9 that must stop at level 3,
	// depend on SetUp saving exactly this many.
	constexpr int32 NumFixtureLevels = 4;

	/** A package of a four-level fixture asset "Cage" on disk, loaded afresh for each use. */
	class SubdivInfoLevels : public testing::Test
	{
	protected:
		// Runs before each test body, so every Reload reads the package and sidecar written here.
		// A failed save is a fatal failure in SetUp, and gtest then skips the body.
		virtual void SetUp() override
		{
			Filename = Directory.File("Cage.uasset");
			USubdivInfo* Asset = MakeFixtureAsset(CreatePackage(TEXT("/Game/LevelsTest/Cage")), TEXT("Cage"), NumFixtureLevels);
			ASSERT_TRUE(SaveAssetPackage(Asset, Filename));
		}

		virtual void TearDown() override
		{
			// Drops this test's saved and reloaded objects before the next test makes a package
			// under the same path.
			CollectGarbage();
		}

		// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
		// functions. Callers check the result with ASSERT_NE themselves.
		USubdivInfo* Reload() const
		{
			USubdivInfo* Loaded = ReloadAsset(Filename, TEXT("Cage"));
			EXPECT_NE(Loaded, nullptr);
			return Loaded;
		}

		FScopedTestDirectory Directory;
		FString Filename;
	};

	/** Bytes the fixture's level holds in its nine arrays, from its counts: 4-byte arrays, UVs, positions. */
	int64 FixtureArrayBytes(int32 LevelIndex)
	{
		const FSubdivLevel Level = MakeFixtureLevel(LevelIndex);
		// The fixture gives each output vertex two stencil weights; the int64 cast keeps the
		// doubling in 64 bits.
		const int64 NumWeights = 2 * static_cast<int64>(Level.NumOutVerts);
		// Four-byte elements are: counts and offsets (one per output vertex each), indices and
		// weights (one per weight each), welded and unwelded render indices (three per triangle
		// each) and the render-vertex-to-point map (one per unwelded vertex).
		const int64 FourByteElements = 2 * Level.NumOutVerts + 2 * NumWeights + 6 * Level.NumRenderTriangles + Level.NumRenderVertsUnwelded;
		// UVs take 8 bytes and reference positions take 12. For example, 10 output vertices, 4
		// triangles and 12 unwelded vertices give 20 + 40 + 24 + 12 = 96 four-byte elements, so
		// the total is 384 + 96 + 120 = 600 bytes.
		return 4 * FourByteElements + 8 * Level.NumRenderVertsUnwelded + 12 * Level.NumOutVerts;
	}

	/** The sidecar the package saver wrote beside the package file; the one place that names it. */
	FString SidecarOf(const FString& PackageFilename)
	{
		return FLinker::FindSidecarFilename(PackageFilename);
	}

	// Checks capacity through Max rather than element count, so an array that was emptied but
	// still holds its allocation counts as having memory.
	bool HasNoArrayMemory(FSubdivLevel& Level)
	{
		return Level.StencilCounts.Max() == 0 && Level.StencilOffsets.Max() == 0 && Level.StencilIndices.Max() == 0 && Level.StencilWeights.Max() == 0
			&& Level.RenderIndices.Max() == 0 && Level.RenderIndicesUnwelded.Max() == 0 && Level.RenderUVs.Max() == 0
			&& Level.RenderVertToPoint.Max() == 0 && Level.RefLimitPositions.Max() == 0;
	}
}

TEST_F(SubdivInfoLevels, EnsureLevelsLoadedLoadsWhatDrawingTheLevelNeeds)
{
	struct FCase
	{
		int32 Request;
		std::initializer_list<int32> Resident;
	};
	// Level 0 loads only for requests of 0 or below. A request n above zero brings levels 1
	// through n, and 9 is cut to the top level 3, so level 0 never comes along with the upper
	// levels.
	const FCase Cases[] = {
		{-3, {0}},
		{0, {0}},
		{1, {1}},
		{2, {1, 2}},
		{3, {1, 2, 3}},
		{9, {1, 2, 3}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Request);
		// Reloads afresh for each case, so levels loaded by an earlier case cannot make a later
		// one pass.
		USubdivInfo* Loaded = Reload();
		ASSERT_NE(Loaded, nullptr);
		Loaded->EnsureLevelsLoaded(Case.Request);
		for (int32 LevelIndex = 0; LevelIndex < NumFixtureLevels; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			// A level not in Resident must stay entirely unloaded, which catches a request that
			// loads too much as well as one that loads too little.
			const bool bResident = std::find(Case.Resident.begin(), Case.Resident.end(), LevelIndex) != Case.Resident.end();
			FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
			if (bResident)
			{
				ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
			}
			else
			{
				EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[LevelIndex]));
			}
		}
	}
}

TEST(SubdivInfoLevelsInMemory, EnsureLevelsLoadedOnAnAssetWithoutLevelsDoesNothing)
{
	// A default object has no levels, so every request, including negative and out-of-range ones,
	// must be a silent no-op.
	USubdivInfo* Asset = NewObject<USubdivInfo>(GetTransientPackage());
	FLogCapture Log;
	for (const int32 Level : {-1, 0, 1, 5})
	{
		Asset->EnsureLevelsLoaded(Level);
	}
	EXPECT_TRUE(Asset->Levels.IsEmpty());
	EXPECT_TRUE(Log.GetEntries().IsEmpty());
	EXPECT_EQ(Asset->ReleaseLevelsAbove(0), 0);
	EXPECT_FALSE(Asset->HasReleasableLevels(0));
}

TEST_F(SubdivInfoLevels, EnsureLevelsLoadedNeverOverwritesAResidentArray)
{
	USubdivInfo* Loaded = Reload();
	ASSERT_NE(Loaded, nullptr);
	// Puts a sentinel the disk copy cannot hold into a resident array of level 1. A load that
	// rewrote resident arrays would replace it with the fixture's UVs.
	Loaded->Levels[1].RenderUVs = {FVector2f(-9, -9)};
	const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
	Loaded->EnsureLevelsLoaded(1);
	EXPECT_EQ(Loaded->Levels[1].RenderUVs, TArray<FVector2f>({FVector2f(-9, -9)}));
	// Eight reads, one for each of level 1's nine payloads except the resident UVs, so the
	// resident array's payload is not even read.
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads() - ReadsBefore, 8);
	FSubdivLevel Expected = MakeFixtureLevel(1);
	EXPECT_EQ(Loaded->Levels[1].RefLimitPositions, Expected.RefLimitPositions);
}

TEST_F(SubdivInfoLevels, ReleaseAboveZeroFreesUpperLevelsAndReturnsTheirBytes)
{
	USubdivInfo* Loaded = Reload();
	ASSERT_NE(Loaded, nullptr);
	// Needs two calls because a request above zero leaves level 0 out; together they make all four
	// levels resident.
	Loaded->EnsureLevelsLoaded(0);
	Loaded->EnsureLevelsLoaded(3);
	int64 ExpectedBytes = 0;
	for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[LevelIndex]), FixtureArrayBytes(LevelIndex));
		ExpectedBytes += FixtureArrayBytes(LevelIndex);
	}
	EXPECT_TRUE(Loaded->HasReleasableLevels(0));

	// Returns the bytes freed from levels 1 to 3; level 0 is excluded.
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(0), ExpectedBytes);
	for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		FSubdivLevel& Level = Loaded->Levels[LevelIndex];
		// Release frees the allocations, not just the element counts, and keeps no payload copy
		// because the sidecar can restore the data. Counts and other resident fields survive.
		EXPECT_TRUE(HasNoArrayMemory(Level));
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Level), 0);
		ExpectSameResidentFields(Level, MakeFixtureLevel(LevelIndex));
	}
	FSubdivLevel LevelZero = MakeFixtureLevel(0);
	ExpectSameArrays(Loaded->Levels[0], LevelZero);
	EXPECT_FALSE(Loaded->HasReleasableLevels(0));
	// A second release finds nothing left and returns 0. A negative threshold still keeps level 0,
	// so it frees nothing either.
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(0), 0);
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(-5), 0);

	// Released levels come back from disk as they were saved.
	Loaded->EnsureLevelsLoaded(3);
	for (int32 LevelIndex = 1; LevelIndex < NumFixtureLevels; ++LevelIndex)
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
	}
}

TEST_F(SubdivInfoLevels, ReleaseAboveOneKeepsLevelsZeroAndOne)
{
	USubdivInfo* Loaded = Reload();
	ASSERT_NE(Loaded, nullptr);
	Loaded->EnsureLevelsLoaded(0);
	Loaded->EnsureLevelsLoaded(3);
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(1), FixtureArrayBytes(2) + FixtureArrayBytes(3));
	for (const int32 LevelIndex : {0, 1})
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
	}
	EXPECT_FALSE(Loaded->HasReleasableLevels(1));
	// Level 1 is still resident, so a threshold of 0 now has something to release, worth exactly
	// its array bytes.
	EXPECT_TRUE(Loaded->HasReleasableLevels(0));
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(0), FixtureArrayBytes(1));
	EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[1]));
	EXPECT_FALSE(AreAllArraysEmpty(Loaded->Levels[0]));
}

TEST(SubdivInfoLevelsInMemory, LevelWhosePayloadsLiveOnlyInMemoryIsReleasedAndRestored)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("MemoryOnly"), 3);
	// PreSave copies each array into its payload. The asset lives in the transient package with no
	// file, so these payloads are the only copy besides the arrays.
	Asset->PreSave(FObjectPreSaveContext());
	EXPECT_TRUE(Asset->HasReleasableLevels(0));
	// The return counts the array bytes freed, even though the payload bytes stay in memory.
	EXPECT_EQ(Asset->ReleaseLevelsAbove(0), FixtureArrayBytes(1) + FixtureArrayBytes(2));
	for (const int32 LevelIndex : {1, 2})
	{
		SCOPED_TRACE(LevelIndex);
		EXPECT_TRUE(AreAllArraysEmpty(Asset->Levels[LevelIndex]));
		// Nothing on disk could give the data back, so the payloads keep it.
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Asset->Levels[LevelIndex]), FixtureArrayBytes(LevelIndex));
	}

	// Levels 1 and 2 come back from the in-memory payloads, which keep their bytes afterwards too.
	Asset->EnsureLevelsLoaded(2);
	for (const int32 LevelIndex : {1, 2})
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Asset->Levels[LevelIndex], Expected);
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Asset->Levels[LevelIndex]), FixtureArrayBytes(LevelIndex));
	}
}

TEST(SubdivInfoLevelsInMemory, NoLevelLiesAboveTheTopOfInt32AndAllAboveZeroLieAboveItsBottom)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Int32Ends"), 3);
	Asset->PreSave(FObjectPreSaveContext());
	const int32 Top = std::numeric_limits<int32>::max();
	// No level index exceeds int32's maximum, so nothing is releasable and the upper arrays stay
	// intact.
	EXPECT_FALSE(Asset->HasReleasableLevels(Top));
	EXPECT_EQ(Asset->ReleaseLevelsAbove(Top), 0);
	for (const int32 LevelIndex : {1, 2})
	{
		FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
		ExpectSameArrays(Asset->Levels[LevelIndex], Expected);
	}
	const int32 Bottom = std::numeric_limits<int32>::min();
	// Every index from 1 up lies above int32's minimum, yet level 0 is still kept; only levels 1
	// and 2 are freed.
	EXPECT_TRUE(Asset->HasReleasableLevels(Bottom));
	EXPECT_EQ(Asset->ReleaseLevelsAbove(Bottom), FixtureArrayBytes(1) + FixtureArrayBytes(2));
	FSubdivLevel LevelZero = MakeFixtureLevel(0);
	ExpectSameArrays(Asset->Levels[0], LevelZero);
}

TEST(SubdivInfoLevelsInMemory, LevelWithAnArrayLackingItsPayloadIsKeptWhole)
{
	// Index 9 is the freshly cooked level: no payload at all.
	for (int32 MissingPair = 0; MissingPair <= 9; ++MissingPair)
	{
		SCOPED_TRACE(MissingPair);
		// Case 9 skips PreSave, so no array of level 1 has a payload. Cases 0 to 8 give every
		// array a payload and then strip exactly one.
		USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Cooked"), 2);
		if (MissingPair < 9)
		{
			Asset->PreSave(FObjectPreSaveContext());
			// ViewBulkPairs lists the nine array-and-payload pairs in stream order, so MissingPair
			// picks out one array.
			ViewBulkPairs(Asset->Levels[1])[MissingPair].Bulk->RemoveBulkData();
		}
		// A single array whose data could not be restored keeps the whole level resident, so
		// nothing is released and the arrays still match.
		EXPECT_FALSE(Asset->HasReleasableLevels(0));
		EXPECT_EQ(Asset->ReleaseLevelsAbove(0), 0);
		FSubdivLevel Expected = MakeFixtureLevel(1);
		ExpectSameArrays(Asset->Levels[1], Expected);
		// Frees this iteration's asset before the next one is made under the same name.
		CollectGarbage();
	}
}

TEST(SubdivInfoLevelsInMemory, LevelWithNothingResidentIsNotReleasable)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Empty"), 2);
	Asset->PreSave(FObjectPreSaveContext());
	// The first release empties level 1; after that, no level above 0 holds any array, so none is
	// releasable.
	EXPECT_GT(Asset->ReleaseLevelsAbove(0), 0);
	EXPECT_FALSE(Asset->HasReleasableLevels(0));
	// A level that holds only some arrays releases exactly those.
	Asset->Levels[1].RenderUVs = MakeFixtureLevel(1).RenderUVs;
	EXPECT_TRUE(Asset->HasReleasableLevels(0));
	// Only the UVs are freed, at 8 bytes per unwelded render vertex; 12 unwelded vertices would
	// give 96 bytes.
	EXPECT_EQ(Asset->ReleaseLevelsAbove(0), 8 * static_cast<int64>(Asset->Levels[1].NumRenderVertsUnwelded));
}

TEST(SubdivInfoLevelsInMemory, MemoryFiguresCountArraysAndLoadedPayloadsAndNeverLoad)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Measured"), 3);
	Asset->PreSave(FObjectPreSaveContext());
	int64 ArrayBytes = 0;
	int64 PayloadBytes = 0;
	for (int32 LevelIndex = 0; LevelIndex < 3; ++LevelIndex)
	{
		EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Asset->Levels[LevelIndex]), FixtureArrayBytes(LevelIndex));
		// After PreSave each level holds its data twice: once in arrays and once in payloads of
		// the same size.
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Asset->Levels[LevelIndex]), FixtureArrayBytes(LevelIndex));
		ArrayBytes += FixtureArrayBytes(LevelIndex);
		PayloadBytes += FixtureArrayBytes(LevelIndex);
	}
	FResourceSizeEx Exclusive(EResourceSizeMode::Exclusive);
	Asset->GetResourceSizeEx(Exclusive);
	// Exclusive mode reports exactly the loaded payload bytes as dedicated system memory. The
	// estimated total also includes the arrays, so it is at least both sums.
	EXPECT_EQ(Exclusive.GetDedicatedSystemMemoryBytes(), static_cast<SIZE_T>(PayloadBytes));
	const SIZE_T EstimatedBefore = Asset->GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal);
	EXPECT_GE(EstimatedBefore, static_cast<SIZE_T>(ArrayBytes + PayloadBytes));

	const int64 Released = Asset->ReleaseLevelsAbove(0);
	EXPECT_EQ(Released, FixtureArrayBytes(1) + FixtureArrayBytes(2));
	const SIZE_T EstimatedAfter = Asset->GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal);
	// Releasing must lower the estimate by at least the freed array bytes.
	EXPECT_LE(EstimatedAfter + static_cast<SIZE_T>(Released), EstimatedBefore);
	// The payloads could not be dropped (nothing on disk), so they are still counted.
	FResourceSizeEx ExclusiveAfter(EResourceSizeMode::Exclusive);
	Asset->GetResourceSizeEx(ExclusiveAfter);
	EXPECT_EQ(ExclusiveAfter.GetDedicatedSystemMemoryBytes(), static_cast<SIZE_T>(PayloadBytes));
	EXPECT_TRUE(AreAllArraysEmpty(Asset->Levels[1]));
	EXPECT_TRUE(AreAllArraysEmpty(Asset->Levels[2]));
}

TEST_F(SubdivInfoLevels, MeasuringALoadedAssetReadsNothing)
{
	USubdivInfo* Loaded = Reload();
	ASSERT_NE(Loaded, nullptr);
	const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
	const SIZE_T Unloaded = Loaded->GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal);
	FResourceSizeEx Exclusive(EResourceSizeMode::Exclusive);
	Loaded->GetResourceSizeEx(Exclusive);
	// A freshly reloaded asset has no payload loaded, so Exclusive reports zero. Neither query may
	// read the sidecar in order to measure.
	EXPECT_EQ(Exclusive.GetDedicatedSystemMemoryBytes(), 0u);
	EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore);
	for (FSubdivLevel& Level : Loaded->Levels)
	{
		EXPECT_TRUE(AreAllArraysEmpty(Level));
	}

	Loaded->EnsureLevelsLoaded(2);
	const SIZE_T Loaded2 = Loaded->GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal);
	// Loading levels 1 and 2 adds at least their array bytes to the estimate.
	EXPECT_GE(Loaded2, Unloaded + static_cast<SIZE_T>(FixtureArrayBytes(1) + FixtureArrayBytes(2)));
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(0), FixtureArrayBytes(1) + FixtureArrayBytes(2));
	// Releasing them restores the starting figure exactly, since loading from disk leaves no
	// payload bytes resident.
	EXPECT_EQ(Loaded->GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal), Unloaded);
}

TEST_F(SubdivInfoLevels, ARefusedPayloadLeavesItsWholeLevelUnloadedAndSaysSoOnce)
{
	// The sidecar holds level 0's payloads, then level 1's, and so on, each level's nine in stream order.
	const int64 LevelTwoStart = FixtureArrayBytes(0) + FixtureArrayBytes(1);
	struct FCase
	{
		const char* Name;
		int64 DamagedByte;
	};
	// Damages the first and the last byte of level 2's region, covering both the first payload
	// read and one read after the other eight.
	const FCase Cases[] = {
		{"its first payload, the stencil counts", LevelTwoStart},
		{"its last payload, read after the other eight", LevelTwoStart + FixtureArrayBytes(2) - 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case starts from a fresh object and re-saves the package, which overwrites the
		// previous case's damage.
		CollectGarbage();
		ASSERT_TRUE(SaveAssetPackage(MakeFixtureAsset(CreatePackage(TEXT("/Game/LevelsTest/Cage")), TEXT("Cage"), NumFixtureLevels), Filename));
		TArray<uint8> Sidecar;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Sidecar, *SidecarOf(Filename)));
		ASSERT_LT(Case.DamagedByte, Sidecar.Num());
		// Flips the lowest bit of one byte; the sidecar keeps its length.
		Sidecar[static_cast<int32>(Case.DamagedByte)] ^= 0x01;
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Sidecar, *SidecarOf(Filename)));
		USubdivInfo* Loaded = Reload();
		ASSERT_NE(Loaded, nullptr);

		FLogCapture Log;
		Loaded->EnsureLevelsLoaded(3);
		// Level 2 is left without elements, allocations or payload bytes, while levels 1 and 3 on
		// either side load as saved.
		EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[2]));
		EXPECT_TRUE(HasNoArrayMemory(Loaded->Levels[2]));
		EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Loaded->Levels[2]), 0);
		for (const int32 LevelIndex : {1, 3})
		{
			FSubdivLevel Expected = MakeFixtureLevel(LevelIndex);
			ExpectSameArrays(Loaded->Levels[LevelIndex], Expected);
		}
		EXPECT_TRUE(Loaded->AreLevelsLoaded(1));
		// AreLevelsLoaded(n) covers levels 1 to n, so an unloaded level 2 makes it false for both
		// 2 and 3.
		EXPECT_FALSE(Loaded->AreLevelsLoaded(2));
		EXPECT_FALSE(Loaded->AreLevelsLoaded(3));
		// Expects at least one warning naming the asset, because the refused payload may bring
		// others for the arrays checked against it.
		EXPECT_GE(Log.Count(ELogVerbosity::Warning, TEXT("Corvane: 'Cage' ")), 1);

		// Asked again, as every component showing the level does: still unloaded whole, nothing more said.
		Log.Clear();
		// Both a request covering level 2 and one ending at it must stay silent the second time.
		Loaded->EnsureLevelsLoaded(3);
		Loaded->EnsureLevelsLoaded(2);
		EXPECT_TRUE(AreAllArraysEmpty(Loaded->Levels[2]));
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("Corvane: ")), 0) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		CollectGarbage();
	}
}

TEST_F(SubdivInfoLevels, ALevelNeedingMoreMemoryThanTheProcessCanHaveIsRefusedBeforeItsPayloadsAreRead)
{
	USubdivInfo* Loaded = Reload();
	ASSERT_NE(Loaded, nullptr);
	const int64 LevelTwoBytes = FixtureArrayBytes(2);
	// Relies on level 1 being smaller, so a budget of level 2's size minus one admits level 1 but
	// not level 2.
	ASSERT_LT(FixtureArrayBytes(1), LevelTwoBytes);
	{
		// Level 1 fits the budget, level 2 misses it by one byte.
		const FScopedAvailablePhysicalOverride Budget(static_cast<uint64>(LevelTwoBytes - 1));
		FLogCapture Log;
		const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
		Loaded->EnsureLevelsLoaded(2);
		// Nine reads, all of them level 1's payloads. Level 2 is refused on its size alone, before
		// any of its payloads is read.
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore + 9);
		EXPECT_TRUE(Loaded->AreLevelsLoaded(1));
		EXPECT_FALSE(Loaded->AreLevelsLoaded(2));
		EXPECT_TRUE(HasNoArrayMemory(Loaded->Levels[2]));
		// Compares the whole warning, with both sizes formatted by FText::AsMemory: what level 2
		// needs, and the budget.
		EXPECT_EQ(Log.Messages(ELogVerbosity::Warning),
			FString::Printf(TEXT("Corvane: 'Cage' level 2 needs %s of memory to load, more than the %s this process can have -- level left unloaded.\n"),
				*FText::AsMemory(static_cast<uint64>(LevelTwoBytes)).ToString(), *FText::AsMemory(static_cast<uint64>(LevelTwoBytes - 1)).ToString()));

		// Asked again, as every component showing the level does: refused again, nothing more said.
		Log.Clear();
		Loaded->EnsureLevelsLoaded(2);
		EXPECT_FALSE(Loaded->AreLevelsLoaded(2));
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("Corvane: ")), 0);
	}
	// With the memory there, the same asset loads the level as saved.
	Loaded->EnsureLevelsLoaded(2);
	// The override ends with its scope, so the same request now loads level 2.
	EXPECT_TRUE(Loaded->AreLevelsLoaded(2));
	FSubdivLevel Expected = MakeFixtureLevel(2);
	ExpectSameArrays(Loaded->Levels[2], Expected);
}

TEST(SubdivInfoLevelsInMemory, LevelsAreLoadedWhenEveryArrayWithAPayloadIsResident)
{
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), TEXT("Resident"), 3);
	// Freshly cooked: every array resident, no payloads yet.
	EXPECT_TRUE(Asset->AreLevelsLoaded(2));
	// PreSave adds payloads but leaves the arrays resident, so the levels remain loaded.
	Asset->PreSave(FObjectPreSaveContext());
	EXPECT_TRUE(Asset->AreLevelsLoaded(2));
	// Releasing frees levels 1 and 2. AreLevelsLoaded(0) concerns level 0 only and stays true.
	Asset->ReleaseLevelsAbove(0);
	EXPECT_TRUE(Asset->AreLevelsLoaded(0));
	EXPECT_FALSE(Asset->AreLevelsLoaded(1));
	EXPECT_FALSE(Asset->AreLevelsLoaded(2));
	// Loading level 1 from its payloads makes it loaded while level 2 stays released.
	Asset->EnsureLevelsLoaded(1);
	EXPECT_TRUE(Asset->AreLevelsLoaded(1));
	EXPECT_FALSE(Asset->AreLevelsLoaded(2));
	// An asset with no levels does not count as loaded, even for level 0.
	EXPECT_FALSE(NewObject<USubdivInfo>(GetTransientPackage())->AreLevelsLoaded(0));
}
