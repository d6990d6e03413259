// BuildAllLevels on torus cages of about 1k, 10k and 50k quads at levels 1 to 4: time, peak heap,
// output points and stencil weights per point. Beside it, the least any cook on OpenSubdiv must do
// (refine, the level-to-level vertex table, UVs interpolated level by level), and the two
// alternated in one loop so that their ratio is taken under the same machine load.

#include "CoreMinimal.h"
#include "Cook/SubdivStencilCook.h"
#include "MachineLoad.h"
#include "SubdivTestShapes.h"

#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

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

	constexpr double BytesPerMiB = 1024.0 * 1024.0;

	/**
	 * One cook of Cage to MaxLevel: its time, output size and the heap it needed above what was live
	 * before. Freeing the levels afterwards is not part of the cook and is not timed.
	 */
	struct FCookRun
	{
		bool bSucceeded = false;
		FString Error;
		double Seconds = 0.0;
		int64 OutputPoints = 0;
		int64 StencilWeights = 0;
		int64 PeakBytes = 0;
	};

	FCookRun RunCook(const FSubdivCage& Cage, int32 MaxLevel)
	{
		FCookRun Run;
		const int64 LiveBefore = ResetPeak();
		TArray<SubdivCookedLevel> Levels;
		const auto Start = std::chrono::steady_clock::now();
		Run.bSucceeded = BuildAllLevels(Cage, MaxLevel, Levels, Run.Error);
		Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		benchmark::DoNotOptimize(Levels.GetData());
		Run.PeakBytes = GHeap.PeakBytes.load() - LiveBefore;
		for (int32 Level = 1; Run.bSucceeded && Level <= MaxLevel; ++Level)
		{
			Run.OutputPoints += Levels[Level].NumOutVerts;
			Run.StencilWeights += Levels[Level].StencilIndices.Num();
		}
		return Run;
	}

	namespace Far = OpenSubdiv::Far;
	namespace Sdc = OpenSubdiv::Sdc;

	/** A UV as PrimvarRefiner interpolates it. */
	struct FRawUV
	{
		float U = 0.0f;
		float V = 0.0f;

		void Clear() { U = V = 0.0f; }
		void AddWithWeight(const FRawUV& Source, float Weight)
		{
			U += Weight * Source.U;
			V += Weight * Source.V;
		}
	};

	/** Seconds spent in each stage of the raw OpenSubdiv work, and its peak heap. */
	struct FRawRun
	{
		double RefineSeconds = 0.0;
		double VertexTableSeconds = 0.0;
		double FaceVaryingSeconds = 0.0;
		double ReleaseSeconds = 0.0;
		int64 PeakBytes = 0;

		double TotalSeconds() const { return RefineSeconds + VertexTableSeconds + FaceVaryingSeconds + ReleaseSeconds; }
	};

	double SecondsSince(std::chrono::steady_clock::time_point Start)
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	/**
	 * What any cook of the cage on OpenSubdiv must at least do, configured as the cook configures it:
	 * refine uniformly, build the level-to-level vertex stencils of every level in one table,
	 * interpolate the UVs one level at a time, every level's values kept, and release the refiner
	 * and the table, which no cook keeps.
	 */
	FRawRun RunRawOpenSubdiv(const FSubdivCage& Cage, int32 MaxLevel)
	{
		FRawRun Run;
		const int64 LiveBefore = ResetPeak();
		auto Start = std::chrono::steady_clock::now();

		Far::TopologyDescriptor Descriptor;
		Descriptor.numVertices = Cage.Positions.Num();
		Descriptor.numFaces = Cage.VertsPerFace.Num();
		Descriptor.numVertsPerFace = Cage.VertsPerFace.GetData();
		Descriptor.vertIndicesPerFace = Cage.FaceVertexIndices.GetData();
		Far::TopologyDescriptor::FVarChannel UVChannel;
		UVChannel.numValues = Cage.UVValues.Num();
		UVChannel.valueIndices = Cage.FaceVertexUVIndices.GetData();
		Descriptor.numFVarChannels = 1;
		Descriptor.fvarChannels = &UVChannel;
		Sdc::Options SchemeOptions;
		SchemeOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
		SchemeOptions.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_ONLY);
		using FRefinerFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
		FRefinerFactory::Options RefinerOptions(Sdc::SCHEME_CATMARK, SchemeOptions);
		RefinerOptions.validateFullTopology = false;
		std::unique_ptr<Far::TopologyRefiner> Refiner(FRefinerFactory::Create(Descriptor, RefinerOptions));
		Far::TopologyRefiner::UniformOptions RefineOptions(MaxLevel);
		RefineOptions.fullTopologyInLastLevel = true;
		Refiner->RefineUniform(RefineOptions);
		Run.RefineSeconds = SecondsSince(Start);

		Start = std::chrono::steady_clock::now();
		using FStencilTableFactory = Far::StencilTableFactoryReal<float>;
		FStencilTableFactory::Options TableOptions;
		TableOptions.generateIntermediateLevels = true;
		TableOptions.factorizeIntermediateLevels = false;
		TableOptions.maxLevel = static_cast<unsigned int>(MaxLevel);
		std::unique_ptr<const Far::StencilTableReal<float>> Table(FStencilTableFactory::Create(*Refiner, TableOptions));
		benchmark::DoNotOptimize(Table->GetWeights().data());
		Run.VertexTableSeconds = SecondsSince(Start);

		Start = std::chrono::steady_clock::now();
		std::vector<std::vector<FRawUV>> LevelUVs(MaxLevel + 1);
		for (const FVector2f& UV : Cage.UVValues)
		{
			LevelUVs[0].push_back({UV.X, UV.Y});
		}
		const Far::PrimvarRefinerReal<float> Primvars(*Refiner);
		for (int32 Level = 1; Level <= MaxLevel; ++Level)
		{
			LevelUVs[Level].resize(Refiner->GetLevel(Level).GetNumFVarValues(0));
			const FRawUV* Source = LevelUVs[Level - 1].data();
			FRawUV* Destination = LevelUVs[Level].data();
			Primvars.InterpolateFaceVarying(Level, Source, Destination);
		}
		benchmark::DoNotOptimize(LevelUVs[MaxLevel].data());
		Run.FaceVaryingSeconds = SecondsSince(Start);

		Start = std::chrono::steady_clock::now();
		Table.reset();
		Refiner.reset();
		Run.ReleaseSeconds = SecondsSince(Start);
		Run.PeakBytes = GHeap.PeakBytes.load() - LiveBefore;
		return Run;
	}

	void SetCookCounters(benchmark::State& State, const FSubdivCage& Cage, const FCookRun& Run)
	{
		State.counters["cage_faces"] = Cage.VertsPerFace.Num();
		State.counters["output_points"] = static_cast<double>(Run.OutputPoints);
		State.counters["weights_per_point"] = Run.OutputPoints > 0 ? static_cast<double>(Run.StencilWeights) / Run.OutputPoints : 0.0;
	}

	void BM_BuildAllLevels(benchmark::State& State)
	{
		const FSubdivCage& Cage = GetTorusCage(static_cast<int32>(State.range(0)));
		const int32 MaxLevel = static_cast<int32>(State.range(1));
		FCookRun Last;
		int64 PeakBytes = 0;
		for (auto _ : State)
		{
			Last = RunCook(Cage, MaxLevel);
			if (!Last.bSucceeded)
			{
				State.SkipWithError(TCHAR_TO_UTF8(*Last.Error));
				break;
			}
			PeakBytes = std::max(PeakBytes, Last.PeakBytes);
		}
		State.SetItemsProcessed(State.iterations() * Last.OutputPoints);
		SetCookCounters(State, Cage, Last);
		State.counters["peak_MiB"] = static_cast<double>(PeakBytes) / BytesPerMiB;
		State.counters["loadavg"] = ReadLoadAverage();
	}

	/** The raw OpenSubdiv work alone, its stages as counters (milliseconds per run). */
	void BM_RawOpenSubdiv(benchmark::State& State)
	{
		const FSubdivCage& Cage = GetTorusCage(static_cast<int32>(State.range(0)));
		const int32 MaxLevel = static_cast<int32>(State.range(1));
		FRawRun Sum;
		int64 PeakBytes = 0;
		for (auto _ : State)
		{
			const FRawRun Run = RunRawOpenSubdiv(Cage, MaxLevel);
			Sum.RefineSeconds += Run.RefineSeconds;
			Sum.VertexTableSeconds += Run.VertexTableSeconds;
			Sum.FaceVaryingSeconds += Run.FaceVaryingSeconds;
			Sum.ReleaseSeconds += Run.ReleaseSeconds;
			PeakBytes = std::max(PeakBytes, Run.PeakBytes);
		}
		const double Runs = static_cast<double>(std::max<int64>(State.iterations(), 1));
		State.counters["refine_ms"] = 1000.0 * Sum.RefineSeconds / Runs;
		State.counters["vertex_table_ms"] = 1000.0 * Sum.VertexTableSeconds / Runs;
		State.counters["fvar_ms"] = 1000.0 * Sum.FaceVaryingSeconds / Runs;
		State.counters["release_ms"] = 1000.0 * Sum.ReleaseSeconds / Runs;
		State.counters["peak_MiB"] = static_cast<double>(PeakBytes) / BytesPerMiB;
		State.counters["loadavg"] = ReadLoadAverage();
	}

	/**
	 * The cook and the raw OpenSubdiv work in turn, each iteration one of each: the time reported is
	 * the cook's; "ratio" is the cook's total time over the raw work's, with both peaks beside it.
	 */
	void BM_CookOverRaw(benchmark::State& State)
	{
		const FSubdivCage& Cage = GetTorusCage(static_cast<int32>(State.range(0)));
		const int32 MaxLevel = static_cast<int32>(State.range(1));
		double CookSeconds = 0.0;
		double RawSeconds = 0.0;
		int64 CookPeakBytes = 0;
		int64 RawPeakBytes = 0;
		double MaxLoad = 0.0;
		FCookRun Last;
		bool bCookFirst = true;
		for (auto _ : State)
		{
			// Which runs first alternates, so that neither always meets the heap as the other left it.
			FRawRun Raw;
			if (!bCookFirst)
			{
				Raw = RunRawOpenSubdiv(Cage, MaxLevel);
			}
			Last = RunCook(Cage, MaxLevel);
			if (!Last.bSucceeded)
			{
				State.SkipWithError(TCHAR_TO_UTF8(*Last.Error));
				break;
			}
			if (bCookFirst)
			{
				Raw = RunRawOpenSubdiv(Cage, MaxLevel);
			}
			bCookFirst = !bCookFirst;
			State.SetIterationTime(Last.Seconds);
			CookSeconds += Last.Seconds;
			CookPeakBytes = std::max(CookPeakBytes, Last.PeakBytes);
			RawSeconds += Raw.TotalSeconds();
			RawPeakBytes = std::max(RawPeakBytes, Raw.PeakBytes);
			MaxLoad = std::max(MaxLoad, ReadLoadAverage());
		}
		const double Runs = static_cast<double>(std::max<int64>(State.iterations(), 1));
		SetCookCounters(State, Cage, Last);
		State.counters["cook_ms"] = 1000.0 * CookSeconds / Runs;
		State.counters["raw_ms"] = 1000.0 * RawSeconds / Runs;
		State.counters["ratio"] = RawSeconds > 0.0 ? CookSeconds / RawSeconds : 0.0;
		State.counters["cook_peak_MiB"] = static_cast<double>(CookPeakBytes) / BytesPerMiB;
		State.counters["raw_peak_MiB"] = static_cast<double>(RawPeakBytes) / BytesPerMiB;
		State.counters["peak_ratio"] = RawPeakBytes > 0 ? static_cast<double>(CookPeakBytes) / static_cast<double>(RawPeakBytes) : 0.0;
		State.counters["loadavg_max"] = MaxLoad;
	}
}

BENCHMARK(BM_BuildAllLevels)
	->ArgNames({"faces", "level"})
	->ArgsProduct({{1000, 10000, 50000}, {1, 2, 3, 4}})
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenSubdiv)
	->ArgNames({"faces", "level"})
	->ArgsProduct({{1000, 10000, 50000}, {1, 2, 3, 4}})
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CookOverRaw)
	->ArgNames({"faces", "level"})
	->ArgsProduct({{1000, 10000, 50000}, {1, 2, 3, 4}})
	->Unit(benchmark::kMillisecond)
	->UseManualTime();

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
