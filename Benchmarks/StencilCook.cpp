// BuildAllLevels on torus cages of about 1k, 10k and 50k quads at levels 1 to 4: time, peak heap,
// output points and stencil weights per point.

#include "CoreMinimal.h"
#include "Cook/SubdivStencilCook.h"
#include "SubdivTestShapes.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

// The glibc allocator behind the counting entry points below.
extern "C"
{
	void* __libc_malloc(size_t Size);
	void* __libc_calloc(size_t Count, size_t Size);
	void* __libc_realloc(void* Pointer, size_t Size);
	void* __libc_memalign(size_t Alignment, size_t Size);
	void __libc_free(void* Pointer);
}

namespace
{
	/**
	 * Heap held by the process, counted at every allocation and free. Constant-initialised, so it
	 * counts from the first allocation of the process on.
	 */
	struct FHeapCounter
	{
		std::atomic<int64> LiveBytes{0};
		std::atomic<int64> PeakBytes{0};
		std::atomic<int64> NumAllocations{0};
		std::atomic<int64> AllocatedBytes{0};
	};
	FHeapCounter GHeap;

	void* NoteAllocated(void* Pointer)
	{
		if (Pointer != nullptr)
		{
			const int64 Size = static_cast<int64>(malloc_usable_size(Pointer));
			const int64 Live = GHeap.LiveBytes.fetch_add(Size, std::memory_order_relaxed) + Size;
			int64 Peak = GHeap.PeakBytes.load(std::memory_order_relaxed);
			while (Live > Peak && !GHeap.PeakBytes.compare_exchange_weak(Peak, Live, std::memory_order_relaxed))
			{
			}
			GHeap.NumAllocations.fetch_add(1, std::memory_order_relaxed);
			GHeap.AllocatedBytes.fetch_add(Size, std::memory_order_relaxed);
		}
		return Pointer;
	}

	void NoteFreed(void* Pointer)
	{
		if (Pointer != nullptr)
		{
			GHeap.LiveBytes.fetch_sub(static_cast<int64>(malloc_usable_size(Pointer)), std::memory_order_relaxed);
		}
	}

	/** Starts a new peak at the current live size; returns that size. */
	int64 ResetPeak()
	{
		const int64 Live = GHeap.LiveBytes.load(std::memory_order_relaxed);
		GHeap.PeakBytes.store(Live, std::memory_order_relaxed);
		return Live;
	}

	void* AllocateOrThrow(size_t Size, size_t Alignment)
	{
		void* Pointer = Alignment > alignof(std::max_align_t) ? __libc_memalign(Alignment, Size) : __libc_malloc(Size);
		if (Pointer == nullptr)
		{
			throw std::bad_alloc();
		}
		return NoteAllocated(Pointer);
	}
}

// The engine's containers allocate through the C allocator and the standard library through
// operator new: both are counted, each allocation once.
extern "C" void* malloc(size_t Size) noexcept
{
	return NoteAllocated(__libc_malloc(Size));
}

extern "C" void* calloc(size_t Count, size_t Size) noexcept
{
	return NoteAllocated(__libc_calloc(Count, Size));
}

extern "C" void* realloc(void* Pointer, size_t Size) noexcept
{
	NoteFreed(Pointer);
	void* Moved = __libc_realloc(Pointer, Size);
	if (Moved == nullptr && Size != 0)
	{
		// A failed realloc keeps the old block.
		NoteAllocated(Pointer);
		return nullptr;
	}
	return NoteAllocated(Moved);
}

extern "C" void* memalign(size_t Alignment, size_t Size) noexcept
{
	return NoteAllocated(__libc_memalign(Alignment, Size));
}

extern "C" void* aligned_alloc(size_t Alignment, size_t Size) noexcept
{
	return NoteAllocated(__libc_memalign(Alignment, Size));
}

extern "C" int posix_memalign(void** OutPointer, size_t Alignment, size_t Size) noexcept
{
	void* Pointer = NoteAllocated(__libc_memalign(Alignment, Size));
	if (Pointer == nullptr)
	{
		return ENOMEM;
	}
	*OutPointer = Pointer;
	return 0;
}

extern "C" void free(void* Pointer) noexcept
{
	NoteFreed(Pointer);
	__libc_free(Pointer);
}

void* operator new(size_t Size)
{
	return AllocateOrThrow(Size, alignof(std::max_align_t));
}

void* operator new[](size_t Size)
{
	return AllocateOrThrow(Size, alignof(std::max_align_t));
}

void* operator new(size_t Size, std::align_val_t Alignment)
{
	return AllocateOrThrow(Size, static_cast<size_t>(Alignment));
}

