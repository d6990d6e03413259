#pragma once

#include "CoreMinimal.h"

/**
 * Bytes this process can still take: the smaller of the physical memory the system has available
 * and what its address-space limit (RLIMIT_AS) leaves. What a cook or a level load is bounded by. Any thread.
 */
CORVANE_API int64 GetSubdivAvailableProcessMemory();
