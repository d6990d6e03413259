#pragma once

#include "CoreMinimal.h"
#include "Serialization/BulkData.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPtr.h"

#include "SubdivInfo.generated.h"

class UMaterialInterface;
class USkeletalMesh;

/** A contiguous run of render triangles sharing one material slot. */
USTRUCT(BlueprintType)
struct FSubdivSection
{
	GENERATED_BODY()

	/** Index into USubdivInfo::MaterialSlots. */
	UPROPERTY()
	int32 MaterialIndex = 0;

	/** First index into RenderIndicesUnwelded: the first triangle times 3. */
	UPROPERTY()
	int32 FirstIndex = 0;

	UPROPERTY()
	int32 NumTriangles = 0;

	bool operator==(const FSubdivSection& Other) const = default;
};

/**
 * One subdivision level: compressed-row stencils over the level below (level 0: identity over the
 * cage), the level's bind-pose points and its render topology.
 */
USTRUCT(BlueprintType)
struct FSubdivLevel
{
	GENERATED_BODY()

	/** Per output vertex: number of stencil weights. */
	UPROPERTY()
	TArray<int32> StencilCounts;

	/** Per output vertex: first entry in StencilIndices / StencilWeights. */
	UPROPERTY()
	TArray<int32> StencilOffsets;

	/** Source vertex of each weight, in the level below. */
	UPROPERTY()
	TArray<int32> StencilIndices;

	UPROPERTY()
	TArray<float> StencilWeights;

	/** Number of vertices (points) of this level. */
	UPROPERTY()
	int32 NumOutVerts = 0;

	/** Welded triangles over the level's points, used to accumulate normals. */
	UPROPERTY()
	TArray<int32> RenderIndices;

	UPROPERTY()
	int32 NumRenderTriangles = 0;

	/** The level's points computed on the CPU from the bind-pose cage. */
	UPROPERTY()
	TArray<FVector3f> RefLimitPositions;

	/** Bind-pose bounding box of RefLimitPositions; invalid on assets stored before it existed. */
	UPROPERTY()
	FBox3f Bounds = FBox3f(ForceInit);

	/** Face-varying UV0 of each unwelded (per-UV-corner) render vertex. */
	UPROPERTY()
	TArray<FVector2f> RenderUVs;

	/** Welded point of each unwelded render vertex. */
	UPROPERTY()
	TArray<int32> RenderVertToPoint;

	/** Triangles over the unwelded render vertices, grouped by section. */
	UPROPERTY()
	TArray<int32> RenderIndicesUnwelded;

	UPROPERTY()
	int32 NumRenderVertsUnwelded = 0;

	/** Material runs over RenderIndicesUnwelded; their triangles add up to NumRenderTriangles. */
	UPROPERTY()
	TArray<FSubdivSection> Sections;

	// The stored form of the nine large arrays, one payload per array, in stream order. A loaded
	// level keeps only these; the arrays are refilled from them on demand.

	TBulkData<int32> CountsBulk;
	TBulkData<int32> OffsetsBulk;
	TBulkData<int32> IndicesBulk;
	TBulkData<float> WeightsBulk;
	TBulkData<int32> RenderIndicesBulk;
	TBulkData<int32> RenderIndicesUnweldedBulk;
	TBulkData<FVector2f> RenderUVsBulk;
	TBulkData<int32> RenderVertToPointBulk;
	TBulkData<FVector3f> RefLimitPositionsBulk;
};

namespace SubdivBulk
{
	/**
	 * Makes Bulk hold exactly the elements of Array (Array.Num() x sizeof(T) bytes, its memory
	 * image). Game thread; the payload must not be locked elsewhere.
	 */
	template <typename T>
	void SetFromArray(const TArray<T>& Array, TBulkData<T>& Bulk)
	{
		// The old payload is replaced whole, so it is dropped rather than read back from disk first.
		Bulk.RemoveBulkData();
		Bulk.Lock(LOCK_READ_WRITE);
		T* Dest = Bulk.Realloc(Array.Num());
		FMemory::Memcpy(Dest, Array.GetData(), static_cast<SIZE_T>(Array.Num()) * sizeof(T));
		Bulk.Unlock();
	}

	/** Bytes held by the level's nine bulk-paired arrays (element counts, not capacity); sections are not counted. */
	CORVANE_API int64 ResidentArrayBytes(const FSubdivLevel& Level);

	/** Bytes of the level's payloads whose data is loaded in memory; never loads anything. */
	CORVANE_API int64 ResidentBulkBytes(const FSubdivLevel& Level);
}

/** A named material slot of a cooked asset. */
USTRUCT(BlueprintType)
struct FSubdivMaterialSlot
{
	GENERATED_BODY()

	/** The name the source authored: an Alembic face set or material tag, an FBX material or a skeletal mesh slot. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	FName SlotName;

	/** The material drawn for this slot, shared by every component using the asset. */
	UPROPERTY(EditAnywhere, Category = "Subdiv")
	TSoftObjectPtr<UMaterialInterface> Material;
};

/**
 * A cooked Catmull-Clark subdivision asset: the bind-pose cage and, for every level up to
 * MaxLevel, stencil tables and render topology. Only the cook entry points write its fields.
 */
UCLASS(BlueprintType)
class CORVANE_API USubdivInfo : public UObject
{
	GENERATED_BODY()

public:
	/** Each level's stencils address the level directly below; every cook writes it. */
	static constexpr int32 CurrentStencilFormatVersion = 2;

