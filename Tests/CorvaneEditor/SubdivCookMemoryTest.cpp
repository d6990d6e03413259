// The cook's memory: bounded from the cage before anything is refined, refused when the process cannot
// hold it, and an allocation that fails anyway refuses the cook instead of ending the process.

#include "Cook/SubdivCookMemory.h"

#include "AllocationWatch.h"
#include "Cook/SubdivCageValidation.h"
#include "Cook/SubdivStencilCook.h"
#include "SubdivAssetUserData.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivMeshAssetTestSupport.h"
#include "SubdivProcessMemory.h"
#include "SubdivTestShapes.h"
#include "Tests/LogCapture.h"
#include "Tests/PlatformMemoryTestControl.h"
#include "Engine/StaticMesh.h"
#include "Fbx/SubdivFbxReader.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
	constexpr int64 GiB = int64(1) << 30;

	template <typename T>
	int64 ArrayBytes(const TArray<T>& Array)
	{
		// Num() is the element count, so reserved but unused capacity is not counted; both factors
		// are widened to int64 before multiplying so that a large array cannot wrap.
		return static_cast<int64>(Array.Num()) * static_cast<int64>(sizeof(T));
	}

	/** The bytes the cook's levels really hold. */
	int64 CookedBytes(const TArray<SubdivCookedLevel>& Levels)
	{
		int64 Bytes = 0;
		for (const SubdivCookedLevel& Level : Levels)
		{
			// Only these nine arrays are summed, and scalar fields such as NumOutVerts are not.
			// The tests compare the total with FSubdivCookMemory::OutputBytes.
			Bytes += ArrayBytes(Level.StencilCounts) + ArrayBytes(Level.StencilOffsets) + ArrayBytes(Level.StencilIndices)
				+ ArrayBytes(Level.StencilWeights) + ArrayBytes(Level.RenderIndices) + ArrayBytes(Level.RefLimitPositions)
				+ ArrayBytes(Level.RenderUVs) + ArrayBytes(Level.RenderVertToPoint) + ArrayBytes(Level.RenderIndicesUnwelded);
		}
		return Bytes;
	}

	// The figure comes from the cage alone, with nothing refined. EstimateLevelSizes fills one
	// entry for each level from 0 through MaxLevel, and the whole run is passed to
	// EstimateCookMemory.
	FSubdivCookMemory EstimateUpToLevel(const FSubdivCage& Cage, int32 MaxLevel)
	{
		TArray<FSubdivLevelSizes> Sizes;
		EstimateLevelSizes(Cage, MaxLevel, Sizes);
		return EstimateCookMemory(Sizes);
	}

	/** A caller's levels from an earlier cook; a refused cook must leave them exactly so. */
	TArray<SubdivCookedLevel> MakeEarlierLevels()
	{
		TArray<SubdivCookedLevel> Levels;
		// A single level with a distinctive vertex count and three stencil counts, so that any
		// clearing, resizing or overwrite by a refused cook shows up.
		Levels.AddDefaulted();
		Levels[0].NumOutVerts = 4321;
		Levels[0].StencilCounts = {7, 8, 9};
		return Levels;
	}

	void ExpectEarlierLevels(const TArray<SubdivCookedLevel>& Levels)
	{
		// This ASSERT returns only from this helper, so the checks below it are skipped when the
		// count is wrong, but the calling test goes on.
		ASSERT_EQ(Levels.Num(), 1);
		EXPECT_EQ(Levels[0].NumOutVerts, 4321);
		EXPECT_TRUE(Levels[0].StencilCounts == TArray<int32>({7, 8, 9}));
	}
}

TEST(SubdivCookMemory, EstimateGrowsWithEveryLevelAndNeverWraps)
{
	TArray<FSubdivTestShape> Shapes = MakeSubdivTestShapes();
	// The large torus drives the deepest levels past what int32 counts can hold. This is where
	// wrapping or saturation would show.
	Shapes.Add({"torus of 20000 quads", MakeTorusCage(20000)});
	for (const FSubdivTestShape& Shape : Shapes)
	{
		SCOPED_TRACE(Shape.Name);
		TArray<FSubdivLevelSizes> Sizes;
		EstimateLevelSizes(Shape.Cage, MaxRefinementLevel, Sizes);
		ASSERT_EQ(Sizes.Num(), MaxRefinementLevel + 1);
		FSubdivCookMemory Previous;
		for (int32 Level = 0; Level <= MaxRefinementLevel; ++Level)
		{
			SCOPED_TRACE("level " + std::to_string(Level));
			// The array is built from a pointer and a count, so it copies the first Level + 1
			// entries. Each pass therefore estimates a cook that stops at Level.
			TArray<FSubdivLevelSizes> UpToLevel(Sizes.GetData(), Level + 1);
			const FSubdivCookMemory Memory = EstimateCookMemory(UpToLevel);
			EXPECT_GT(Memory.OutputBytes, 0);
			EXPECT_GE(Memory.PeakBytes, Memory.OutputBytes);
			// Far below INT64_MAX even where the counts themselves have left int32 behind.
			EXPECT_LE(Memory.PeakBytes, int64(1) << 62);
			// Level 15 of the torus saturates; every level before that must grow strictly.
			if (Memory.PeakBytes < (int64(1) << 60))
			{
				EXPECT_GT(Memory.OutputBytes, Previous.OutputBytes);
				EXPECT_GT(Memory.PeakBytes, Previous.PeakBytes);
			}
			else
			{
				EXPECT_GE(Memory.PeakBytes, Previous.PeakBytes);
			}
			Previous = Memory;
		}
	}
}

