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
 * Bytes this process can still take: the smaller of the physical memory the system has available
 * and what its address-space limit (RLIMIT_AS) leaves. Any thread.
 */
CORVANEEDITOR_TESTING_API int64 GetAvailableCookMemory();

/**
 * Refuses a cook to MaxLevel whose PeakBytes exceed AvailableBytes: false with one line giving the
 * level, the peak, the output size and the available bytes in binary units.
 */
CORVANEEDITOR_TESTING_API bool CanHoldCook(int32 MaxLevel, const FSubdivCookMemory& Memory, int64 AvailableBytes, FString& OutError);
