/*
 * Fixtures and helpers for tests of the subdivision asset. ViewPair wraps each of a level's nine
 * array and bulk-data pairs in type-erased callbacks, so tests can loop over all of them by index.
 * MakeFixtureLevel and MakeFixtureAsset fill levels with values unique to each level, array and
 * element. ArrayBytes and PayloadBytes compare raw bytes, FScopedTestDirectory gives each test its
 * own folder, and the save and reload helpers round-trip an asset through a package file. The
 * views hold references into the level they came from, so they must not outlive it.
 */
#include "SubdivInfoTestSupport.h"

#include "CoreUObject.h"
#include "UObject/ObjectSaveContext.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{
	// Every callback captures Array and Bulk by reference, so the view stays tied to that level's
	// members, not to copies.
	template <typename T>
	FSubdivBulkPairView ViewPair(const char* Name, TArray<T>& Array, TBulkData<T>& Bulk)
	{
		FSubdivBulkPairView View;
		View.Name = Name;
		View.ElementBytes = sizeof(T);
		View.ArrayNum = [&Array]() { return Array.Num(); };
		View.ArrayData = [&Array]() { return static_cast<const void*>(Array.GetData()); };
		View.EmptyArray = [&Array]() { Array.Empty(); };
		View.SetPayloadElements = [&Bulk](int32 Count) {
			TArray<T> Elements;
			// SetNumZeroed only sizes the buffer; the Memset then overwrites every byte with one
			// fixed pattern, so the payload never looks zero-filled.
			Elements.SetNumZeroed(Count);
			FMemory::Memset(Elements.GetData(), 0x5A, static_cast<SIZE_T>(Count) * sizeof(T));
			SubdivBulk::SetFromArray(Elements, Bulk);
		};
		View.Bulk = &Bulk;
		return View;
	}

	/** A value unique to (level, array, element), exact in float. */
	float FixtureValue(int32 LevelIndex, int32 ArrayIndex, int32 Element)
	{
		// For example, level 2, array 3, element 5 gives 2305.25. The quarter fraction is exact in
		// binary, and the integer part stays far below 2^24.
		return static_cast<float>(LevelIndex * 1000 + ArrayIndex * 100 + Element) + 0.25f;
	}
}

TArray<FSubdivBulkPairView> ViewBulkPairs(FSubdivLevel& Level)
{
	// ExpectSameArrays pairs two of these lists by index, so the order must stay the same for
	// every level.
	return {
		ViewPair("StencilCounts", Level.StencilCounts, Level.CountsBulk),
		ViewPair("StencilOffsets", Level.StencilOffsets, Level.OffsetsBulk),
		ViewPair("StencilIndices", Level.StencilIndices, Level.IndicesBulk),
		ViewPair("StencilWeights", Level.StencilWeights, Level.WeightsBulk),
		ViewPair("RenderIndices", Level.RenderIndices, Level.RenderIndicesBulk),
		ViewPair("RenderIndicesUnwelded", Level.RenderIndicesUnwelded, Level.RenderIndicesUnweldedBulk),
		ViewPair("RenderUVs", Level.RenderUVs, Level.RenderUVsBulk),
		ViewPair("RenderVertToPoint", Level.RenderVertToPoint, Level.RenderVertToPointBulk),
		ViewPair("RefLimitPositions", Level.RefLimitPositions, Level.RefLimitPositionsBulk),
	};
}

