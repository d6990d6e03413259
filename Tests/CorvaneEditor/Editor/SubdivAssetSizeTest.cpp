/*
 * Checks the per-level size report of a subdivision asset. SubdivAssetSize::Compute turns each
 * level of a USubdivInfo into one FSubdivLevelSize row of byte counts. FormatTable renders those
 * rows as a text table whose last column is a state word saying whether the level lives in arrays,
 * in its bulk payload, in both, or only on disk. The helpers build levels with known array
 * lengths, can copy them into their payloads and can empty the arrays, so each test can predict
 * every number. The console command Corvane.DumpAssetSize is driven through the console manager
 * and checked through captured log lines.
 */
#include "Editor/SubdivAssetSize.h"

#include "CoreUObject.h"
#include "HAL/IConsoleManager.h"
#include "SubdivInfo.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace
{
	/** Fills a level with the given number of elements in each of its nine arrays. */
	void FillLevel(FSubdivLevel& Level, int32 NumCounts, int32 NumIndices, int32 NumPositions, int32 NumRenderIndices, int32 NumUVs)
	{
		// The arrays come in pairs of equal length: counts and offsets, indices and weights, and
		// UVs and the vert-to-point map. The byte figures the tests expect follow from these
		// pairings.
		Level.StencilCounts.Init(1, NumCounts);
		Level.StencilOffsets.Init(0, NumCounts);
		Level.StencilIndices.Init(0, NumIndices);
		Level.StencilWeights.Init(0.5f, NumIndices);
		Level.RefLimitPositions.Init(FVector3f(1, 2, 3), NumPositions);
		Level.NumOutVerts = NumPositions;
		Level.RenderIndices.Init(0, NumRenderIndices);
		Level.RenderIndicesUnwelded.Init(0, NumRenderIndices);
		// The triangle count is derived from the index count, so 36 indices give 12 triangles.
		Level.NumRenderTriangles = NumRenderIndices / 3;
		Level.RenderUVs.Init(FVector2f(0.25f, 0.75f), NumUVs);
		Level.RenderVertToPoint.Init(0, NumUVs);
		Level.NumRenderVertsUnwelded = NumUVs;
	}

	/** Copies every array of the level into its payload, as the cook publishes it. */
	void StoreBulk(FSubdivLevel& Level)
	{
		// Each array is copied into its own bulk field and the arrays stay filled, so the level is
		// held twice in memory until EmptyArrays runs.
		SubdivBulk::SetFromArray(Level.StencilCounts, Level.CountsBulk);
		SubdivBulk::SetFromArray(Level.StencilOffsets, Level.OffsetsBulk);
		SubdivBulk::SetFromArray(Level.StencilIndices, Level.IndicesBulk);
		SubdivBulk::SetFromArray(Level.StencilWeights, Level.WeightsBulk);
		SubdivBulk::SetFromArray(Level.RenderIndices, Level.RenderIndicesBulk);
		SubdivBulk::SetFromArray(Level.RenderIndicesUnwelded, Level.RenderIndicesUnweldedBulk);
		SubdivBulk::SetFromArray(Level.RenderUVs, Level.RenderUVsBulk);
		SubdivBulk::SetFromArray(Level.RenderVertToPoint, Level.RenderVertToPointBulk);
		SubdivBulk::SetFromArray(Level.RefLimitPositions, Level.RefLimitPositionsBulk);
	}

	// Clears the nine arrays but not the bulk fields or the NumOutVerts and NumRender counters,
	// leaving a level that exists only as its payload.
	void EmptyArrays(FSubdivLevel& Level)
	{
		Level.StencilCounts.Empty();
		Level.StencilOffsets.Empty();
		Level.StencilIndices.Empty();
		Level.StencilWeights.Empty();
		Level.RefLimitPositions.Empty();
		Level.RenderIndices.Empty();
		Level.RenderIndicesUnwelded.Empty();
		Level.RenderUVs.Empty();
		Level.RenderVertToPoint.Empty();
	}

	/** The two-level asset of the size table: an empty level 0 and a small level 1. */
	USubdivInfo* MakeTwoLevelAsset(UObject* Outer, const TCHAR* Name)
	{
		USubdivInfo* Info = NewObject<USubdivInfo>(Outer, FName(Name), RF_Public);
		// Level 0 stays default-constructed, so its row measures zero bytes.
		Info->Levels.SetNum(2);
		Info->MaxLevel = 1;
		// With these lengths level 1 has 640 stencil bytes (10*4 + 10*4 + 70*4 + 70*4) and 552
		// geometry bytes, 1192 in all, the figure several tests expect.
		FillLevel(Info->Levels[1], 10, 70, 10, 36, 12);
		return Info;
	}

	FString RowLine(const TArray<FSubdivLevelSize>& Rows, int32 Index)
	{
		TArray<FString> Lines;
		SubdivAssetSize::FormatTable(Rows).ParseIntoArray(Lines, TEXT("\n"));
		// The first two lines of the table are the header and the separator, so row Index sits at
		// line Index+2. An out-of-range index yields an empty string, so the caller's EndsWith
		// check fails instead of reading past the end.
		return Lines.IsValidIndex(Index + 2) ? Lines[Index + 2] : FString();
	}

	class SubdivAssetSizeTest : public ::testing::Test
	{
	protected:
		virtual void TearDown() override
		{
			// Collecting garbage first lets objects the test created, such as a loaded package, go
			// away before their directory is deleted.
			CollectGarbage();
			std::error_code Ignored;
			// The error_code overload keeps a directory that was never created from throwing.
			std::filesystem::remove_all(Directory, Ignored);
		}

		// The random seed and the fixture's address make the directory name differ between runs
		// and between tests.
		std::filesystem::path Directory = std::filesystem::temp_directory_path() / ("corvane-asset-size-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
	};
} // namespace

TEST_F(SubdivAssetSizeTest, ComputeMeasuresEachArrayOfEachLevel)
{
	USubdivInfo* Info = MakeTwoLevelAsset(GetTransientPackage(), TEXT("SizeTwoLevels"));
	TArray<FSubdivLevelSize> Rows;
	ASSERT_TRUE(SubdivAssetSize::Compute(Info, Rows));
	ASSERT_EQ(Rows.Num(), 2);
	EXPECT_EQ(Rows[0].Level, 0);
	EXPECT_EQ(Rows[0].GetTotalBytes(), 0);
	const FSubdivLevelSize& Row = Rows[1];
	EXPECT_EQ(Row.Level, 1);
	// Ten int32 counts make 40 bytes. Positions are FVector3f at 12 bytes each (10*12 = 120), and
	// UVs are FVector2f at 8 bytes each (12*8 = 96).
	EXPECT_EQ(Row.StencilCountsBytes, 40);
	EXPECT_EQ(Row.StencilOffsetsBytes, 40);
	EXPECT_EQ(Row.StencilIndicesBytes, 280);
	EXPECT_EQ(Row.StencilWeightsBytes, 280);
	EXPECT_EQ(Row.RefLimitPositionsBytes, 120);
	EXPECT_EQ(Row.RenderIndicesBytes, 144);
	EXPECT_EQ(Row.RenderIndicesUnweldedBytes, 144);
	EXPECT_EQ(Row.RenderUVsBytes, 96);
	EXPECT_EQ(Row.RenderVertToPointBytes, 48);
	EXPECT_EQ(Row.GetStencilBytes(), 640);
	EXPECT_EQ(Row.GetTotalBytes(), 1192);
	// NumStencilRefs equals the stencil index count of 70.
	EXPECT_EQ(Row.NumStencilRefs, 70);
	// All 1192 bytes count as resident arrays because nothing was stored to bulk.
	EXPECT_EQ(Row.ResidentArrayBytes, 1192);
	EXPECT_EQ(Row.ResidentBulkBytes, 0);
}

TEST_F(SubdivAssetSizeTest, ComputeOfNoAssetFailsAndLeavesNoRows)
{
	TArray<FSubdivLevelSize> Rows;
	// The rows are filled beforehand to check that Compute clears its output even when it fails.
	Rows.SetNum(3);
	EXPECT_FALSE(SubdivAssetSize::Compute(nullptr, Rows));
	EXPECT_TRUE(Rows.IsEmpty());
}

TEST_F(SubdivAssetSizeTest, StateWordsFollowWhatIsInMemory)
{
	USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
	Info->Levels.SetNum(4);
	Info->MaxLevel = 3;
	// Level 1 keeps arrays only and level 2 keeps arrays plus a bulk copy. Level 3 keeps bulk only
	// once its arrays are emptied, and level 0 stays empty.
	FillLevel(Info->Levels[1], 10, 70, 10, 36, 12);
	FillLevel(Info->Levels[2], 40, 280, 40, 144, 48);
	StoreBulk(Info->Levels[2]);
	FillLevel(Info->Levels[3], 160, 1120, 160, 576, 192);
	StoreBulk(Info->Levels[3]);
	EmptyArrays(Info->Levels[3]);

	TArray<FSubdivLevelSize> Rows;
	ASSERT_TRUE(SubdivAssetSize::Compute(Info, Rows));
	ASSERT_EQ(Rows.Num(), 4);
	// Each state word sits at the end of its row after a bar: "-" for the empty level, then one
	// word each for arrays only, arrays with a bulk copy, and payload only.
	EXPECT_TRUE(RowLine(Rows, 0).EndsWith(TEXT("| -")));
	EXPECT_TRUE(RowLine(Rows, 1).EndsWith(TEXT("| yuklangan")));
	EXPECT_TRUE(RowLine(Rows, 2).EndsWith(TEXT("| yuklangan (+bulk nusxa)")));
	EXPECT_TRUE(RowLine(Rows, 3).EndsWith(TEXT("| faqat bulk")));
	// A level held only as its payload still reports what it costs when loaded.
	EXPECT_EQ(Rows[3].NumStencilRefs, 1120);
	EXPECT_EQ(Rows[3].ResidentArrayBytes, 0);
	// Resident bulk matches the full size because every array of level 3 was stored before it was
	// emptied.
	EXPECT_EQ(Rows[3].ResidentBulkBytes, Rows[3].GetTotalBytes());
	// Computing the sizes did not refill the emptied arrays.
	EXPECT_TRUE(Info->Levels[3].StencilIndices.IsEmpty());
}

TEST_F(SubdivAssetSizeTest, FormatTableWritesHeaderRowsTotalsAndRatios)
{
	TArray<FSubdivLevelSize> Rows;
	Rows.SetNum(3);
	Rows[0].Level = 0;
	Rows[1].Level = 1;
	// The sizes are powers of two so the MB columns come out exact: 1048576 bytes print as 1.00
	// MB.
	Rows[1].StencilIndicesBytes = 1048576;
	Rows[1].NumStencilRefs = 262144;
	Rows[1].RenderIndicesBytes = 524288;
	Rows[1].ResidentArrayBytes = 1572864;
	Rows[2].Level = 2;
	Rows[2].StencilIndicesBytes = 4194304;
	Rows[2].NumStencilRefs = 1048576;
	Rows[2].ResidentBulkBytes = 2097152;

	// Traced: row 1 is 1 MB of stencil plus 0.5 MB of geometry, 1.50 MB, all resident as arrays.
	// Row 2 totals 4.00 MB, of which 2.00 MB of bulk is resident. JAMI adds 1.50 + 4.00 = 5.50,
	// the memory line adds 1.50 of arrays and 2.00 of bulk, and 1048576 / 262144 refs gives 4.00x.
	// A refs value wider than its column pushes the rest of its row right.
	const FString Expected = FString(TEXT("level |    stencil |   refs |   geometry |      jami |    xotira | holat\n"))
		+ TEXT("------+------------+--------+------------+-----------+-----------+-------------------------\n")
		+ TEXT("    0 |    0.00 MB |      0 |    0.00 MB |   0.00 MB |   0.00 MB | -\n")
		+ TEXT("    1 |    1.00 MB | 262144 |    0.50 MB |   1.50 MB |   1.50 MB | yuklangan\n")
		+ TEXT("    2 |    4.00 MB | 1048576 |    0.00 MB |   4.00 MB |   2.00 MB | faqat bulk\n")
		+ TEXT("JAMI: 5.50 MB | xotirada: 3.50 MB (massiv 1.50 + bulk 2.00)\n")
		+ TEXT("refs L2/L1 = 4.00x\n");
	EXPECT_EQ(SubdivAssetSize::FormatTable(Rows), Expected);
}

TEST_F(SubdivAssetSizeTest, LevelOneIsNeverComparedWithTheCage)
{
	TArray<FSubdivLevelSize> Rows;
	Rows.SetNum(4);
	Rows[0].NumStencilRefs = 8;
	Rows[1].NumStencilRefs = 40;
	Rows[2].NumStencilRefs = 0;
	Rows[3].NumStencilRefs = 100;
	// With four rows the ratio line compares level 2 with level 1 and nothing else. 0 / 40 prints
	// as 0.00x rather than being left out.
	const FString Table = SubdivAssetSize::FormatTable(Rows);
	EXPECT_FALSE(Table.Contains(TEXT("L1/L0")));
	EXPECT_FALSE(Table.Contains(TEXT("L3/L2")));
	EXPECT_TRUE(Table.EndsWith(TEXT("refs L2/L1 = 0.00x\n")));
}

TEST_F(SubdivAssetSizeTest, ReleasedLevelIsMeasuredByItsPayloadWithoutLoading)
{
	std::filesystem::create_directories(Directory);
	const FString Filename = UTF8_TO_TCHAR((Directory / "SizeReleased.uasset").string().c_str());
	{
		// Level 1's payload is saved with the package so it can be released after loading and
		// measured from disk.
		USubdivInfo* Info = MakeTwoLevelAsset(CreatePackage(TEXT("/Game/SizeTest/SizeReleased")), TEXT("SizeReleased"));
		StoreBulk(Info->Levels[1]);
		FSavePackageArgs Args;
		ASSERT_TRUE(UPackage::SavePackage(Info->GetPackage(), Info, *Filename, Args));
	}
	CollectGarbage();
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	USubdivInfo* Loaded = FindObject<USubdivInfo>(Package, TEXT("SizeReleased"));
	ASSERT_NE(Loaded, nullptr);
	// Releasing empties level 1 in memory, leaving only what is on disk.
	Loaded->ReleaseLevelsAbove(0);
	ASSERT_TRUE(Loaded->Levels[1].StencilIndices.IsEmpty());

	TArray<FSubdivLevelSize> Rows;
	ASSERT_TRUE(SubdivAssetSize::Compute(Loaded, Rows));
	ASSERT_EQ(Rows.Num(), 2);
	// The sizes still come from the payload: 1192 bytes in all, 280 of stencil indices and 96 of
	// UVs, and nothing becomes resident.
	EXPECT_EQ(Rows[1].GetTotalBytes(), 1192);
	EXPECT_EQ(Rows[1].StencilIndicesBytes, 280);
	EXPECT_EQ(Rows[1].RenderUVsBytes, 96);
	EXPECT_EQ(Rows[1].NumStencilRefs, 70);
	EXPECT_EQ(Rows[1].ResidentArrayBytes, 0);
	EXPECT_EQ(Rows[1].ResidentBulkBytes, 0);
	EXPECT_TRUE(RowLine(Rows, 1).EndsWith(TEXT("| diskda")));
	EXPECT_TRUE(Loaded->Levels[1].StencilIndices.IsEmpty());
	EXPECT_TRUE(Loaded->Levels[1].RenderUVs.IsEmpty());
	// Measuring left no bulk data resident either.
	EXPECT_EQ(SubdivBulk::ResidentBulkBytes(Loaded->Levels[1]), 0);
}

TEST_F(SubdivAssetSizeTest, CommandWarnsUnlessGivenExactlyOnePath)
{
	FLogCapture Log;
	// The command is run once with no path and once with two. The console manager accepts both,
	// and each logs the same warning.
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.DumpAssetSize"), *GLog, nullptr));
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.DumpAssetSize /Game/A /Game/B"), *GLog, nullptr));
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("DumpAssetSize: aynan bitta asset yo'li kerak")), 2);
}

