#include "SubdivInfo.h"

#include "Serialization/CustomVersion.h"
#include "Asset/SubdivBulk.h"

namespace
{
	/** Layouts of the asset's own stream, after its tagged properties. */
	struct FSubdivInfoCustomVersion
	{
		enum Type : int32
		{
			/** Stored before payloads existed: every array inline in the tagged properties. */
			BeforeBulkPayloads = 0,
			/** The nine large arrays of each level stored as bulk payloads after the properties. */
			BulkPayloads = 1,

			LatestVersion = BulkPayloads,
		};

		static const FGuid Key;
	};

	const FGuid FSubdivInfoCustomVersion::Key(0x5B3A7C21, 0x4E8D4F16, 0x9A2B6C05, 0xD7E13F88);

	// Lives as long as the runtime module's library is loaded.
	const FCustomVersionRegistration GRegisterSubdivInfoCustomVersion(
		FSubdivInfoCustomVersion::Key, FSubdivInfoCustomVersion::LatestVersion, FName(TEXT("CorvaneSubdivInfo")));

	/** Moves the nine large arrays of every level of From into the matching level of To; From's become empty. */
	void MoveBulkPairedArrays(TArray<FSubdivLevel>& From, TArray<FSubdivLevel>& To)
	{
		check(From.Num() == To.Num());
		for (int32 LevelIndex = 0; LevelIndex < From.Num(); ++LevelIndex)
		{
			ForEachSubdivBulkPair([&From, &To, LevelIndex](const auto& Pair) {
				To[LevelIndex].*Pair.Array = MoveTemp(From[LevelIndex].*Pair.Array);
			});
		}
	}

	/** Moves the nine large arrays of every level through Ar as count and memory image: for streams that stay in this process. */
	void SerializeBulkPairedArrays(FArchive& Ar, TArray<FSubdivLevel>& Levels)
	{
		for (FSubdivLevel& Level : Levels)
		{
			ForEachSubdivBulkPair([&Ar, &Level](const auto& Pair) {
				auto& Array = Level.*Pair.Array;
				const int64 ElementSize = sizeof(Array[0]);
				int32 Num = Array.Num();
				Ar << Num;
				if (Ar.IsLoading())
				{
					if (!Ar.CanHoldElements(Num, ElementSize))
					{
						Array.Empty();
						return;
					}
					Array.SetNumUninitialized(Num);
				}
				Ar.Serialize(Array.GetData(), Num * ElementSize);
			});
		}
	}
}

void USubdivInfo::PreSave(FObjectPreSaveContext SaveContext)
{
	Super::PreSave(SaveContext);
	for (FSubdivLevel& Level : Levels)
	{
		// An empty array is a level that is not resident: its payload already holds what is stored.
		ForEachSubdivBulkPair([&Level](const auto& Pair) {
			const auto& Array = Level.*Pair.Array;
			if (!Array.IsEmpty())
			{
				SubdivBulk::SetFromArray(Array, Level.*Pair.Bulk);
			}
		});
	}
}

void USubdivInfo::PostLoad()
{
	Super::PostLoad();
	for (FSubdivLevel& Level : Levels)
	{
		if (Level.Bounds.IsValid || Level.RefLimitPositions.IsEmpty())
		{
			continue;
		}
		Level.Bounds.Init();
		for (const FVector3f& Position : Level.RefLimitPositions)
		{
			Level.Bounds += Position;
		}
	}
}

void USubdivInfo::Serialize(FStructuredArchive::FRecord Record)
{
	Serialize(Record.GetUnderlyingArchive());
}

void USubdivInfo::Serialize(FArchive& Ar)
{
	Ar.UsingCustomVersion(FSubdivInfoCustomVersion::Key);
	const int32 StreamVersion = Ar.CustomVer(FSubdivInfoCustomVersion::Key);
	if (Ar.IsLoading() && StreamVersion > FSubdivInfoCustomVersion::LatestVersion)
	{
		// A newer layout read as ours would turn its payloads into garbage arrays.
		UE_LOG(LogTemp, Error, TEXT("Corvane: '%s' was stored by a newer build (asset version %d, this build reads up to %d) -- not loaded."),
			*GetName(), StreamVersion, static_cast<int32>(FSubdivInfoCustomVersion::LatestVersion));
		Ar.SetError();
		return;
	}

	// A package keeps the large arrays only in its payloads, so they leave the tagged stream; a duplicate
	// or an undo record carries them after it, because a tagged property holds at most 2 GiB and a high
	// level's arrays pass that.
	const bool bArraysBesideProperties = (Ar.GetPortFlags() & PPF_Duplicate) != 0 || Ar.IsTransacting();
	if (Ar.IsSaving() && (Ar.GetLinker() != nullptr || bArraysBesideProperties))
	{
		TArray<FSubdivLevel> Stash;
		Stash.SetNum(Levels.Num());
		MoveBulkPairedArrays(Levels, Stash);
		Super::Serialize(Ar);
		MoveBulkPairedArrays(Stash, Levels);
	}
	else
	{
		Super::Serialize(Ar);
	}
	if (bArraysBesideProperties && !Ar.IsError())
	{
		SerializeBulkPairedArrays(Ar, Levels);
	}

	// Undo leaves the payloads as they are.
	const bool bStreamHasPayloads = Ar.IsSaving() || StreamVersion >= FSubdivInfoCustomVersion::BulkPayloads;
	if (!bStreamHasPayloads || Ar.IsTransacting() || Ar.IsError())
	{
		return;
	}
	for (FSubdivLevel& Level : Levels)
	{
		ForEachSubdivBulkPair([this, &Ar, &Level](const auto& Pair) {
			auto& Bulk = Level.*Pair.Bulk;
			if (Ar.IsSaving())
			{
				Bulk.ClearBulkDataFlags(BULKDATA_ForceInlinePayload);
				Bulk.SetBulkDataFlags(BULKDATA_Force_NOT_InlinePayload);
			}
			Bulk.Serialize(Ar, this, false, Bulk.GetElementSize(), EFileRegionType::None);
		});
	}
}
