#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

struct FSubdivLevelSizes;

/**
 * The memory of a cook of levels 0..MaxLevel, bounded from the cage's level sizes before anything is
 * refined. Figures saturate far below INT64_MAX instead of wrapping.
 */
struct FSubdivCookMemory
{
	/** Bytes of the cooked levels' tables and render data: what the asset holds and its package stores. */
	int64 OutputBytes = 0;

	/**
	 * Upper bound of the bytes held at once above what the process held before: the refiner, the
	 * stencil table while it is built and the levels during the cook, then the levels twice while they
	 * are published, then once more while the package is written.
	 */
	int64 PeakBytes = 0;
};

/** OutputBytes and PeakBytes of a cook whose levels have Sizes (from EstimateLevelSizes, level 0 first). */
CORVANEEDITOR_TESTING_API FSubdivCookMemory EstimateCookMemory(const TArray<FSubdivLevelSizes>& Sizes);

/**
 * Refuses a cook to MaxLevel whose PeakBytes exceed AvailableBytes: false with one line giving the
 * level, the peak, the output size and the available bytes in binary units.
 */
CORVANEEDITOR_TESTING_API bool CanHoldCook(int32 MaxLevel, const FSubdivCookMemory& Memory, int64 AvailableBytes, FString& OutError);

/**
 * Bytes the package of a static mesh baked from a level of Sizes holds at the least: its mesh
 * description (a position per vertex; per triangle corner an instance with its vertex, normal and
 * UV; per triangle its corners and polygon group) and its render data (a position per vertex, an
 * index per triangle corner). Saturates far below INT64_MAX.
 */
CORVANEEDITOR_TESTING_API int64 EstimateStaticBakePackageBytes(const FSubdivLevelSizes& Sizes);

/**
 * Refuses a bake of Level whose package needs more than a package file holds (its offsets are
 * int32): false with one line giving the level and both sizes in binary units.
 */
CORVANEEDITOR_TESTING_API bool CanHoldStaticBakePackage(int32 Level, int64 PackageBytes, FString& OutError);
