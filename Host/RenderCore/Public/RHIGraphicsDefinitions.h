#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

/**
 * The draw-side vocabulary that vertex factories and mesh batches name. How a vertex stream is laid
 * out and what a draw's primitives are belong to the RHI (RHIDefinitions.h); how long a uniform
 * buffer's contents live is named here.
 */

/** How long a uniform buffer's contents stay valid. */
enum EUniformBufferUsage
{
	UniformBuffer_SingleDraw = 0,
	UniformBuffer_SingleFrame,
	UniformBuffer_MultiFrame,
};
