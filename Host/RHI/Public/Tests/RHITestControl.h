#pragma once

#include "CoreMinimal.h"

/**
 * Test control: what the RHI refused and what the Vulkan validation layer reported since the last
 * Reset, plus per-run counters. Nothing under Source/ includes it.
 */
struct RHI_API FRHITestControl
{
	/** Misuse the engine would stop on: wrong transition "before", wrong state at use, oversized dispatch... */
	static int32 GetUsageErrorCount();
	static TArray<FString> GetUsageErrors();
	/** Errors reported by VK_LAYER_KHRONOS_validation. */
	static int32 GetValidationErrorCount();
	static TArray<FString> GetValidationErrors();
	/** Whether the validation layer is active in the current device. */
	static bool IsValidationEnabled();
	/** Whether the Vulkan loader offers VK_LAYER_KHRONOS_validation, with or without a device. */
	static bool IsValidationLayerInstalled();

	static int32 GetDispatchCount();
	static int32 GetDrawCount();
	/** Render passes ended and begun again because a submission's descriptor pool filled inside them. */
	static int32 GetRenderPassSplitCount();
	/** Command buffers handed to the queue; a frame cut short by a full descriptor pool takes more than one. */
	static int32 GetSubmissionCount();
	static int32 GetTransitionCount();
	/** Device memory allocations (vkAllocateMemory): resources, read-back memory, and upload memory when the ring grows. */
	static int32 GetMemoryAllocationCount();
	/** Bytes of the upload ring that write-locks, initial data and constants go through. */
	static uint64 GetUploadRingCapacity();
	static int32 GetLiveBufferCount();
	static int32 GetLiveViewCount();
	static int32 GetLiveTextureCount();

	/**
	 * The next Count buffer read-backs copy nothing and never become ready, as after a lost device: their
	 * lock finds no data. Reset clears what is left.
	 */
	static void LoseNextBufferReadbacks(int32 Count);
	/** As LoseNextBufferReadbacks, after the next NumKept buffer read-backs have copied as usual. */
	static void LoseBufferReadbacksAfter(int32 NumKept, int32 Count);

	/** Clears the errors and counters (not the live counts). */
	static void Reset();
};