TEST(SubdivCookMemory, OutputEstimateBoundsWhatTheCookHoldsWithinAFactorOfTwo)
{
	struct FCase
	{
		const char* Name;
		FSubdivCage Cage;
		int32 Level;
	};
	const FCase Cases[] = {
		{"quad, level 0", MakeUnitQuadCage(), 0},
		{"cube without UVs, level 4", MakeCubeCage(ESubdivTestCubeUVs::None), 4},
		{"cube with seams, level 5", MakeCubeCage(ESubdivTestCubeUVs::Seams), 5},
		{"mixed sample, level 4", MakeMixedSampleCage(), 4},
		{"valence-8 pole, level 4", MakePoleCage(8), 4},
		{"torus of 2000 quads, level 3", MakeTorusCage(2000), 3},
		{"open 5 x 3 grid, level 4", MakeOpenGridCage(5, 3), 4},
		{"shared UVs, level 5", MakeSharedUVCage(), 5},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<SubdivCookedLevel> Levels;
		FString Error;
		// The real cook runs first, so the estimate is checked against the bytes the levels
		// actually hold.
		ASSERT_TRUE(BuildAllLevels(Case.Cage, Case.Level, Levels, Error)) << TCHAR_TO_UTF8(*Error);
		TArray<FSubdivLevelSizes> Sizes;
		EstimateLevelSizes(Case.Cage, Case.Level, Sizes);
		for (int32 Level = 1; Level <= Case.Level; ++Level)
		{
			// From level 1 on, the per-level stencil entry estimate must not be smaller than the
			// stencil indices the cook produced.
			EXPECT_GE(Sizes[Level].MaxMergedStencilEntries, Levels[Level].StencilIndices.Num()) << "level " << Level;
		}
		const int64 Held = CookedBytes(Levels);
		const FSubdivCookMemory Memory = EstimateCookMemory(Sizes);
		EXPECT_GE(Memory.OutputBytes, Held);
		// The estimate must lie between the held bytes and twice them. For example, if the levels
		// hold 1 MiB, OutputBytes must be from 1 MiB to 2 MiB.
		EXPECT_LE(Memory.OutputBytes, 2 * Held);
	}
}

TEST(SubdivCookMemory, RefusalGivesTheLevelAndEveryFigureInBinaryUnits)
{
	FSubdivCookMemory Memory;
	Memory.OutputBytes = 3 * GiB;
	Memory.PeakBytes = 10 * GiB;
	FString Error;
	// A budget exactly equal to PeakBytes is accepted, and one byte less is refused. A successful
	// check leaves Error empty.
	EXPECT_TRUE(CanHoldCook(9, Memory, 10 * GiB, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_FALSE(CanHoldCook(9, Memory, 10 * GiB - 1, Error));
	// 10 GiB minus one byte prints as 9.999 GiB rather than 10.000, so the expected text has the
	// figure truncated to three decimals instead of rounded.
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "level 9 needs up to 10 GiB of memory to cook 3 GiB of levels, more than the 9.999 GiB this process can have");
	Memory.OutputBytes = 1536;
	Memory.PeakBytes = 5 * (int64(1) << 20);
	// Each figure picks its own unit: 1536 B prints as 1.5 KiB, 5 * 2^20 as 5 MiB, and 700 B stays
	// in bytes because it is under 1 KiB.
	EXPECT_FALSE(CanHoldCook(2, Memory, 700, Error));
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "level 2 needs up to 5 MiB of memory to cook 1.5 KiB of levels, more than the 700 B this process can have");
}

TEST(SubdivCookMemory, AvailableMemoryFollowsThePlatformsFigures)
{
	const int64 System = GetSubdivAvailableProcessMemory();
	EXPECT_GT(System, 0);
	// While the override is in scope, the platform's own figure is replaced by 64 MiB.
	const FScopedAvailablePhysicalOverride Budget(64 << 20);
	EXPECT_EQ(GetSubdivAvailableProcessMemory(), 64 << 20);
}

