#include "SubdivInfo.h"

#include "Asset/SubdivBulk.h"
#include "SubdivProcessMemory.h"

namespace
{
	/** Empties the arrays that payloads can restore and drops the payload memory that disk can give back. */
	void ReleaseRestorableArrays(FSubdivLevel& Level)
	{
		ForEachSubdivBulkPair([&Level](const auto& Pair) {
			auto& Array = Level.*Pair.Array;
			auto& Bulk = Level.*Pair.Bulk;
			if (SubdivBulk::HasReloadableBulk(Bulk, Array))
			{
				Array.Empty();
				if (Bulk.CanLoadFromDisk())
				{
					Bulk.UnloadBulkData();
				}
			}
		});
	}

	/** Whether the process can take the memory the level's empty arrays need; warns naming the level otherwise. */
	bool CanHoldLevelArrays(const FSubdivLevel& Level, int32 LevelIndex, const UObject* Owner, bool bWarn)
	{
		const int64 NeededBytes = SubdivBulk::PendingArrayBytes(Level);
		const int64 AvailableBytes = GetSubdivAvailableProcessMemory();
		if (NeededBytes <= AvailableBytes)
		{
			return true;
		}
		if (bWarn)
		{
			UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' level %d needs %s of memory to load, more than the %s this process can have -- level left unloaded."),
				Owner ? *Owner->GetName() : TEXT("None"), LevelIndex, *FText::AsMemory(static_cast<uint64>(NeededBytes)).ToString(),
				*FText::AsMemory(static_cast<uint64>(AvailableBytes)).ToString());
		}
		return false;
	}

	/**
	 * Refills every empty array of the level from its payload; each pair is tried whatever the others
	 * do, so every refusal is reported. A level is loaded whole or not at all: after a refusal the
	 * arrays payloads can restore are released again, and a level whose arrays need more memory than
	 * the process can have is refused before anything is taken for them. Returns whether the level is resident.
	 */
	bool LoadLevelFromBulk(FSubdivLevel& Level, int32 LevelIndex, const UObject* Owner, bool bWarn)
	{
		if (!CanHoldLevelArrays(Level, LevelIndex, Owner, bWarn))
		{
			ReleaseRestorableArrays(Level);
			return false;
		}
		// Counts come first in the table, so the weight total is taken from resident counts, once
		// for both stencil arrays that need it.
		bool bHasWeightTotal = false;
		int64 WeightTotal = 0;
		bool bRefused = false;
		ForEachSubdivBulkPair([&Level, Owner, bWarn, &bHasWeightTotal, &WeightTotal, &bRefused](const auto& Pair) {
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
			const bool bHasPayload = (Level.*Pair.Bulk).GetBulkDataSize() > 0;
			if (!SubdivBulk::LoadArrayFromBulk(Level.*Pair.Bulk, Level.*Pair.Array, Owner, ExpectedNum, bWarn) && bHasPayload)
			{
				bRefused = true;
			}
		});
		if (bRefused)
		{
			// Drawing a level with some of its arrays would index past the ones missing.
			ReleaseRestorableArrays(Level);
		}
		return !bRefused;
	}

	/** Levels whose stencils drawing Level runs: 1 to Level (clamped to the top), or level 0 alone for 0 or below. */
	void GetLevelsToDraw(const USubdivInfo& Info, int32 Level, int32& OutFirst, int32& OutLast)
	{
		const int32 TopLevel = FMath::Min(Level, Info.Levels.Num() - 1);
		OutFirst = TopLevel >= 1 ? 1 : 0;
		OutLast = FMath::Max(TopLevel, 0);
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
	int32 FirstLevel = 0;
	int32 LastLevel = 0;
	GetLevelsToDraw(*this, Level, FirstLevel, LastLevel);
	for (int32 LevelIndex = FirstLevel; LevelIndex <= LastLevel; ++LevelIndex)
	{
		// Every caller that shows the level asks again; a refusal already reported stays quiet.
		const bool bReported = LevelsReportedUnloadable.Contains(LevelIndex);
		if (LoadLevelFromBulk(Levels[LevelIndex], LevelIndex, this, !bReported))
		{
			LevelsReportedUnloadable.Remove(LevelIndex);
		}
		else
		{
			LevelsReportedUnloadable.Add(LevelIndex);
		}
	}
}

bool USubdivInfo::AreLevelsLoaded(int32 Level) const
{
	if (Levels.IsEmpty())
	{
		return false;
	}
	int32 FirstLevel = 0;
	int32 LastLevel = 0;
	GetLevelsToDraw(*this, Level, FirstLevel, LastLevel);
	for (int32 LevelIndex = FirstLevel; LevelIndex <= LastLevel; ++LevelIndex)
	{
		if (!SubdivBulk::IsLevelResident(Levels[LevelIndex]))
		{
			return false;
		}
	}
	return true;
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
