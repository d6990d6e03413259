#include "Cook/SubdivCookMemory.h"

#include "Cook/SubdivCageValidation.h"

#include <algorithm>

namespace
{
	// Every figure stays at or below this, so that a sum of two never wraps.
	constexpr int64 MaxFigure = int64(1) << 60;

	int64 AddBytes(int64 A, int64 B)
	{
		return std::min(A + B, MaxFigure);
	}

	int64 MultiplyBytes(int64 Count, int64 BytesEach)
	{
		return Count > MaxFigure / BytesEach ? MaxFigure : Count * BytesEach;
	}

	// A cooked level: per vertex its stencil count and offset and its position; per stencil entry an
	// index and a weight; per triangle index one welded and one unwelded; per render vertex a UV and a point.
	constexpr int64 LevelBytesPerVertex = 4 + 4 + 12;
	constexpr int64 LevelBytesPerStencilEntry = 4 + 4;
	constexpr int64 LevelBytesPerTriangleIndex = 4 + 4;
	constexpr int64 LevelBytesPerRenderVertex = 8 + 4;

	// OpenSubdiv's refiner keeps every level's full topology (face, edge and vertex relations with
	// their local indices, tags and sharpness), the refinement between each pair of levels, and the
	// face-varying channel's values and their relations. Measured: 53 bytes a face corner without UVs,
	// 64 with them; the figures below leave a margin over that.
	constexpr int64 RefinerBytesPerFaceCorner = 56;
	constexpr int64 RefinerBytesPerFVarValue = 28;

	// The finished stencil table: a size and an offset per stencil, an index and a weight per entry.
	constexpr int64 TableBytesPerStencil = 4 + 4;
	constexpr int64 TableBytesPerEntry = 4 + 4;

	// While the table is made, OpenSubdiv's builder holds each entry's destination, source and weight in
	// vectors that grow by doubling (up to 1.5 times their capacity at once while one moves), and the
	// finished table is copied out of them: 36 + 8 bytes an entry at worst. Measured: 26 to 35.
	constexpr int64 FactoryBytesPerStencil = 2 * (4 + 4);
	constexpr int64 FactoryBytesPerEntry = 36 + 8;

	// Publishing copies the levels into the asset; the package writer then holds the asset's levels and
	// its payload, whose buffer grows by doubling. Measured: three times the levels.
	constexpr int64 PublishAndSaveHalvesOfOutput = 7;

	// A baked static mesh: per vertex a description position and a render position; per triangle corner a
	// description instance (vertex, normal, UV), its place in the polygon and a render index; per triangle
	// the polygon's group and corner count.
	constexpr int64 BakeBytesPerVertex = 12 + 12;
	constexpr int64 BakeBytesPerTriangleIndex = (4 + 12 + 8) + 4 + 4;
	constexpr int64 BakeBytesPerTriangle = 4 + 4;

	// A package file addresses its exports with int32 offsets.
	constexpr int64 MaxPackageFileBytes = 0x7fffffff;

	/** Render vertices of a level: its face-varying values with UVs, its vertices without. */
	int64 RenderVertexBound(const FSubdivLevelSizes& Level)
	{
		return std::max(Level.MaxFVarValues, Level.NumVertices);
	}

	int64 CookedLevelBytes(const FSubdivLevelSizes& Level, int64 StencilEntries)
	{
		int64 Bytes = MultiplyBytes(Level.NumVertices, LevelBytesPerVertex);
		Bytes = AddBytes(Bytes, MultiplyBytes(StencilEntries, LevelBytesPerStencilEntry));
		Bytes = AddBytes(Bytes, MultiplyBytes(Level.NumRenderIndices, LevelBytesPerTriangleIndex));
		return AddBytes(Bytes, MultiplyBytes(RenderVertexBound(Level), LevelBytesPerRenderVertex));
	}

	int64 RefinerLevelBytes(const FSubdivLevelSizes& Level)
	{
		return AddBytes(MultiplyBytes(Level.NumFaceCorners, RefinerBytesPerFaceCorner), MultiplyBytes(Level.MaxFVarValues, RefinerBytesPerFVarValue));
	}
}