TEST(SubdivCookMemory, ACookBeyondTheBudgetIsRefusedBeforeRefiningAndLeavesTheLevels)
{
	const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	const FSubdivCookMemory Memory = EstimateUpToLevel(Cube, 6);
	TArray<SubdivCookedLevel> Levels = MakeEarlierLevels();
	FString Error;
	{
		// The budget is one byte under the estimated peak for level 6. The override ends with the
		// block, before the levels are checked.
		const FScopedAvailablePhysicalOverride Budget(static_cast<uint64>(Memory.PeakBytes - 1));
		EXPECT_FALSE(BuildAllLevels(Cube, 6, Levels, Error));
	}
	// The refusal happens before any refinement, so the caller's earlier levels must come back
	// untouched.
	ExpectEarlierLevels(Levels);
	EXPECT_TRUE(Error.StartsWith(TEXT("level 6 needs up to "), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Error.EndsWith(TEXT(" this process can have"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Error);

	// With exactly the peak available the same cook goes ahead.
	const FScopedAvailablePhysicalOverride Budget(static_cast<uint64>(Memory.PeakBytes));
	EXPECT_TRUE(BuildAllLevels(Cube, 6, Levels, Error)) << TCHAR_TO_UTF8(*Error);
	// A successful cook replaces the earlier single level with levels 0 through 6, which makes
	// seven entries.
	EXPECT_EQ(Levels.Num(), 7);
}

TEST(SubdivCookMemory, AnAllocationThatFailsInsideOpenSubdivIsARefusedCook)
{
	const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	TArray<SubdivCookedLevel> Levels = MakeEarlierLevels();
	FString Error;
	{
		// OpenSubdiv's refinement does not free a half-built level when an allocation throws, its stencil
		// factory does: for level 6 of the cube (24576 faces) the factory's vectors are the first above 768 KiB.
		const FScopedAllocationFailure Failure(768 << 10);
		EXPECT_FALSE(BuildAllLevels(Cube, 6, Levels, Error));
		// At least one allocation must really have failed, so the refusal comes from the caught
		// failure and not from the budget check.
		EXPECT_GT(Failure.GetNumFailed(), 0);
	}
	ExpectEarlierLevels(Levels);
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "the cook to level 6 was refused: OpenSubdiv ran out of memory while refining");
}

TEST(SubdivCookMemory, ARefusedCookLeavesTheAssetAsItWas)
{
	const std::filesystem::path Dir = MakeMeshTestDir("RefusedCookLeavesTheAsset");
	const FString Fbx = FString(UTF8_TO_TCHAR(WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat").c_str()));
	// A real package-owned asset, so a refused cook can be checked against what the asset held
	// before.
	USubdivInfo* Info = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/CookMemory/Cube")), TEXT("Cube"), RF_Public);
	{
		FLogCapture Log;
		// A level 1 cook that succeeds gives the asset a known state for the refused level 5 cooks
		// to leave alone.
		ASSERT_TRUE(USubdivCookBPF::CookFromFbx(Fbx, 1, Info)) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	}
	const FGuid CookVersion = Info->CookVersion;
	// This copies the positions, so the later comparison is against the values from before the
	// refused cooks.
	const TArray<FVector3f> LevelOnePositions = Info->Levels[1].RefLimitPositions;
	struct FCase
	{
		const char* Name;
		std::function<bool()> Cook;
		const TCHAR* Error;
	};
	const FCase Cases[] = {
		{"beyond the budget",
			[&] {
				// A 1 MiB budget is far below the level 5 peak, so the cook is refused before
				// refining.
				const FScopedAvailablePhysicalOverride Budget(1 << 20);
				return USubdivCookBPF::CookFromFbx(Fbx, 5, Info);
			},
			TEXT("Cook: BuildAllLevels failed: level 5 needs up to ")},
		{"allocation failure",
			[&] {
				// For level 5 of this cube the stencil factory's vectors are the first above 2 MiB.
				const FScopedAllocationFailure Failure(2 << 20);
				return USubdivCookBPF::CookFromFbx(Fbx, 5, Info);
			},
			TEXT("Cook: BuildAllLevels failed: the cook to level 5 was refused: OpenSubdiv ran out of memory while refining")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		EXPECT_FALSE(Case.Cook());
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, Case.Error)) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		// Neither refusal may touch the asset: the cook version, the maximum level and the level 1
		// positions all stay as the level 1 cook left them.
		EXPECT_EQ(Info->CookVersion, CookVersion);
		EXPECT_EQ(Info->MaxLevel, 1);
		ASSERT_EQ(Info->Levels.Num(), 2);
		EXPECT_TRUE(Info->Levels[1].RefLimitPositions == LevelOnePositions);
	}
	std::filesystem::remove_all(Dir);
}

TEST(SubdivCookMemory, ABakedPackageIsRefusedPastWhatAPackageFileHolds)
{
	FString Error;
	// 0x7fffffff, which is 2^31 - 1 bytes, is accepted, while 0x80000000 (exactly 2 GiB) is
	// refused below. A package therefore has to stay strictly under 2 GiB.
	EXPECT_TRUE(CanHoldStaticBakePackage(9, 0x7fffffff, Error));
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_FALSE(CanHoldStaticBakePackage(9, 3 * GiB, Error));
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "level 9 bakes a static mesh whose package needs at least 3 GiB, more than a package file holds (2 GiB)");
	EXPECT_FALSE(CanHoldStaticBakePackage(9, 0x80000000, Error));
}

TEST(SubdivCookMemory, TheBakedPackageEstimateIsWhatTheSavedPackageHoldsAtTheLeast)
{
	const std::filesystem::path Dir = MakeMeshTestDir("BakedPackageEstimate");
	const std::string Fbx = WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat");
	UStaticMesh* Source = ImportStaticMeshForTest(Fbx, TEXT("/Game/BakedPackageEstimate/Source"));
	ASSERT_NE(Source, nullptr);
	FSubdivCage Cage;
	FString Error;
	// The cage is read from the same FBX the source mesh was imported from, so the size estimates
	// describe the mesh that is baked.
	ASSERT_TRUE(FSubdivFbxReader::ReadCage(UTF8_TO_TCHAR(Fbx.c_str()), Cage, Error)) << TCHAR_TO_UTF8(*Error);
	TArray<FSubdivLevelSizes> Sizes;
	EstimateLevelSizes(Cage, 3, Sizes);
	for (int32 Level = 1; Level <= 3; ++Level)
	{
		SCOPED_TRACE(Level);
		FLogCapture Log;
		const FString PackageName = FString::Printf(TEXT("/Game/BakedPackageEstimate/Baked%d"), Level);
		UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Source, Level, PackageName, false, FString());
		ASSERT_NE(Baked, nullptr) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
		// Saved in the test's own folder: only the file's size matters.
		const FString Filename = UTF8_TO_TCHAR((Dir / ("Baked" + std::to_string(Level) + ".uasset")).c_str());
		FSavePackageArgs Args;
		ASSERT_TRUE(UPackage::SavePackage(Baked->GetPackage(), Baked, *Filename, Args));
		// The saved file's size on disk is the figure the estimate is held to.
		const int64 Saved = static_cast<int64>(std::filesystem::file_size(TCHAR_TO_UTF8(*Filename)));
		const int64 Estimate = EstimateStaticBakePackageBytes(Sizes[Level]);
		EXPECT_LE(Estimate, Saved);
		// The estimate must be a lower bound on the saved size and at least half of it. For
		// example, a 100 KB file needs an estimate from 50 KB to 100 KB.
		EXPECT_GE(2 * Estimate, Saved);
	}
	std::filesystem::remove_all(Dir);
}

TEST(SubdivCookMemory, ABakeWhosePackagePassesWhatAPackageFileHoldsIsRefusedBeforeTheCook)
{
	const std::filesystem::path Dir = MakeMeshTestDir("BakedPackageTooLarge");
	UStaticMesh* Source = ImportStaticMeshForTest(WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat"), TEXT("/Game/BakedPackageTooLarge/Source"));
	ASSERT_NE(Source, nullptr);
	FLogCapture Log;
	{
		// Level 9 of the 54-quad cube bakes 28 million triangles. Little memory: a bake that got as far as the cook would be refused for memory instead.
		const FScopedAvailablePhysicalOverride Budget(1 << 20);
		// The bake is refused by the package size check before the cook. Under this budget, a bake
		// that reached the cook would have failed with a memory message instead, which the
		// expected error text rules out.
		EXPECT_EQ(USubdivCookBPF::CookStaticMeshToAsset(Source, 9, TEXT("/Game/BakedPackageTooLarge/Baked"), false, FString()), nullptr);
	}
	const FString Errors = Log.Messages(ELogVerbosity::Error);
	EXPECT_TRUE(Errors.StartsWith(TEXT("CookStaticMeshToAsset: level 9 bakes a static mesh whose package needs at least "))) << TCHAR_TO_UTF8(*Errors);
	EXPECT_TRUE(Errors.EndsWith(TEXT(" GiB, more than a package file holds (2 GiB)\n"))) << TCHAR_TO_UTF8(*Errors);
	// A refused bake must create no package and must attach no subdivision user data to the source
	// mesh.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/BakedPackageTooLarge/Baked")), nullptr);
	EXPECT_EQ(Source->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	std::filesystem::remove_all(Dir);
}
