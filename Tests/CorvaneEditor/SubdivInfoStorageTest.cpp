#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "SubdivCookedAsset.h"
#include "UObject/UObjectGlobals.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "Tests/PackageTestControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
	constexpr int32 CookLevel = 3;

	/** A directory of its own for each test, removed afterwards; the objects are collected too. */
	class SubdivInfoStorage : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			Directory = std::filesystem::path(testing::TempDir()) / (std::string("SubdivInfoStorage_") + Info->name() + "_" + std::to_string(getpid()));
			std::filesystem::remove_all(Directory);
			std::filesystem::create_directories(Directory);
		}

		virtual void TearDown() override
		{
			CollectGarbage();
			std::filesystem::remove_all(Directory);
		}

		FString File(const char* Name) const { return FString(UTF8_TO_TCHAR((Directory / Name).c_str())); }

		std::filesystem::path Directory;
	};

	/** Cooks the shape to level 3 into package PackageName, saves it to Filename and returns a copy of its levels. */
	TArray<FSubdivLevel> CookAndSave(const FSubdivCage& Cage, const TCHAR* PackageName, const FString& Filename, FGuid& OutCookVersion)
	{
		FString Error;
		USubdivInfo* Asset = MakeCookedAsset(Cage, CookLevel, CreatePackage(PackageName), TEXT("Cage"), Error);
		EXPECT_NE(Asset, nullptr) << TCHAR_TO_UTF8(*Error);
		if (!Asset)
		{
			return {};
		}
		FSavePackageArgs Args;
		EXPECT_TRUE(UPackage::SavePackage(Asset->GetPackage(), Asset, *Filename, Args));
		OutCookVersion = Asset->CookVersion;
		TArray<FSubdivLevel> Levels = Asset->Levels;
		CollectGarbage();
		return Levels;
	}

	USubdivInfo* Load(const FString& Filename)
	{
		CollectGarbage();
		UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
		return Package ? FindObject<USubdivInfo>(Package, TEXT("Cage")) : nullptr;
	}

	template <typename T>
	void ExpectSameBytes(const TArray<T>& Actual, const TArray<T>& Expected, const char* Name)
	{
		ASSERT_EQ(Actual.Num(), Expected.Num()) << Name;
		EXPECT_EQ(FMemory::Memcmp(Actual.GetData(), Expected.GetData(), static_cast<SIZE_T>(Actual.Num()) * sizeof(T)), 0) << Name;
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
	const FSubdivTestShape Shapes[] = {{"MixedSample", MakeMixedSampleCage()}, {"Torus200", MakeTorusCage(200)}};
	for (const FSubdivTestShape& Shape : Shapes)
	{
		SCOPED_TRACE(Shape.Name);
		const FString Filename = File("Cage.uasset");
		FGuid CookVersion;
		const TArray<FSubdivLevel> Cooked = CookAndSave(Shape.Cage, TEXT("/Game/StorageTest/Cage"), Filename, CookVersion);
		ASSERT_EQ(Cooked.Num(), CookLevel + 1);

		const int64 ReadsBefore = FPackageTestControl::GetNumSidecarReads();
		USubdivInfo* Loaded = Load(Filename);
		ASSERT_NE(Loaded, nullptr);
		EXPECT_EQ(Loaded->CookVersion, CookVersion);
		EXPECT_EQ(Loaded->MaxLevel, CookLevel);
		EXPECT_EQ(Loaded->StencilFormatVersion, USubdivInfo::CurrentStencilFormatVersion);
		EXPECT_EQ(Loaded->CageVertices, Shape.Cage.Positions);
		EXPECT_EQ(Loaded->MaterialSlots.Num(), Shape.Cage.MaterialNames.Num());
		ASSERT_EQ(Loaded->Levels.Num(), CookLevel + 1);
		for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectSameResidentFields(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
			EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[LevelIndex]), 0);
		}
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads(), ReadsBefore);

		Loaded->EnsureLevelsLoaded(0);
		Loaded->EnsureLevelsLoaded(CookLevel);
		EXPECT_EQ(FPackageTestControl::GetNumSidecarReads() - ReadsBefore, 9 * (CookLevel + 1));
		for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
		{
			SCOPED_TRACE(LevelIndex);
			ExpectBitExactArrays(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
		}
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
	Loaded->EnsureLevelsLoaded(CookLevel);

	const int64 Expected = SubdivBulk::ResidentArrayBytes(Cooked[2]) + SubdivBulk::ResidentArrayBytes(Cooked[3]);
	EXPECT_EQ(Loaded->ReleaseLevelsAbove(1), Expected);
	EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[1]), SubdivBulk::ResidentArrayBytes(Cooked[1]));
	Loaded->EnsureLevelsLoaded(CookLevel);
	for (int32 LevelIndex = 1; LevelIndex <= CookLevel; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		ExpectBitExactArrays(Loaded->Levels[LevelIndex], Cooked[LevelIndex]);
	}
}

TEST_F(SubdivInfoStorage, ResavingWithUnloadedLevelsKeepsTheirStoredPayloads)
{
	const FString Filename = File("Cage.uasset");
	FGuid CookVersion;
	const TArray<FSubdivLevel> Cooked = CookAndSave(MakeMixedSampleCage(), TEXT("/Game/StorageTest/Cage"), Filename, CookVersion);
	ASSERT_EQ(Cooked.Num(), CookLevel + 1);
	USubdivInfo* Loaded = Load(Filename);
	ASSERT_NE(Loaded, nullptr);
	// Only level 1 is resident, and it was edited: the save stores the edit and the rest as it was.
	Loaded->EnsureLevelsLoaded(1);
	Loaded->Levels[1].StencilWeights[0] = 0.125f;
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Loaded->GetPackage(), Loaded, *Filename, Args));
	for (const int32 LevelIndex : {0, 2, 3})
	{
		EXPECT_EQ(SubdivBulk::ResidentArrayBytes(Loaded->Levels[LevelIndex]), 0) << LevelIndex;
	}

	USubdivInfo* Reloaded = Load(Filename);
	ASSERT_NE(Reloaded, nullptr);
	Reloaded->EnsureLevelsLoaded(0);
	Reloaded->EnsureLevelsLoaded(CookLevel);
	TArray<FSubdivLevel> Expected = Cooked;
	Expected[1].StencilWeights[0] = 0.125f;
	for (int32 LevelIndex = 0; LevelIndex <= CookLevel; ++LevelIndex)
	{
		SCOPED_TRACE(LevelIndex);
		ExpectBitExactArrays(Reloaded->Levels[LevelIndex], Expected[LevelIndex]);
	}
}
