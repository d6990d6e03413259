#include "Cook/SubdivCookMemory.h"

#include "Cook/SubdivCageValidation.h"
#include "HAL/PlatformMemory.h"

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
	// face-varying channel's values and their relations.
	constexpr int64 RefinerBytesPerFaceCorner = 60;
	constexpr int64 RefinerBytesPerVertex = 48;
	constexpr int64 RefinerBytesPerFVarValue = 16;

	// The stencil table: a size and an offset per stencil, an index and a weight per entry. While it is
	// built, OpenSubdiv's builder holds each entry's destination, source and weight in vectors that grow
	// by doubling, and the finished table is copied out of them.
	constexpr int64 TableBytesPerStencil = 4 + 4;
	constexpr int64 TableBytesPerEntry = 4 + 4;
	constexpr int64 BuilderBytesPerStencil = 2 * (4 + 4);
	constexpr int64 BuilderBytesPerEntry = 2 * (4 + 4 + 4);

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
		int64 Bytes = MultiplyBytes(Level.NumFaceCorners, RefinerBytesPerFaceCorner);
		Bytes = AddBytes(Bytes, MultiplyBytes(Level.NumVertices, RefinerBytesPerVertex));
		return AddBytes(Bytes, MultiplyBytes(Level.MaxFVarValues, RefinerBytesPerFVarValue));
	}
}

FSubdivCookMemory EstimateCookMemory(const TArray<FSubdivLevelSizes>& Sizes)
{
	FSubdivCookMemory Memory;
	if (Sizes.IsEmpty())
	{
		return Memory;
	}
	// Level 0's stencils are the identity over the cage; above it, each level adds its share of the
	// one table's entries, which are counted from the cage's identity stencils on.
	int64 PreviousEntries = Sizes[0].NumVertices;
	int64 NumStencils = 0;
	int64 RefinerBytes = 0;
	for (int32 Level = 0; Level < Sizes.Num(); ++Level)
	{
		const int64 UpToLevel = Level == 0 ? PreviousEntries : Sizes[Level].MaxStencilEntriesUpToLevel;
		const int64 LevelEntries = Level == 0 ? PreviousEntries : std::max<int64>(UpToLevel - PreviousEntries, 0);
		PreviousEntries = std::max(PreviousEntries, UpToLevel);
		Memory.OutputBytes = AddBytes(Memory.OutputBytes, CookedLevelBytes(Sizes[Level], LevelEntries));
		NumStencils = AddBytes(NumStencils, Sizes[Level].NumVertices);
		RefinerBytes = AddBytes(RefinerBytes, RefinerLevelBytes(Sizes[Level]));
	}
	if (Sizes.Num() == 1)
	{
		// Level 0 alone is built from the cage without OpenSubdiv.
		Memory.PeakBytes = MultiplyBytes(Memory.OutputBytes, 3);
		return Memory;
	}
	const int64 TableBytes = AddBytes(MultiplyBytes(NumStencils, TableBytesPerStencil), MultiplyBytes(PreviousEntries, TableBytesPerEntry));
	const int64 BuilderBytes = AddBytes(MultiplyBytes(NumStencils, BuilderBytesPerStencil), MultiplyBytes(PreviousEntries, BuilderBytesPerEntry));
	// While cooking: the refiner throughout, the table (and while it is made its builder) until the last
	// level's stencils are copied out, and the levels as they are filled.
	const int64 CookBytes = AddBytes(AddBytes(RefinerBytes, AddBytes(TableBytes, BuilderBytes)), Memory.OutputBytes);
	// Publishing copies the levels into the asset; the package writer then holds another copy.
	const int64 PublishBytes = MultiplyBytes(Memory.OutputBytes, 3);
	Memory.PeakBytes = std::max(CookBytes, PublishBytes);
	return Memory;
}

int64 GetAvailableCookMemory()
{
	const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
	return static_cast<int64>(std::min<uint64>(std::min(Stats.AvailablePhysical, Stats.AvailableVirtual), uint64(MaxFigure)));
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