FSubdivCookMemory EstimateCookMemory(const TArray<FSubdivLevelSizes>& Sizes)
{
	FSubdivCookMemory Memory;
	if (Sizes.IsEmpty())
	{
		return Memory;
	}
	// Level 0's stencils are the identity over the cage; the table holds the stencils of every level.
	int64 Level0Bytes = CookedLevelBytes(Sizes[0], Sizes[0].NumVertices);
	int64 NumStencils = Sizes[0].NumVertices;
	int64 NumEntries = 0;
	int64 RefinerBytes = RefinerLevelBytes(Sizes[0]);
	Memory.OutputBytes = Level0Bytes;
	for (int32 Level = 1; Level < Sizes.Num(); ++Level)
	{
		Memory.OutputBytes = AddBytes(Memory.OutputBytes, CookedLevelBytes(Sizes[Level], Sizes[Level].MaxMergedStencilEntries));
		NumStencils = AddBytes(NumStencils, Sizes[Level].NumVertices);
		NumEntries = AddBytes(NumEntries, Sizes[Level].MaxMergedStencilEntries);
		RefinerBytes = AddBytes(RefinerBytes, RefinerLevelBytes(Sizes[Level]));
	}
	const int64 PublishBytes = MultiplyBytes(Memory.OutputBytes, PublishAndSaveHalvesOfOutput) / 2;
	if (Sizes.Num() == 1)
	{
		// Level 0 alone is built from the cage without OpenSubdiv.
		Memory.PeakBytes = PublishBytes;
		return Memory;
	}
	const int64 FactoryBytes = AddBytes(MultiplyBytes(NumStencils, FactoryBytesPerStencil), MultiplyBytes(NumEntries, FactoryBytesPerEntry));
	const int64 TableBytes = AddBytes(MultiplyBytes(NumStencils, TableBytesPerStencil), MultiplyBytes(NumEntries, TableBytesPerEntry));
	// The refiner lives through the whole cook: first beside level 0 and the table being made, then
	// beside the table and the levels as they fill, the table going once the last level's stencils are out.
	const int64 CookBytes = AddBytes(RefinerBytes, std::max(AddBytes(FactoryBytes, Level0Bytes), AddBytes(TableBytes, Memory.OutputBytes)));
	Memory.PeakBytes = std::max(CookBytes, PublishBytes);
	return Memory;
}

int64 EstimateStaticBakePackageBytes(const FSubdivLevelSizes& Sizes)
{
	const int64 Bytes = AddBytes(MultiplyBytes(Sizes.NumVertices, BakeBytesPerVertex), MultiplyBytes(Sizes.NumRenderIndices, BakeBytesPerTriangleIndex));
	return AddBytes(Bytes, MultiplyBytes(Sizes.NumRenderIndices / 3, BakeBytesPerTriangle));
}

bool CanHoldStaticBakePackage(int32 Level, int64 PackageBytes, FString& OutError)
{
	if (PackageBytes <= MaxPackageFileBytes)
	{
		return true;
	}
	OutError = FString::Printf(TEXT("level %d bakes a static mesh whose package needs at least %s, more than a package file holds (%s)"), Level,
		*FText::AsMemory(static_cast<uint64>(PackageBytes)).ToString(), *FText::AsMemory(static_cast<uint64>(MaxPackageFileBytes) + 1).ToString());
	return false;
}

bool CanHoldCook(int32 MaxLevel, const FSubdivCookMemory& Memory, int64 AvailableBytes, FString& OutError)
{
	if (Memory.PeakBytes <= AvailableBytes)
	{
		return true;
	}
	const auto InUnits = [](int64 Bytes) { return FText::AsMemory(static_cast<uint64>(std::max<int64>(Bytes, 0))).ToString(); };
	OutError = FString::Printf(TEXT("level %d needs up to %s of memory to cook %s of levels, more than the %s this process can have"), MaxLevel,
		*InUnits(Memory.PeakBytes), *InUnits(Memory.OutputBytes), *InUnits(AvailableBytes));
	return false;
}