TEST_F(SubdivAssetSizeTest, CommandNamesThePathThatDidNotLoadWithoutTheAllPrefix)
{
	FLogCapture Log;
	// The leading /all is stripped before loading, so the warning names only the remaining path.
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.DumpAssetSize /all/Game/Nowhere/Missing.Missing"), *GLog, nullptr));
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("DumpAssetSize: SubdivInfo yuklanmadi: /Game/Nowhere/Missing.Missing")), 1);
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("/all")), 0);
}

TEST_F(SubdivAssetSizeTest, CommandLogsTheTableOfALoadedAsset)
{
	USubdivInfo* Info = MakeTwoLevelAsset(CreatePackage(TEXT("/Game/SizeTest/SizeLogged")), TEXT("SizeLogged"));
	// The rows are computed from the same object before the command runs, so the expected table
	// matches what the command logs for it.
	Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	TArray<FSubdivLevelSize> Rows;
	ASSERT_TRUE(SubdivAssetSize::Compute(Info, Rows));
	FLogCapture Log;
	// Here the prefix is spelled /All, which is stripped as well. The command then finds the
	// in-memory asset by its path.
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.DumpAssetSize /All/Game/SizeTest/SizeLogged.SizeLogged"), *GLog, nullptr));
	const FString Expected = FString::Printf(TEXT("DumpAssetSize /Game/SizeTest/SizeLogged.SizeLogged (format v%d)\n%s\n"),
		USubdivInfo::CurrentStencilFormatVersion, *SubdivAssetSize::FormatTable(Rows));
	// The display output is one header line naming the path and the format version, followed by
	// the table.
	EXPECT_EQ(Log.Messages(ELogVerbosity::Display), Expected);
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty());
}
