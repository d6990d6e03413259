#include "SubdivInfo.h"

#include "Asset/SubdivBulk.h"

namespace
{
	/** Refills every empty array of the level from its payload; each pair is tried whatever the others do. */
	void LoadLevelFromBulk(FSubdivLevel& Level, const UObject* Owner)
	{
		// Counts come first in the table, so the weight total is taken from resident counts, once
		// for both stencil arrays that need it.
		bool bHasWeightTotal = false;
		int64 WeightTotal = 0;
		ForEachSubdivBulkPair([&Level, Owner, &bHasWeightTotal, &WeightTotal](const auto& Pair) {
			int64 ExpectedNum = 0;
			if (Pair.SizeRule != ESubdivBulkSizeRule::PerStencilWeight)
			{
				ExpectedNum = SubdivBulk::ExpectedElementCount(Level, Pair.SizeRule);
			}
			else
			{
				if (!bHasWeightTotal)
				{
					WeightTotal = SubdivBulk::ExpectedElementCount(Level, Pair.SizeRule);
					bHasWeightTotal = true;
				}
				ExpectedNum = WeightTotal;
			}
			SubdivBulk::LoadArrayFromBulk(Level.*Pair.Bulk, Level.*Pair.Array, Owner, ExpectedNum);
		});
	}

	/** The first level above Level, never level 0; in 64 bits, so the top of int32 has none above it rather than wrapping. */
	int64 FirstLevelAbove(int32 Level)
	{
		return FMath::Max<int64>(int64(Level) + 1, 1);
	}

	/** Empties and frees the level's arrays and drops the payload memory that disk can give back. */
	void ReleaseLevel(FSubdivLevel& Level)
	{
		ForEachSubdivBulkPair([&Level](const auto& Pair) {
			(Level.*Pair.Array).Empty();
			auto& Bulk = Level.*Pair.Bulk;
			if (Bulk.CanLoadFromDisk())
			{
				Bulk.UnloadBulkData();
			}
		});
	}
}

void USubdivInfo::EnsureLevelsLoaded(int32 Level)
{
	if (Levels.IsEmpty())
	{
		return;
	}
	// Drawing level L starts from the cage vertices, so it needs the stencils of levels 1 to L only.
	const int32 TopLevel = FMath::Min(Level, Levels.Num() - 1);
	const int32 FirstLevel = TopLevel >= 1 ? 1 : 0;
	const int32 LastLevel = FMath::Max(TopLevel, 0);
	for (int32 LevelIndex = FirstLevel; LevelIndex <= LastLevel; ++LevelIndex)
	{
		LoadLevelFromBulk(Levels[LevelIndex], this);
	}
}

int64 USubdivInfo::ReleaseLevelsAbove(int32 Level)
{
	int64 ReleasedBytes = 0;
	for (int64 LevelIndex = FirstLevelAbove(Level); LevelIndex < Levels.Num(); ++LevelIndex)
	{
		FSubdivLevel& Candidate = Levels[int32(LevelIndex)];
		if (SubdivBulk::CanReleaseLevel(Candidate))
		{
			ReleasedBytes += SubdivBulk::ResidentArrayBytes(Candidate);
			ReleaseLevel(Candidate);
		}
	}
	return ReleasedBytes;
}

bool USubdivInfo::HasReleasableLevels(int32 Level) const
{
	for (int64 LevelIndex = FirstLevelAbove(Level); LevelIndex < Levels.Num(); ++LevelIndex)
	{
		if (SubdivBulk::CanReleaseLevel(Levels[int32(LevelIndex)]))
		{
			return true;
		}
	}
	return false;
}

void USubdivInfo::GetResourceSizeEx(FResourceSizeEx& CumulativeResourceSize)
{
	Super::GetResourceSizeEx(CumulativeResourceSize);
	for (const FSubdivLevel& Level : Levels)
	{
		CumulativeResourceSize.AddDedicatedSystemMemoryBytes(static_cast<SIZE_T>(SubdivBulk::ResidentBulkBytes(Level)));
	}
}
