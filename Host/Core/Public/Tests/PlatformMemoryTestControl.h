#pragma once

#include "CoreTypes.h"

/**
 * Test control: makes FPlatformMemory::GetStats report a set AvailablePhysical, so a test can give
 * the process a memory budget. Nothing under Source/ includes it.
 */
struct CORE_API FPlatformMemoryTestControl
{
	static void SetAvailablePhysical(uint64 Bytes);

	/** Goes back to what the system reports. */
	static void Clear();
};

/** Sets AvailablePhysical for a scope and restores the system's figure at its end. */
class FScopedAvailablePhysicalOverride
{
public:
	explicit FScopedAvailablePhysicalOverride(uint64 Bytes) { FPlatformMemoryTestControl::SetAvailablePhysical(Bytes); }
	~FScopedAvailablePhysicalOverride() { FPlatformMemoryTestControl::Clear(); }
	FScopedAvailablePhysicalOverride(const FScopedAvailablePhysicalOverride&) = delete;
	FScopedAvailablePhysicalOverride& operator=(const FScopedAvailablePhysicalOverride&) = delete;
};
