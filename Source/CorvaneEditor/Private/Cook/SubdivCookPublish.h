#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "SubdivInfo.h"
#include "Cook/SubdivStencilCook.h"
#include "Templates/Function.h"

/** Copies one cooked level into Dst and sets its Bounds to the box of its positions; Dst's bulk payloads are not touched. */
CORVANEEDITOR_TESTING_API void CopyCookedLevelToSubdivLevel(FSubdivLevel& Dst, const SubdivCookedLevel& Src);

/** Empties every Alembic field of Info: the stored path, mesh objects, remap and every number. */
void ClearAlembicSource(USubdivInfo& Info);

/**
 * One target index per source name: the target with the same full name, else the target whose name
 * after its last ':' equals the source's, else 0. Names compare ignoring case; the first target with
 * a name keeps it.
 */
CORVANEEDITOR_TESTING_API TArray<int32> RemapMaterialsByName(const TArray<FString>& SourceNames, const TArray<FString>& TargetNames);

/** Everything a cook publishes besides its source fields, built before the asset is touched. */
struct FSubdivCookResult
{
	/** The cage's bind-pose positions, one per cage vertex. */
	TArray<FVector3f> CagePositions;

	/** Levels 0 to MaxLevel from BuildAllLevels. */
	TArray<SubdivCookedLevel> Levels;

	/** The asset's slots: one per cage material name or per mesh slot, as the entry point chooses. */
	TArray<FSubdivMaterialSlot> MaterialSlots;

	int32 MaxLevel = 0;
};

/**
 * Whether Result may be written into Out: Out is a live asset, not a class default, and every
 * section of every level names one of Result's slots (a result without slots names none). False with
 * one line in OutError; nothing is touched either way.
 */
CORVANEEDITOR_TESTING_API bool CanPublishCook(const USubdivInfo* Out, const FSubdivCookResult& Result, FString& OutError);

/**
 * Writes Result into Out in publish order: Modify, a new CookVersion, the cage, then WriteSourceFields
 * (the entry point's own fields) and Result's material slots, MaxLevel and the stencil format, and
 * finally the levels, replaced whole so no payload of an earlier cook survives. Cannot fail; call
 * CanPublishCook first. Game thread.
 */
CORVANEEDITOR_TESTING_API void PublishCook(USubdivInfo& Out, const FSubdivCookResult& Result, TFunctionRef<void(USubdivInfo&)> WriteSourceFields);

/** One slot per name, in order, named after it and without a material. */
CORVANEEDITOR_TESTING_API TArray<FSubdivMaterialSlot> MakeNamedMaterialSlots(const TArray<FString>& Names);

/**
 * Whether Level can be cooked at all; when not, logs "<BuildLogPrefix>: BuildAllLevels failed: <reason>"
 * so an entry point refuses before it reads its source.
 */
bool IsCookableLevelOrLog(int32 Level, const TCHAR* BuildLogPrefix);

/**
 * The common end of the cook entry points: builds levels 0 to Level of Cage, then publishes them with
 * Cage's positions (moved out of Cage), MaterialSlots and WriteSourceFields into Out. A refused build
 * logs "<BuildLogPrefix>: BuildAllLevels failed: <reason>", a refused publish "<PublishLogPrefix>:
 * publish failed: <reason>", and either returns false with Out as it was. Game thread.
 */
bool BuildAndPublishCook(FSubdivCage& Cage, int32 Level, TArray<FSubdivMaterialSlot> MaterialSlots, USubdivInfo& Out,
	const TCHAR* BuildLogPrefix, const TCHAR* PublishLogPrefix, TFunctionRef<void(USubdivInfo&)> WriteSourceFields);
