#pragma once

#include "CoreMinimal.h"

/** The cage gather kernel run once on arrays of the caller, for inspection; the frame's gather is the evaluation pass. */
class CORVANE_API FSubdivGatherCage
{
public:
	/**
	 * OutCage (replaced) = three floats per entry of CtrlToRender: cage point i takes render vertex
	 * CtrlToRender[i] of CachedPositions (three floats per render vertex). False, OutCage untouched,
	 * for an empty map, empty positions or a length that is not a multiple of 3, a map entry naming no
	 * render vertex, or a failed read-back (logged). Game thread; flushes rendering commands.
	 */
	static bool DebugGather(const TArray<float>& CachedPositions, const TArray<int32>& CtrlToRender, TArray<float>& OutCage);
};