void* operator new[](size_t Size, std::align_val_t Alignment)
{
	return AllocateOrThrow(Size, static_cast<size_t>(Alignment));
}

void operator delete(void* Pointer) noexcept
{
	free(Pointer);
}

void operator delete[](void* Pointer) noexcept
{
	free(Pointer);
}

void operator delete(void* Pointer, size_t) noexcept
{
	free(Pointer);
}

void operator delete[](void* Pointer, size_t) noexcept
{
	free(Pointer);
}

void operator delete(void* Pointer, std::align_val_t) noexcept
{
	free(Pointer);
}

void operator delete[](void* Pointer, std::align_val_t) noexcept
{
	free(Pointer);
}

void operator delete(void* Pointer, size_t, std::align_val_t) noexcept
{
	free(Pointer);
}

void operator delete[](void* Pointer, size_t, std::align_val_t) noexcept
{
	free(Pointer);
}

namespace
{
	/** Reports the counted heap to Google Benchmark's memory run. */
	class FCountingMemoryManager : public benchmark::MemoryManager
	{
	public:
		virtual void Start() override
		{
			StartNumAllocations = GHeap.NumAllocations.load();
			StartAllocatedBytes = GHeap.AllocatedBytes.load();
			StartLiveBytes = ResetPeak();
		}

		virtual void Stop(Result& OutResult) override
		{
			OutResult.num_allocs = GHeap.NumAllocations.load() - StartNumAllocations;
			OutResult.max_bytes_used = GHeap.PeakBytes.load() - StartLiveBytes;
			OutResult.total_allocated_bytes = GHeap.AllocatedBytes.load() - StartAllocatedBytes;
			OutResult.net_heap_growth = GHeap.LiveBytes.load() - StartLiveBytes;
		}

		virtual void Stop(Result* OutResult) override
		{
			Stop(*OutResult);
		}

	private:
		int64 StartNumAllocations = 0;
		int64 StartAllocatedBytes = 0;
		int64 StartLiveBytes = 0;
	};

	const FSubdivCage& GetTorusCage(int32 TargetFaceCount)
	{
		static std::map<int32, FSubdivCage> Cages;
		auto Found = Cages.find(TargetFaceCount);
		if (Found == Cages.end())
		{
			Found = Cages.emplace(TargetFaceCount, MakeTorusCage(TargetFaceCount)).first;
		}
		return Found->second;
	}

	void BM_BuildAllLevels(benchmark::State& State)
	{
		const FSubdivCage& Cage = GetTorusCage(static_cast<int32>(State.range(0)));
		const int32 MaxLevel = static_cast<int32>(State.range(1));
		int64 OutputPoints = 0;
		int64 StencilWeights = 0;
		int64 PeakBytes = 0;
		for (auto _ : State)
		{
			const int64 LiveBefore = ResetPeak();
			TArray<SubdivCookedLevel> Levels;
			FString Error;
			if (!BuildAllLevels(Cage, MaxLevel, Levels, Error))
			{
				State.SkipWithError(TCHAR_TO_UTF8(*Error));
				break;
			}
			benchmark::DoNotOptimize(Levels.GetData());
			PeakBytes = std::max(PeakBytes, GHeap.PeakBytes.load() - LiveBefore);
			OutputPoints = 0;
			StencilWeights = 0;
			for (int32 Level = 1; Level <= MaxLevel; ++Level)
			{
				OutputPoints += Levels[Level].NumOutVerts;
				StencilWeights += Levels[Level].StencilIndices.Num();
			}
		}
		State.SetItemsProcessed(State.iterations() * OutputPoints);
		State.counters["cage_faces"] = Cage.VertsPerFace.Num();
		State.counters["output_points"] = static_cast<double>(OutputPoints);
		State.counters["weights_per_point"] = OutputPoints > 0 ? static_cast<double>(StencilWeights) / OutputPoints : 0.0;
		State.counters["peak_MiB"] = static_cast<double>(PeakBytes) / (1024.0 * 1024.0);
	}
}

BENCHMARK(BM_BuildAllLevels)
	->ArgNames({"faces", "level"})
	->ArgsProduct({{1000, 10000, 50000}, {1, 2, 3, 4}})
	->Unit(benchmark::kMillisecond);

int main(int ArgumentCount, char** Arguments)
{
	FCountingMemoryManager MemoryManager;
	benchmark::RegisterMemoryManager(&MemoryManager);
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	benchmark::AddCustomContext("device", "CPU (OpenSubdiv Far, single thread)");
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	benchmark::RegisterMemoryManager(nullptr);
	return 0;
}
