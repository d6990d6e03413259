#pragma once

#include "CoreMinimal.h"

#include <atomic>
#include <mutex>

/**
 * What FRHITestControl reports: misuse the RHI refused, the validation layer's errors and per-run
 * counters. Guarded because the validation layer may call back from any thread.
 */
struct FRHIControlState
{
	std::mutex Mutex;
	TArray<FString> UsageErrors;
	TArray<FString> ValidationErrors;
	int32 Dispatches = 0;
	int32 Transitions = 0;
	int32 Submissions = 0;
	int32 MemoryAllocations = 0;
	int32 RenderPassSplits = 0;
	int32 Draws = 0;
	std::atomic<int32> LiveBuffers{0};
	std::atomic<int32> LiveViews{0};
	std::atomic<int32> LiveTextures{0};
	/** Buffer read-backs still to lose their copy, as a lost device would. */
	std::atomic<int32> PendingLostBufferReadbacks{0};
	/** Buffer read-backs that still copy before the pending losses begin. */
	std::atomic<int32> PendingKeptBufferReadbacks{0};
	bool bValidation = false;
};

extern FRHIControlState GRHIControl;

/** Misuse is fatal in the engine; here it is logged and counted so a test can see every instance. */
void ReportUsageError(const FString& Message);
/** An error of the Vulkan validation layer, logged and counted. */
void ReportValidationError(const FString& Message);
