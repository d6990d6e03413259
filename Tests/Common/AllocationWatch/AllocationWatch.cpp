/*
 * Replaces the program's global operator new and delete so that each block is counted, by its
 * malloc_usable_size, in a shared live total and a high-water mark. The throwing forms go through
 * AllocateOrThrow, the nothrow forms through Allocate, and every delete form goes through Free.
 * FAllocationWatch resets the peak to the live total when it is built and reports the peak above
 * that start. FScopedAllocationFailure sets a size from which Allocate refuses requests, counts
 * the refusals, and clears the size when it is destroyed. All of this state is process-wide.
 */
#include "AllocationWatch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
	/** Constant-initialised, so blocks made before main are counted like the rest. */
	std::atomic<int64_t> GLiveBytes{0};
	std::atomic<int64_t> GPeakBytes{0};
	/** Requests of at least this many bytes fail; 0 while no failure is set. */
	std::atomic<int64_t> GFailFromBytes{0};
	std::atomic<int64_t> GNumFailed{0};

	void* Allocate(std::size_t Size) noexcept
	{
		const int64_t FailFrom = GFailFromBytes.load(std::memory_order_relaxed);
		// With FailFrom 1024, a 1024-byte request fails and a 1023-byte one reaches malloc.
		// FailFrom 0 switches failure off.
		if (FailFrom > 0 && static_cast<int64_t>(Size) >= FailFrom)
		{
			GNumFailed.fetch_add(1, std::memory_order_relaxed);
			return nullptr;
		}
		// A zero-byte request still returns a unique block, as operator new must.
		void* Block = std::malloc(Size == 0 ? 1 : Size);
		if (Block != nullptr)
		{
			// The usable size is counted rather than Size, because Free has only the pointer; it
			// subtracts exactly what was added here.
			const int64_t Bytes = static_cast<int64_t>(malloc_usable_size(Block));
			const int64_t Live = GLiveBytes.fetch_add(Bytes, std::memory_order_relaxed) + Bytes;
			int64_t Peak = GPeakBytes.load(std::memory_order_relaxed);
			// On failure, compare_exchange_weak reloads Peak, so the loop retries until the stored
			// peak is at least Live. A spurious failure also just retries.
			while (Live > Peak && !GPeakBytes.compare_exchange_weak(Peak, Live, std::memory_order_relaxed))
			{
			}
		}
		return Block;
	}

	void* AllocateOrThrow(std::size_t Size)
	{
		void* Block = Allocate(Size);
		if (Block == nullptr)
		{
			throw std::bad_alloc();
		}
		return Block;
	}

	void Free(void* Block) noexcept
	{
		if (Block != nullptr)
		{
			GLiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(Block)), std::memory_order_relaxed);
			std::free(Block);
		}
	}
}

FAllocationWatch::FAllocationWatch()
	: StartBytes(GLiveBytes.load(std::memory_order_relaxed))
{
	// Overwrites the shared peak, so a second watch resets the peak that a first one reads.
	GPeakBytes.store(StartBytes, std::memory_order_relaxed);
}

int64_t FAllocationWatch::GetPeakBytes() const
{
	return GPeakBytes.load(std::memory_order_relaxed) - StartBytes;
}

FScopedAllocationFailure::FScopedAllocationFailure(int64_t MinBytes)
{
	GNumFailed.store(0, std::memory_order_relaxed);
	// A MinBytes of 0 or less becomes 1, because 0 would switch failure off. Every nonzero request
	// then fails.
	GFailFromBytes.store(MinBytes > 0 ? MinBytes : 1, std::memory_order_relaxed);
}

FScopedAllocationFailure::~FScopedAllocationFailure()
{
	GFailFromBytes.store(0, std::memory_order_relaxed);
}

int64_t FScopedAllocationFailure::GetNumFailed() const
{
	return GNumFailed.load(std::memory_order_relaxed);
}

void* operator new(std::size_t Size)
{
	return AllocateOrThrow(Size);
}
void* operator new[](std::size_t Size)
{
	return AllocateOrThrow(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size);
}
void operator delete(void* Block) noexcept
{
	Free(Block);
}
void operator delete[](void* Block) noexcept
{
	Free(Block);
}
void operator delete(void* Block, std::size_t) noexcept
{
	Free(Block);
}
void operator delete[](void* Block, std::size_t) noexcept
{
	Free(Block);
}
void operator delete(void* Block, const std::nothrow_t&) noexcept
{
	Free(Block);
}
void operator delete[](void* Block, const std::nothrow_t&) noexcept
{
	Free(Block);
}
