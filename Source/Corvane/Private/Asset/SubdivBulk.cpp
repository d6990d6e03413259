/*
 * Moves a subdivision level's arrays between their bulk payloads and resident TArrays, and reports
 * on that state. LoadArrayFromBulk fills an empty array from its payload only when the payload's
 * byte size matches the element count that ExpectedElementCount derives from the level's resident
 * counts. The other queries walk every array/payload pair through ForEachSubdivBulkPair to tell
 * whether a level is resident or can be released, and how many bytes are pending or held.
 */
#include "Asset/SubdivBulk.h"

#include <limits>

namespace SubdivBulk
{
	template <typename ElementType>
	bool LoadArrayFromBulk(TBulkData<ElementType>& Bulk, TArray<ElementType>& Array, const UObject* Owner, int64 ExpectedNum, bool bWarn)
	{
		// A resident array may hold edits newer than its payload; an empty payload has nothing to give.
		if (!Array.IsEmpty())
		{
			return true;
		}
		const int64 PayloadBytes = Bulk.GetBulkDataSize();
		if (PayloadBytes == 0)
		{
			return false;
		}
		const FString OwnerName = Owner ? Owner->GetName() : FString(TEXT("None"));
		constexpr int64 ElementBytes = static_cast<int64>(sizeof(ElementType));
		// Checked before reading: a payload of the wrong length belongs to another cook, and a
		// short array would send the evaluation out of bounds.
		if (ExpectedNum < 0)
		{
			// A negative count is the INDEX_NONE that ExpectedElementCount returns when the
			// stencil counts do not cover every output vertex.
			if (bWarn)
			{
				UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' stencil payload left unloaded: the level's stencil counts are not resident to check it against."),
					*OwnerName);
			}
			return false;
		}
		// For example, 100 FVector3f elements of 12 bytes need exactly 1200 bytes; the int32 bound
		// keeps the cast below from truncating.
		if (PayloadBytes != ExpectedNum * ElementBytes || ExpectedNum > std::numeric_limits<int32>::max())
		{
			if (bWarn)
			{
				UE_LOG(LogTemp, Warning,
					TEXT("Corvane: '%s' bulk payload holds %lld bytes where the level's counts need %lld -- level left unloaded. Check the asset's .ubulk sidecar belongs to this asset."),
					*OwnerName, PayloadBytes, ExpectedNum * ElementBytes);
			}
			return false;
		}

		// The payload lands in the array itself, read from disk when it is not resident; the payload
		// keeps its own copy unless it can read it from disk again.
		Array.SetNumUninitialized(static_cast<int32>(ExpectedNum));
		void* Destination = Array.GetData();
		Bulk.GetCopy(&Destination, true);
		if (Destination == nullptr)
		{
			// Emptied so the array reads as not loaded again and a later call retries the load.
			Array.Empty();
			if (bWarn)
			{
				UE_LOG(LogTemp, Warning,
					TEXT("Corvane: '%s' bulk payload could not be loaded (%lld bytes expected) -- level left unloaded. Check the asset's .ubulk sidecar is present."),
					*OwnerName, PayloadBytes);
			}
			return false;
		}
		return true;
	}

	// The template body lives only here, so these four element types are the only ones other files
	// can call it with.
	template bool LoadArrayFromBulk<int32>(TBulkData<int32>&, TArray<int32>&, const UObject*, int64, bool);
	template bool LoadArrayFromBulk<float>(TBulkData<float>&, TArray<float>&, const UObject*, int64, bool);
	template bool LoadArrayFromBulk<FVector2f>(TBulkData<FVector2f>&, TArray<FVector2f>&, const UObject*, int64, bool);
	template bool LoadArrayFromBulk<FVector3f>(TBulkData<FVector3f>&, TArray<FVector3f>&, const UObject*, int64, bool);

	int64 ExpectedElementCount(const FSubdivLevel& Level, ESubdivBulkSizeRule SizeRule)
	{
		switch (SizeRule)
		{
		case ESubdivBulkSizeRule::PerPoint:
			return Level.NumOutVerts;
		case ESubdivBulkSizeRule::PerTriangleCorner:
			// Three corners per triangle, widened to int64 so a large triangle count cannot
			// overflow int32.
			return 3 * static_cast<int64>(Level.NumRenderTriangles);
		case ESubdivBulkSizeRule::PerUnweldedVertex:
			return Level.NumRenderVertsUnwelded;
		case ESubdivBulkSizeRule::PerStencilWeight:
			break;
		}
		// Weights are counted from one stencil count per output vertex; without that the size is
		// unknown. Counts {4,3,5} give 12 weights.
		if (Level.StencilCounts.Num() != Level.NumOutVerts)
		{
			return INDEX_NONE;
		}
		int64 NumWeights = 0;
		const int32* Counts = Level.StencilCounts.GetData();
		for (int32 Vert = 0; Vert < Level.StencilCounts.Num(); ++Vert)
		{
			NumWeights += Counts[Vert];
		}
		return NumWeights;
	}

	bool IsLevelResident(const FSubdivLevel& Level)
	{
		bool bResident = true;
		ForEachSubdivBulkPair([&Level, &bResident](const auto& Pair) {
			// A pair counts as resident when it has no payload or its array is already filled.
			bResident = bResident && ((Level.*Pair.Bulk).GetBulkDataSize() == 0 || !(Level.*Pair.Array).IsEmpty());
		});
		return bResident;
	}

	bool CanReleaseLevel(const FSubdivLevel& Level)
	{
		bool bAllReloadable = true;
		ForEachSubdivBulkPair([&Level, &bAllReloadable](const auto& Pair) {
			bAllReloadable = bAllReloadable && HasReloadableBulk(Level.*Pair.Bulk, Level.*Pair.Array);
		});
		// A level is releasable only when every payload can be read again and it holds at least
		// one resident byte.
		return bAllReloadable && ResidentArrayBytes(Level) > 0;
	}

	int64 PendingArrayBytes(const FSubdivLevel& Level)
	{
		int64 Bytes = 0;
		ForEachSubdivBulkPair([&Level, &Bytes](const auto& Pair) {
			// Only arrays not yet filled still wait on their payload's bytes.
			if ((Level.*Pair.Array).IsEmpty())
			{
				Bytes += (Level.*Pair.Bulk).GetBulkDataSize();
			}
		});
		return Bytes;
	}

	int64 ResidentArrayBytes(const FSubdivLevel& Level)
	{
		int64 Bytes = 0;
		ForEachSubdivBulkPair([&Level, &Bytes](const auto& Pair) {
			const auto& Array = Level.*Pair.Array;
			Bytes += static_cast<int64>(Array.Num()) * static_cast<int64>(Array.GetTypeSize());
		});
		return Bytes;
	}

	int64 ResidentBulkBytes(const FSubdivLevel& Level)
	{
		int64 Bytes = 0;
		ForEachSubdivBulkPair([&Level, &Bytes](const auto& Pair) {
			const FBulkData& Bulk = Level.*Pair.Bulk;
			// Payload bytes count only while they are loaded in memory.
			Bytes += Bulk.IsBulkDataLoaded() ? Bulk.GetBulkDataSize() : 0;
		});
		return Bytes;
	}
}