// For LevelIndex 1 this gives 7 points, 4 triangles (12 corners) and 8 unwelded vertices. The
// hundreds digit of each integer value (200, 400, 500, 700) and the array argument to FixtureValue
// (3, 6, 8) match that array's position in ViewBulkPairs.
FSubdivLevel MakeFixtureLevel(int32 LevelIndex)
{
	FSubdivLevel Level;
	Level.NumOutVerts = 4 + 3 * LevelIndex;
	Level.NumRenderTriangles = 2 + 2 * LevelIndex;
	Level.NumRenderVertsUnwelded = 5 + 3 * LevelIndex;
	const int32 Base = LevelIndex * 1000;
	for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
	{
		Level.StencilCounts.Add(2);
		// Each point owns two consecutive stencil entries, 2p and 2p + 1, so its offset is 2p.
		Level.StencilOffsets.Add(2 * Point);
		Level.StencilIndices.Append({Base + 200 + 2 * Point, Base + 201 + 2 * Point});
		Level.StencilWeights.Append({FixtureValue(LevelIndex, 3, 2 * Point), FixtureValue(LevelIndex, 3, 2 * Point + 1)});
		// The y coordinate is the negated x and z grows by 0.5 per point, so no two positions in a
		// level coincide.
		Level.RefLimitPositions.Add(FVector3f(FixtureValue(LevelIndex, 8, Point), -FixtureValue(LevelIndex, 8, Point), 0.5f * Point));
	}
	for (int32 Corner = 0; Corner < 3 * Level.NumRenderTriangles; ++Corner)
	{
		Level.RenderIndices.Add(Base + 400 + Corner);
		Level.RenderIndicesUnwelded.Add(Base + 500 + Corner);
	}
	for (int32 Vert = 0; Vert < Level.NumRenderVertsUnwelded; ++Vert)
	{
		Level.RenderUVs.Add(FVector2f(FixtureValue(LevelIndex, 6, Vert), 1.0f / (Vert + 1)));
		Level.RenderVertToPoint.Add(Base + 700 + Vert);
	}
	// Init empties the box first, so Bounds ends up exactly the box of RefLimitPositions.
	Level.Bounds.Init();
	for (const FVector3f& Position : Level.RefLimitPositions)
	{
		Level.Bounds += Position;
	}
	Level.Sections.Add({0, 0, 1});
	Level.Sections.Add({1, 3, Level.NumRenderTriangles - 1});
	return Level;
}

USubdivInfo* MakeFixtureAsset(UObject* Outer, const TCHAR* Name, int32 NumLevels)
{
	// RF_Standalone keeps the asset alive while unreferenced, which is why the residency tests
	// mark theirs as garbage on teardown.
	USubdivInfo* Info = NewObject<USubdivInfo>(Outer, FName(Name), RF_Public | RF_Standalone);
	Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	// NumLevels must be at least 1: MaxLevel would otherwise be -1, and Levels[0] below would be
	// out of range.
	Info->MaxLevel = NumLevels - 1;
	for (int32 LevelIndex = 0; LevelIndex < NumLevels; ++LevelIndex)
	{
		Info->Levels.Add(MakeFixtureLevel(LevelIndex));
	}
	Info->CageVertices = Info->Levels[0].RefLimitPositions;
	Info->NumCageVertices = Info->CageVertices.Num();
	// The current format version plus a fresh cook GUID make the asset look freshly cooked.
	Info->CookVersion = FGuid::NewGuid();
	return Info;
}

USubdivInfo* MakeReleasableFixtureAsset(const TCHAR* NamePrefix, int32 NumLevels)
{
	// The serial keeps names unique within the transient package across calls, for example
	// "ResidencyAsset1", then "ResidencyAsset2".
	static int32 Serial = 0;
	USubdivInfo* Asset = MakeFixtureAsset(GetTransientPackage(), *FString::Printf(TEXT("%s%d"), NamePrefix, ++Serial), NumLevels);
	// Running PreSave as a save would is what fills the payloads from the arrays, so later release
	// of levels above 0 has data to restore from.
	Asset->PreSave(FObjectPreSaveContext());
	return Asset;
}

TArray<uint8> ArrayBytes(FSubdivBulkPairView& Pair)
{
	TArray<uint8> Bytes;
	// The length is element count times element size, so an empty array gives an empty result.
	Bytes.Append(static_cast<const uint8*>(Pair.ArrayData()), Pair.ArrayNum() * Pair.ElementBytes);
	return Bytes;
}

