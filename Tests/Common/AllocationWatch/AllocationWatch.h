#pragma once

#include <cstdint>

/**
 * Measures the heap a piece of code takes through operator new: the most bytes held at once above
 * what was held when the watch started. Linking AllocationWatch.cpp into a test program replaces
 * the program's global operator new and delete, which count every block; one watch at a time.
 */
class FAllocationWatch
{
public:
	FAllocationWatch();
	FAllocationWatch(const FAllocationWatch&) = delete;
	FAllocationWatch& operator=(const FAllocationWatch&) = delete;

	/** The peak of bytes held above the start, since the watch started. */
	int64_t GetPeakBytes() const;

private:
	int64_t StartBytes = 0;
};
