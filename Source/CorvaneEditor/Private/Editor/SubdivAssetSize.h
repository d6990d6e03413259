#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

class USubdivInfo;

/** Byte sizes of one cooked level, as stored, and how much of it is in memory now. */
struct FSubdivLevelSize
{
	int32 Level = 0;
	int64 StencilCountsBytes = 0;
	int64 StencilOffsetsBytes = 0;
	int64 StencilIndicesBytes = 0;
	int64 StencilWeightsBytes = 0;
	int64 RefLimitPositionsBytes = 0;
	int64 RenderIndicesBytes = 0;
	int64 RenderIndicesUnweldedBytes = 0;
	int64 RenderUVsBytes = 0;
	int64 RenderVertToPointBytes = 0;
	/** Bytes held by the level's arrays in memory. */
	int64 ResidentArrayBytes = 0;
	/** Bytes of the level's bulk payloads loaded in memory. */
	int64 ResidentBulkBytes = 0;
	int32 NumStencilRefs = 0;

	int64 GetStencilBytes() const { return StencilCountsBytes + StencilOffsetsBytes + StencilIndicesBytes + StencilWeightsBytes; }
	int64 GetGeometryBytes() const
	{
		return RefLimitPositionsBytes + RenderIndicesBytes + RenderIndicesUnweldedBytes + RenderUVsBytes + RenderVertToPointBytes;
	}
	int64 GetTotalBytes() const { return GetStencilBytes() + GetGeometryBytes(); }
};

namespace SubdivAssetSize
{
	/**
	 * One row per level of Info, in level order; a released array counts the size of its payload.
	 * Loads and releases nothing. False (and no rows) for a null asset. Game thread.
	 */
	CORVANEEDITOR_TESTING_API bool Compute(const USubdivInfo* Info, TArray<FSubdivLevelSize>& OutRows);

	/** The size table of the rows with its total line and the reference growth from level to level. */
	CORVANEEDITOR_TESTING_API FString FormatTable(const TArray<FSubdivLevelSize>& Rows);
}

/** The handler of the Corvane.DumpAssetSize console command: one asset path, content-browser form accepted. */
CORVANEEDITOR_TESTING_API void DumpAssetSize(const TArray<FString>& Args);
