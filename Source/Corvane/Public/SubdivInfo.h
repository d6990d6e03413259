#pragma once

#include "CoreMinimal.h"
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
};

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
};
