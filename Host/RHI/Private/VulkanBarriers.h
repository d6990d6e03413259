#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

#include <vulkan/vulkan.h>

/** Where a state is produced or consumed, for the source and destination halves of a barrier. */
void ToStageAndAccess(ERHIAccess Access, VkPipelineStageFlags& Stages, VkAccessFlags& Flags);

/** A full barrier around work the RHI inserts itself (lock uploads), which the tracker does not see. */
void FullBarrier(VkCommandBuffer CommandBuffer);

/** Makes what the transfers recorded so far wrote (a new resource's contents) visible to every later command. */
void TransferBarrier(VkCommandBuffer CommandBuffer);
