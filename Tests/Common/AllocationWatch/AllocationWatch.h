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

/**
 * While it lives, every operator new of at least MinBytes fails as an exhausted heap does: the
 * throwing forms throw std::bad_alloc, the nothrow forms return null. Smaller blocks are unaffected.
 * Needs AllocationWatch.cpp linked, as FAllocationWatch does; one at a time.
 */
class FScopedAllocationFailure
{
public:
	explicit FScopedAllocationFailure(int64_t MinBytes);
	~FScopedAllocationFailure();
	FScopedAllocationFailure(const FScopedAllocationFailure&) = delete;
	FScopedAllocationFailure& operator=(const FScopedAllocationFailure&) = delete;

	/** How many allocations failed so far. */
	int64_t GetNumFailed() const;
};
