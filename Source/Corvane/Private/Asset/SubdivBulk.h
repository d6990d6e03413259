#pragma once

#include "CoreMinimal.h"
#include "SubdivInfo.h"

/** Which of the level's counts fixes the element count of a bulk-paired array. */
enum class ESubdivBulkSizeRule : uint8
{
	/** NumOutVerts. */
	PerPoint,
	/** The sum of StencilCounts. */
	PerStencilWeight,
	/** 3 x NumRenderTriangles. */
	PerTriangleCorner,
	/** NumRenderVertsUnwelded. */
	PerUnweldedVertex,
};

/** One large array of FSubdivLevel and the payload that stores it. */
template <typename ElementType>
struct TSubdivBulkPair
{
	TArray<ElementType> FSubdivLevel::*Array;
	TBulkData<ElementType> FSubdivLevel::*Bulk;
	ESubdivBulkSizeRule SizeRule;
};

/**
 * Calls Visitor(Pair) for each of the nine pairs, in stream order. Saving, loading, releasing and
 * measuring all walk this one list, so the order on disk and the order of moves cannot drift apart.
 */
template <typename VisitorType>
void ForEachSubdivBulkPair(VisitorType&& Visitor)
{
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::StencilCounts, &FSubdivLevel::CountsBulk, ESubdivBulkSizeRule::PerPoint});
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::StencilOffsets, &FSubdivLevel::OffsetsBulk, ESubdivBulkSizeRule::PerPoint});
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::StencilIndices, &FSubdivLevel::IndicesBulk, ESubdivBulkSizeRule::PerStencilWeight});
	Visitor(TSubdivBulkPair<float>{&FSubdivLevel::StencilWeights, &FSubdivLevel::WeightsBulk, ESubdivBulkSizeRule::PerStencilWeight});
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::RenderIndices, &FSubdivLevel::RenderIndicesBulk, ESubdivBulkSizeRule::PerTriangleCorner});
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::RenderIndicesUnwelded, &FSubdivLevel::RenderIndicesUnweldedBulk, ESubdivBulkSizeRule::PerTriangleCorner});
	Visitor(TSubdivBulkPair<FVector2f>{&FSubdivLevel::RenderUVs, &FSubdivLevel::RenderUVsBulk, ESubdivBulkSizeRule::PerUnweldedVertex});
	Visitor(TSubdivBulkPair<int32>{&FSubdivLevel::RenderVertToPoint, &FSubdivLevel::RenderVertToPointBulk, ESubdivBulkSizeRule::PerUnweldedVertex});
	Visitor(TSubdivBulkPair<FVector3f>{&FSubdivLevel::RefLimitPositions, &FSubdivLevel::RefLimitPositionsBulk, ESubdivBulkSizeRule::PerPoint});
}

namespace SubdivBulk
{
	/**
	 * Fills an empty Array from Bulk, dropping the payload's resident copy where it can be
	 * reloaded from disk. A resident array or an empty payload is left alone. A payload that
	 * cannot be loaded, or whose size is not ExpectedNum elements, leaves the array empty with a
	 * warning naming Owner (none when bWarn is false); ExpectedNum below 0 means the level cannot say
	 * and is refused the same way. Returns whether the array holds the payload's elements afterwards.
	 */
	template <typename ElementType>
	bool LoadArrayFromBulk(TBulkData<ElementType>& Bulk, TArray<ElementType>& Array, const UObject* Owner, int64 ExpectedNum, bool bWarn = true);

	/** Whether Array can be emptied and later restored: it is empty, or its payload is loaded or loadable from disk. */
	template <typename ElementType>
	bool HasReloadableBulk(const TBulkData<ElementType>& Bulk, const TArray<ElementType>& Array)
	{
		return Array.IsEmpty() || (Bulk.GetBulkDataSize() > 0 && (Bulk.CanLoadFromDisk() || Bulk.IsBulkDataLoaded()));
	}

	/** Whether every array of the level whose payload holds data is resident: the level can be drawn as saved. */
	bool IsLevelResident(const FSubdivLevel& Level);

	/** Whether the level holds array memory and every non-empty array can be restored from its payload. */
	bool CanReleaseLevel(const FSubdivLevel& Level);

	/** Bytes the level's empty arrays take once filled from their payloads; 64-bit, read from the payload sizes alone. */
	int64 PendingArrayBytes(const FSubdivLevel& Level);

	/** Element count the level's counts give an array of SizeRule; -1 when the stencil counts are not resident. */
	int64 ExpectedElementCount(const FSubdivLevel& Level, ESubdivBulkSizeRule SizeRule);
}
