#pragma once

#include "CoreMinimal.h"

/** Image helpers for what the renderer reads back. */
class RENDERER_API FImageUtils
{
public:
	/**
	 * Compresses ImageWidth x ImageHeight pixels (rows from the top) into PNG bytes; DstData is empty
	 * when SrcData does not hold exactly that many pixels. Any thread.
	 */
	static void PNGCompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData);
};