	/** Layout of the stencil tables: 2 = level to level, 1 = every level over the cage, 0 = never cooked. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 StencilFormatVersion = 0;

	/** The base cage at bind pose, in engine cage space. */
	UPROPERTY()
	TArray<FVector3f> CageVertices;

	/** Number of cage vertices. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 NumCageVertices = 0;

	/** FBX file the cage came from (FBX and skeletal cooks). */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	FString SourceFbxPath;

	/** Alembic cache the cage came from, as stored; non-empty marks the asset as Alembic-sourced. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	FString SourceAlembicPath;

	/** Full archive path of every mesh read, in cook order; the runtime opens them by name. */
	UPROPERTY()
	TArray<FString> AlembicMeshObjects;

	/** Per cage vertex: index into the concatenation of all meshes' raw point arrays. */
	UPROPERTY()
	TArray<int32> AlembicPointRemap;

	/** Expected length of that concatenation; a mismatch in a frame means the file was re-exported. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 AlembicNumRawPoints = 0;

	/** Frames per second of a uniformly sampled cache; 0 means unknown (non-uniform sampling). */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	float AlembicFrameRate = 0.0f;

	/** Time in seconds of sample 0. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	double AlembicStartTime = 0.0;

	/** Number of samples of the cache. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 AlembicNumSamples = 0;

	/** First frame number in the cache's own numbering. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 AlembicStartFrame = 0;

	/** Last frame number in the cache's own numbering. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 AlembicEndFrame = 0;

	/** Highest cooked level; Levels holds levels 0 to MaxLevel. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 MaxLevel = 0;

	/** Index in the array is the level: 0 is the cage (identity stencils). */
	UPROPERTY()
	TArray<FSubdivLevel> Levels;

	/** Counts re-cooks of the tables since this object was made or loaded; never stored. */
	int32 TablesChangeCount = 0;

	/** Per cage vertex: a render vertex of the source skeletal mesh's LOD 0 at the same bind-pose position. */
	UPROPERTY()
	TArray<int32> CtrlPointToRenderVertex;

	/** Render vertex count of the source mesh's LOD 0 at cook time. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	int32 NumRenderVertices = 0;

	/** Negate the GPU-computed normals at render time. */
	UPROPERTY()
	bool bFlipNormals = false;

	/** The skeletal mesh that CtrlPointToRenderVertex indexes into. */
	UPROPERTY(VisibleAnywhere, Category = "Subdiv")
	TSoftObjectPtr<USkeletalMesh> SourceSkeletalMesh;

	/** Named material slots, indexed by FSubdivSection::MaterialIndex. */
	UPROPERTY(EditAnywhere, EditFixedSize, Category = "Subdiv")
	TArray<FSubdivMaterialSlot> MaterialSlots;

	/** Identity of the last cook that wrote the asset's content. */
	UPROPERTY()
	FGuid CookVersion;

	/** Tells the runtime that the stencil tables were re-cooked. */
	void MarkTablesChanged() { ++TablesChangeCount; }

	//~ Begin UObject Interface
	/** Copies every resident array into its payload; an empty array leaves its payload as it is. */
	virtual void PreSave(FObjectPreSaveContext SaveContext) override;
	/** Fills the box of every level stored before Bounds existed, where its positions are resident. */
	virtual void PostLoad() override;
	virtual void Serialize(FStructuredArchive::FRecord Record) override;
	/**
	 * A package save stores the tagged properties without the nine large arrays of each level,
	 * then every level's payloads; a duplication or a transaction stores those arrays after the
	 * tagged properties, so a copy or an undo record may pass 2 GiB; other archives keep the arrays
	 * inline. Transactions never touch payloads. A stream written by a newer build is refused with the archive's error set.
	 */
	virtual void Serialize(FArchive& Ar) override;
	/** Adds the loaded payload bytes of every level to the base accounting; loads nothing. */
	virtual void GetResourceSizeEx(FResourceSizeEx& CumulativeResourceSize) override;
	//~ End UObject Interface

	/**
	 * Refills, from their payloads, the arrays needed to draw Level: levels 1 to Level (clamped to
	 * the top level), or level 0 alone for a request of 0 or below. Resident arrays are kept. A level is
	 * loaded whole or not at all: a payload that cannot be loaded, or does not match the level's counts,
	 * leaves every array of its level that a payload can restore empty, with a warning the first time.
	 * Game thread.
	 */
	void EnsureLevelsLoaded(int32 Level);

	/** Whether every level that drawing Level needs (as EnsureLevelsLoaded counts them) holds each array its payloads store. */
	bool AreLevelsLoaded(int32 Level) const;

	/**
	 * Empties and frees the arrays of every level above Level (never level 0) whose arrays can all
	 * be restored from payloads, and drops the payloads' memory where they can be reloaded from
	 * disk. Returns the array bytes released. Game thread; flush rendering commands first.
	 */
	int64 ReleaseLevelsAbove(int32 Level);

	/** Whether ReleaseLevelsAbove(Level) would release anything; changes nothing. */
	bool HasReleasableLevels(int32 Level) const;

private:
	/** Levels whose refused payloads were reported and have not loaded since; never stored. */
	TSet<int32> LevelsReportedUnloadable;
};
