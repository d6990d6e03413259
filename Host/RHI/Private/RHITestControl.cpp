/*
 * Implements the test queries over the single GRHIControl state. Error lists and plain counters
 * are read and written under its mutex. Live-object counts and the scheduled read-back losses are
 * atomics and are touched without the lock. Reset clears the errors, counters and pending losses
 * for the next run.
 */
#include "Tests/RHITestControl.h"

#include "RHI.h"
#include "RHIControl.h"
#include "VulkanDynamicRHI.h"

FRHIControlState GRHIControl;

// The message is logged first and then appended under the lock, so reports may come from any
// thread.
void ReportUsageError(const FString& Message)
{
	UE_LOG(LogRHI, Error, TEXT("%s"), *Message);
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	GRHIControl.UsageErrors.Add(Message);
}

void ReportValidationError(const FString& Message)
{
	UE_LOG(LogRHI, Error, TEXT("Vulkan validation: %s"), *Message);
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	GRHIControl.ValidationErrors.Add(Message);
}

int32 FRHITestControl::GetUsageErrorCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.UsageErrors.Num();
}

TArray<FString> FRHITestControl::GetUsageErrors()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	// Returns a copy made under the lock, so the caller's list does not change while it reads.
	return GRHIControl.UsageErrors;
}

int32 FRHITestControl::GetValidationErrorCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.ValidationErrors.Num();
}

TArray<FString> FRHITestControl::GetValidationErrors()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.ValidationErrors;
}

// Returns false when no Vulkan RHI exists, even if bValidation is set.
bool FRHITestControl::IsValidationEnabled() { return GVulkanRHI && GRHIControl.bValidation; }
bool FRHITestControl::IsValidationLayerInstalled() { return IsVulkanValidationLayerInstalled(); }

int32 FRHITestControl::GetDispatchCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.Dispatches;
}

int32 FRHITestControl::GetSubmissionCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.Submissions;
}

int32 FRHITestControl::GetMemoryAllocationCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.MemoryAllocations;
}

// Returns 0 when no Vulkan RHI exists.
uint64 FRHITestControl::GetUploadRingCapacity() { return GVulkanRHI ? uint64(GVulkanRHI->UploadRing.GetCapacity()) : 0; }

int32 FRHITestControl::GetDrawCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.Draws;
}

int32 FRHITestControl::GetRenderPassSplitCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.RenderPassSplits;
}

int32 FRHITestControl::GetTransitionCount()
{
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	return GRHIControl.Transitions;
}

// These are atomic loads and do not take the mutex.
int32 FRHITestControl::GetLiveBufferCount() { return GRHIControl.LiveBuffers.load(); }
int32 FRHITestControl::GetLiveViewCount() { return GRHIControl.LiveViews.load(); }
int32 FRHITestControl::GetLiveTextureCount() { return GRHIControl.LiveTextures.load(); }

void FRHITestControl::LoseNextBufferReadbacks(int32 Count)
{
	// Loses the next Count read-backs, with none kept before them.
	LoseBufferReadbacksAfter(0, Count);
}

void FRHITestControl::LoseBufferReadbacksAfter(int32 NumKept, int32 Count)
{
	GRHIControl.PendingLostBufferReadbacks = Count;
	// For (2, 3), the next two read-backs still copy and the three after them lose their copy. A
	// Count of 0 or less also clears the kept count, so no keep is left pending without losses.
	GRHIControl.PendingKeptBufferReadbacks = Count > 0 ? NumKept : 0;
}

void FRHITestControl::Reset()
{
	// The pending atomics are cleared before the lock is taken. The live counts and bValidation
	// are left unchanged.
	GRHIControl.PendingLostBufferReadbacks = 0;
	GRHIControl.PendingKeptBufferReadbacks = 0;
	std::lock_guard<std::mutex> Lock(GRHIControl.Mutex);
	GRHIControl.UsageErrors.Empty();
	GRHIControl.ValidationErrors.Empty();
	GRHIControl.Dispatches = 0;
	GRHIControl.Transitions = 0;
	GRHIControl.Submissions = 0;
	GRHIControl.MemoryAllocations = 0;
	GRHIControl.RenderPassSplits = 0;
	GRHIControl.Draws = 0;
}