TArray<uint8> PayloadBytes(FBulkData& Bulk)
{
	TArray<uint8> Bytes;
	const int64 Size = Bulk.GetBulkDataSize();
	const bool bWasLoaded = Bulk.IsBulkDataLoaded();
	void* Copy = nullptr;
	// When the payload was not resident, the copy discards its internal buffer afterwards; when it
	// was resident, the buffer is kept. Either way residency is unchanged.
	Bulk.GetCopy(&Copy, !bWasLoaded);
	if (Copy != nullptr)
	{
		Bytes.Append(static_cast<const uint8*>(Copy), static_cast<int32>(Size));
		FMemory::Free(Copy);
	}
	return Bytes;
}

void ExpectSameArrays(FSubdivLevel& Actual, FSubdivLevel& Expected)
{
	TArray<FSubdivBulkPairView> ActualPairs = ViewBulkPairs(Actual);
	TArray<FSubdivBulkPairView> ExpectedPairs = ViewBulkPairs(Expected);
	for (int32 Index = 0; Index < ActualPairs.Num(); ++Index)
	{
		// The failure message names the array, because the pairs are matched by position only.
		EXPECT_EQ(ArrayBytes(ActualPairs[Index]), ArrayBytes(ExpectedPairs[Index])) << ActualPairs[Index].Name;
	}
}

bool AreAllArraysEmpty(FSubdivLevel& Level)
{
	for (FSubdivBulkPairView& Pair : ViewBulkPairs(Level))
	{
		// Only the in-memory arrays are checked, not the payloads, so a released level counts as
		// empty even though its payload still holds the data.
		if (Pair.ArrayNum() != 0)
		{
			return false;
		}
	}
	return true;
}

void ExpectSameResidentFields(const FSubdivLevel& Actual, const FSubdivLevel& Expected)
{
	EXPECT_EQ(Actual.NumOutVerts, Expected.NumOutVerts);
	EXPECT_EQ(Actual.NumRenderTriangles, Expected.NumRenderTriangles);
	EXPECT_EQ(Actual.NumRenderVertsUnwelded, Expected.NumRenderVertsUnwelded);
	EXPECT_EQ(Actual.Bounds.IsValid, Expected.Bounds.IsValid);
	EXPECT_EQ(Actual.Bounds.Min, Expected.Bounds.Min);
	EXPECT_EQ(Actual.Bounds.Max, Expected.Bounds.Max);
	EXPECT_EQ(Actual.Sections, Expected.Sections);
}

FScopedTestDirectory::FScopedTestDirectory()
{
	const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
	// The process id keeps concurrent test processes apart. Slashes are replaced because
	// parameterized gtest names contain them.
	std::string Name = std::string(Info->test_suite_name()) + "_" + Info->name() + "_" + std::to_string(getpid());
	for (char& Character : Name)
	{
		Character = (Character == '/') ? '_' : Character;
	}
	Path = std::filesystem::path(testing::TempDir()) / Name;
	// Clears anything left over from an earlier run with the same name before creating the folder.
	std::filesystem::remove_all(Path);
	std::filesystem::create_directories(Path);
}

FScopedTestDirectory::~FScopedTestDirectory()
{
	std::filesystem::remove_all(Path);
}

FString FScopedTestDirectory::File(const char* Name) const
{
	return FString(UTF8_TO_TCHAR((Path / Name).c_str()));
}

bool SaveAssetPackage(USubdivInfo* Asset, const FString& Filename)
{
	FSavePackageArgs Args;
	return UPackage::SavePackage(Asset->GetPackage(), Asset, *Filename, Args);
}

USubdivInfo* ReloadAsset(const FString& Filename, const TCHAR* Name)
{
	// Collecting first drops the in-memory package, so LoadPackage reads the file from disk
	// instead of returning the object already loaded.
	CollectGarbage();
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	// Returns null if the package fails to load or holds no object named Name.
	return Package ? FindObject<USubdivInfo>(Package, Name) : nullptr;
}
