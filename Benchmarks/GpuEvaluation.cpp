// One frame's evaluation of levels 1 to 3 of torus cages of about 1k and 10k quads, side by side:
// the GPU path (a DispatchFromCage frame: cage upload, stencils, normals, unwelded gather, tangents,
// GPU wait), its stencil stage alone, and the same stencil tables on the CPU through OpenSubdiv's
// CpuEvaluator, its OmpEvaluator and the plug-in's own FSubdivCpuEvaluator on one thread; plus the one-time cost of creating
// a level's GPU buffers and releasing them, and InitResources' upload speed against memcpy of the
// same bytes. Every figure carries the machine's load average: lavapipe's times move with it.

#include "CoreMinimal.h"
#include "MachineLoad.h"
#include "Misc/Paths.h"
#include "RHI.h"
#include "RenderGraphBuilder.h"
#include "ShaderCore.h"
#include "SubdivCookedAsset.h"
#include "UObject/UObjectGlobals.h"
#include "SubdivCpuEvaluator.h"
#include "SubdivGpuReadback.h"
#include "SubdivInfo.h"
#include "SubdivRenderBuffers.h"
#include "SubdivTestShapes.h"
#include "TestResources.h"
#include "Tests/RHITestControl.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <opensubdiv/osd/bufferDescriptor.h>
#include <opensubdiv/osd/cpuEvaluator.h>
#include <opensubdiv/osd/ompEvaluator.h>

#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
	using namespace OpenSubdiv;

	/** Every benchmark evaluates up to this level; one cook per cage serves all of them. */
	constexpr int32 MaxBenchmarkLevel = 3;

	/** The GPU path's positions are three tightly packed floats, as the CPU buffers below. */
	const Osd::BufferDescriptor PositionDescriptor(0, 3, 3);

	/** A torus cooked to MaxBenchmarkLevel into a rooted transient asset; Error set when the cook refused it. */
	struct FCookedTorus
	{
		USubdivInfo* Info = nullptr;
		FString Error;
	};

	const FCookedTorus& GetCookedTorus(int32 TargetFaceCount)
	{
		static std::map<int32, FCookedTorus> Fixtures;
		auto Found = Fixtures.find(TargetFaceCount);
		if (Found == Fixtures.end())
		{
			FCookedTorus Fixture;
			const FString Name = FString::Printf(TEXT("Torus%d"), TargetFaceCount);
			Fixture.Info = MakeCookedAsset(MakeTorusCage(TargetFaceCount), MaxBenchmarkLevel, GetTransientPackage(), *Name, Fixture.Error);
			if (Fixture.Info)
			{
				Fixture.Info->AddToRoot();
			}
			Found = Fixtures.emplace(TargetFaceCount, Fixture).first;
		}
		return Found->second;
	}

	/** The cooked torus of the benchmark's first argument, or null with the benchmark skipped. */
	const USubdivInfo* GetInfoOrSkip(benchmark::State& State)
	{
		const FCookedTorus& Fixture = GetCookedTorus(static_cast<int32>(State.range(0)));
		if (Fixture.Info == nullptr)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Fixture.Error));
		}
		return Fixture.Info;
	}

	void SetLevelCounters(benchmark::State& State, const USubdivInfo& Info, int32 Level)
	{
		const FSubdivLevel& Evaluated = Info.Levels[Level];
		State.SetItemsProcessed(State.iterations() * Evaluated.NumOutVerts);
		State.counters["cage_points"] = Info.NumCageVertices;
		State.counters["points"] = Evaluated.NumOutVerts;
		State.counters["render_verts"] = Evaluated.NumRenderVertsUnwelded;
		State.counters["loadavg"] = ReadLoadAverage();
	}

	/**
	 * The RHI drops a misused command and counts it: a run with any would time less work than it
	 * claims. With CORVANE_VULKAN_VALIDATION=1 the validation layer's findings count too.
	 */
	bool HasNoRHIErrors(benchmark::State& State)
	{
		const TArray<FString> Errors = FRHITestControl::GetUsageErrorCount() > 0 ? FRHITestControl::GetUsageErrors() : FRHITestControl::GetValidationErrors();
		if (Errors.Num() > 0)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Errors[0]));
			return false;
		}
		return true;
	}

	/** Whether a device exists; skips the benchmark with the RHI's reason when not. */
	bool HasDeviceOrSkip(benchmark::State& State)
	{
		if (!IsRHIInitialized())
		{
			State.SkipWithError(("no GPU: " + std::string(TCHAR_TO_UTF8(*GetRHIInitError()))).c_str());
			return false;
		}
		return true;
	}

	/** Largest coordinate difference between render positions Index read back and the cook's bind-pose points. */
	double MaxDifferenceFromCook(FRHICommandListImmediate& RHICmdList, const FSubdivRenderBuffers& Buffers, int32 Index, const FSubdivLevel& Level)
	{
		TArray<FVector3f> Read;
		if (!SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderPosBuffers[Index], ERHIAccess::SRVMask, Buffers.NumRenderVerts, Read,
				TEXT("BenchmarkRenderPositions")))
		{
			return INFINITY;
		}
		double MaxDifference = 0.0;
		for (int32 Vertex = 0; Vertex < Read.Num(); ++Vertex)
		{
			const FVector3f& Expected = Level.RefLimitPositions[Level.RenderVertToPoint[Vertex]];
			for (int32 Axis = 0; Axis < 3; ++Axis)
			{
				MaxDifference = FMath::Max(MaxDifference, std::fabs(double(Read[Vertex][Axis]) - double(Expected[Axis])));
			}
		}
		return MaxDifference;
	}

	/** The case's asset with its level initialised on the GPU; null, the benchmark skipped, when it cannot be. */
	const USubdivInfo* InitLevelBuffersOrSkip(benchmark::State& State, FSubdivRenderBuffers& Buffers)
	{
		const USubdivInfo* Info = HasDeviceOrSkip(State) ? GetInfoOrSkip(State) : nullptr;
		if (Info == nullptr)
		{
			return nullptr;
		}
		FRHITestControl::Reset();
		Buffers.InitResources(FRHICommandListImmediate::Get(), Info, static_cast<int32>(State.range(1)));
		if (!Buffers.bInitialised)
		{
			State.SkipWithError("the level's GPU buffers could not be created");
			return nullptr;
		}
		return Info;
	}

	/**
	 * One frame as a component runs it, the bind-pose cage uploaded each time: a graph with
	 * DispatchFromCage, executed, then the GPU waited on. The two render-position buffers alternate.
	 */
	void BM_GpuFrame(benchmark::State& State)
	{
		FSubdivRenderBuffers Buffers;
		const USubdivInfo* Info = InitLevelBuffersOrSkip(State, Buffers);
		if (Info == nullptr)
		{
			return;
		}
		const int32 Level = Buffers.Level;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		int32 CurrentIndex = 1;
		for (auto _ : State)
		{
			FRDGBuilder GraphBuilder(RHICmdList, RDG_EVENT_NAME("BenchmarkFrame"));
			if (!Buffers.DispatchFromCage(GraphBuilder, Info->CageVertices, CurrentIndex))
			{
				State.SkipWithError("DispatchFromCage refused the cage");
				break;
			}
			GraphBuilder.Execute();
			RHICmdList.SubmitCommandsAndFlushGPU();
			CurrentIndex = 1 - CurrentIndex;
		}
		// Not timed: proves the frames computed the level rather than timing dropped work.
		State.counters["max_diff_vs_cook"] = MaxDifferenceFromCook(RHICmdList, Buffers, 1 - CurrentIndex, Info->Levels[Level]);
		Buffers.Release();
		RHICmdList.SubmitCommandsAndFlushGPU();
		if (HasNoRHIErrors(State))
		{
			SetLevelCounters(State, *Info, Level);
		}
	}

	/**
	 * Levels 1 to Level of a frame through the stencil kernel alone, from the uploaded cage into the
	 * scratch and welded buffers as a frame runs them, GPU waited on: the stage the CPU evaluators do.
	 */
	void BM_GpuStencils(benchmark::State& State)
	{
		FSubdivRenderBuffers Buffers;
		const USubdivInfo* Info = InitLevelBuffersOrSkip(State, Buffers);
		if (Info == nullptr)
		{
			return;
		}
		const int32 Level = Buffers.Level;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		for (auto _ : State)
		{
			Buffers.EvalStencilLevels(RHICmdList);
			RHICmdList.SubmitCommandsAndFlushGPU();
		}
		Buffers.Release();
		RHICmdList.SubmitCommandsAndFlushGPU();
		if (HasNoRHIErrors(State))
		{
			SetLevelCounters(State, *Info, Level);
		}
	}

	/** Creating a level's buffers (uploads and the first evaluation, GPU waited on) and releasing them again. */
	void BM_GpuInitAndRelease(benchmark::State& State)
	{
		const USubdivInfo* Info = HasDeviceOrSkip(State) ? GetInfoOrSkip(State) : nullptr;
		if (Info == nullptr)
		{
			return;
		}
		const int32 Level = static_cast<int32>(State.range(1));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FRHITestControl::Reset();
		for (auto _ : State)
		{
			FSubdivRenderBuffers Buffers;
			Buffers.InitResources(RHICmdList, Info, Level);
			RHICmdList.SubmitCommandsAndFlushGPU();
			const bool bInitialised = Buffers.bInitialised;
			Buffers.Release();
			// Released objects are destroyed once the GPU is done with them.
			RHICmdList.SubmitCommandsAndFlushGPU();
			if (!bInitialised)
			{
				State.SkipWithError("the level's GPU buffers could not be created");
				break;
			}
		}
		if (HasNoRHIErrors(State))
		{
			SetLevelCounters(State, *Info, Level);
		}
	}

	/**
	 * Bytes InitResources takes from the asset for Level: every table it uploads (the stencils of
	 * the evaluated levels, both triangle lists, the render-vertex map, the UVs, the cage and its
	 * map) and the index buffer's own copy of the unwelded triangles.
	 */
	int64 CountUploadedBytes(const USubdivInfo& Info, int32 Level)
	{
		const FSubdivLevel& Evaluated = Info.Levels[Level];
		int64 Bytes = 4 * int64(Info.CtrlPointToRenderVertex.Num()) + 12 * int64(Info.CageVertices.Num()) + 8 * int64(Evaluated.RenderUVs.Num())
			+ 4 * int64(Evaluated.RenderVertToPoint.Num()) + 4 * int64(Evaluated.RenderIndices.Num()) + 2 * 4 * int64(Evaluated.RenderIndicesUnwelded.Num());
		for (int32 StencilLevel = Level > 0 ? 1 : 0; StencilLevel <= Level; ++StencilLevel)
		{
			const FSubdivLevel& Stencils = Info.Levels[StencilLevel];
			Bytes += 4 * int64(Stencils.StencilCounts.Num() + Stencils.StencilOffsets.Num() + Stencils.StencilIndices.Num() + Stencils.StencilWeights.Num());
		}
		return Bytes;
	}

	/** Seconds to memcpy Size bytes of Source into memory the process never touched, as a new buffer's is; -1 when none is had. */
	double TimeMemcpyToFreshMemory(const uint8* Source, int64 Size)
	{
		const auto Start = std::chrono::steady_clock::now();
		void* Mapped = mmap(nullptr, static_cast<size_t>(Size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (Mapped == MAP_FAILED)
		{
			return -1.0;
		}
		std::memcpy(Mapped, Source, static_cast<size_t>(Size));
		benchmark::DoNotOptimize(Mapped);
		benchmark::ClobberMemory();
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		munmap(Mapped, static_cast<size_t>(Size));
		return Seconds;
	}

	/**
	 * InitResources alone (buffer creation, uploads and recording the first evaluation; the GPU is
	 * waited on and the buffers released outside the time), and in turn a memcpy of as many bytes as
	 * it uploads, into fresh memory and into memory already in use. "ratio" is InitResources' bytes
	 * per second over the fresh memcpy's, "ratio_warm" over the other's.
	 */
	void BM_InitResourcesOverMemcpy(benchmark::State& State)
	{
		const USubdivInfo* Info = HasDeviceOrSkip(State) ? GetInfoOrSkip(State) : nullptr;
		if (Info == nullptr)
		{
			return;
		}
		const int32 Level = static_cast<int32>(State.range(1));
		const int64 Bytes = CountUploadedBytes(*Info, Level);
		TArray<uint8> Source;
		Source.SetNumUninitialized(static_cast<int32>(Bytes));
		std::memset(Source.GetData(), 0x5A, static_cast<size_t>(Bytes));
		TArray<uint8> WarmDestination;
		WarmDestination.SetNumZeroed(static_cast<int32>(Bytes));
		double WarmCopySeconds = 0.0;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FRHITestControl::Reset();
		double InitSeconds = 0.0;
		double CopySeconds = 0.0;
		double MaxLoad = 0.0;
		for (auto _ : State)
		{
			FSubdivRenderBuffers Buffers;
			const auto Start = std::chrono::steady_clock::now();
			Buffers.InitResources(RHICmdList, Info, Level);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(Seconds);
			InitSeconds += Seconds;
			const bool bInitialised = Buffers.bInitialised;
			RHICmdList.SubmitCommandsAndFlushGPU();
			Buffers.Release();
			RHICmdList.SubmitCommandsAndFlushGPU();
			if (!bInitialised)
			{
				State.SkipWithError("the level's GPU buffers could not be created");
				break;
			}
			const double CopyTime = TimeMemcpyToFreshMemory(Source.GetData(), Bytes);
			if (CopyTime < 0.0)
			{
				State.SkipWithError("no memory to copy into");
				break;
			}
			CopySeconds += CopyTime;
			const auto WarmStart = std::chrono::steady_clock::now();
			std::memcpy(WarmDestination.GetData(), Source.GetData(), static_cast<size_t>(Bytes));
			benchmark::ClobberMemory();
			WarmCopySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - WarmStart).count();
			MaxLoad = std::max(MaxLoad, ReadLoadAverage());
		}
		if (!HasNoRHIErrors(State))
		{
			return;
		}
		const double Runs = static_cast<double>(std::max<int64>(State.iterations(), 1));
		SetLevelCounters(State, *Info, Level);
		State.SetBytesProcessed(State.iterations() * Bytes);
		State.counters["uploaded_bytes"] = benchmark::Counter(static_cast<double>(Bytes), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
		State.counters["init_GBps"] = InitSeconds > 0.0 ? 1e-9 * static_cast<double>(Bytes) * Runs / InitSeconds : 0.0;
		State.counters["memcpy_GBps"] = CopySeconds > 0.0 ? 1e-9 * static_cast<double>(Bytes) * Runs / CopySeconds : 0.0;
		State.counters["memcpy_warm_GBps"] = WarmCopySeconds > 0.0 ? 1e-9 * static_cast<double>(Bytes) * Runs / WarmCopySeconds : 0.0;
		State.counters["ratio"] = InitSeconds > 0.0 ? CopySeconds / InitSeconds : 0.0;
		State.counters["ratio_warm"] = InitSeconds > 0.0 ? WarmCopySeconds / InitSeconds : 0.0;
		State.counters["loadavg_max"] = MaxLoad;
	}

	/** Evaluates one level's stencils from the xyz points below into Destination (NumOutVerts xyz). */
	using FLevelEvaluator = void (*)(const FSubdivLevel& Stencils, const float* Source, float* Destination);

	/** Tables of one level start at entry 0: the SIMD path of CpuEvaluator misreads a non-zero start. */
	void EvaluateWithCpuEvaluator(const FSubdivLevel& Stencils, const float* Source, float* Destination)
	{
		Osd::CpuEvaluator::EvalStencils(Source, PositionDescriptor, Destination, PositionDescriptor, Stencils.StencilCounts.GetData(),
			Stencils.StencilOffsets.GetData(), Stencils.StencilIndices.GetData(), Stencils.StencilWeights.GetData(), 0, Stencils.NumOutVerts);
	}

	void EvaluateWithOmpEvaluator(const FSubdivLevel& Stencils, const float* Source, float* Destination)
	{
		Osd::OmpEvaluator::EvalStencils(Source, PositionDescriptor, Destination, PositionDescriptor, Stencils.StencilCounts.GetData(),
			Stencils.StencilOffsets.GetData(), Stencils.StencilIndices.GetData(), Stencils.StencilWeights.GetData(), 0, Stencils.NumOutVerts);
	}

	/** The plug-in's own evaluator, the CPU twin of the stencil kernel. */
	void EvaluateWithSubdivCpuEvaluator(const FSubdivLevel& Stencils, const float* Source, float* Destination)
	{
		FSubdivCpuEvaluator::EvalStencils(reinterpret_cast<const FVector3f*>(Source), reinterpret_cast<FVector3f*>(Destination),
			Stencils.StencilCounts.GetData(), Stencils.StencilOffsets.GetData(), Stencils.StencilIndices.GetData(),
			Stencils.StencilWeights.GetData(), 0, Stencils.NumOutVerts);
	}

	/** xyz points per level: index 0 holds the bind-pose cage, 1 to Level the evaluated levels. */
	TArray<TArray<float>> MakeLevelPoints(const USubdivInfo& Info, int32 Level)
	{
		TArray<TArray<float>> Points;
		Points.SetNum(Level + 1);
		for (const FVector3f& Position : Info.CageVertices)
		{
			Points[0].Append({Position.X, Position.Y, Position.Z});
		}
		for (int32 Evaluated = 1; Evaluated <= Level; ++Evaluated)
		{
			Points[Evaluated].SetNumZeroed(3 * Info.Levels[Evaluated].NumOutVerts);
		}
		return Points;
	}

	/** Largest coordinate difference between the evaluated top level and the cook's bind-pose points. */
	double MaxDifferenceFromCook(const TArray<float>& Points, const FSubdivLevel& Level)
	{
		double MaxDifference = 0.0;
		for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
		{
			for (int32 Axis = 0; Axis < 3; ++Axis)
			{
				MaxDifference = FMath::Max(MaxDifference, std::fabs(double(Points[3 * Point + Axis]) - double(Level.RefLimitPositions[Point][Axis])));
			}
		}
		return MaxDifference;
	}

	/** The stencils of levels 1 to Level, each from the one below, with one of the CPU evaluators. */
	void BM_CpuStencils(benchmark::State& State, FLevelEvaluator Evaluate)
	{
		const USubdivInfo* Info = GetInfoOrSkip(State);
		if (Info == nullptr)
		{
			return;
		}
		const int32 Level = static_cast<int32>(State.range(1));
		TArray<TArray<float>> Points = MakeLevelPoints(*Info, Level);
		for (auto _ : State)
		{
			for (int32 Evaluated = 1; Evaluated <= Level; ++Evaluated)
			{
				Evaluate(Info->Levels[Evaluated], Points[Evaluated - 1].GetData(), Points[Evaluated].GetData());
			}
			benchmark::DoNotOptimize(Points[Level].GetData());
			benchmark::ClobberMemory();
		}
		State.counters["max_diff_vs_cook"] = MaxDifferenceFromCook(Points[Level], Info->Levels[Level]);
		SetLevelCounters(State, *Info, Level);
	}

	/** Compiles the kernels and warms the driver's pipelines on the smallest level; returns the milliseconds it took. */
	double WarmUpGpu()
	{
		const USubdivInfo* Info = GetCookedTorus(1000).Info;
		if (!IsRHIInitialized() || Info == nullptr)
		{
			return 0.0;
		}
		const auto Start = std::chrono::steady_clock::now();
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FSubdivRenderBuffers Buffers;
		Buffers.InitResources(RHICmdList, Info, 1);
		RHICmdList.SubmitCommandsAndFlushGPU();
		Buffers.Release();
		RHICmdList.SubmitCommandsAndFlushGPU();
		return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
	}
}

namespace
{
	/** Every method over the same cages and levels, in milliseconds of wall time per frame. */
	void ApplyEvaluationArgs(benchmark::internal::Benchmark* Benchmark)
	{
		// The GPU's and OpenMP's threads work outside the timed thread: only wall time says what a frame costs.
		Benchmark->ArgNames({"faces", "level"})->ArgsProduct({{1000, 10000}, {1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
	}
}

BENCHMARK(BM_GpuFrame)->Apply(ApplyEvaluationArgs);
BENCHMARK(BM_GpuStencils)->Apply(ApplyEvaluationArgs);
BENCHMARK_CAPTURE(BM_CpuStencils, OsdCpuEvaluator, &EvaluateWithCpuEvaluator)->Apply(ApplyEvaluationArgs);
BENCHMARK_CAPTURE(BM_CpuStencils, OsdOmpEvaluator, &EvaluateWithOmpEvaluator)->Apply(ApplyEvaluationArgs);
BENCHMARK_CAPTURE(BM_CpuStencils, SubdivCpuEvaluator, &EvaluateWithSubdivCpuEvaluator)->Apply(ApplyEvaluationArgs);
BENCHMARK(BM_GpuInitAndRelease)->Apply(ApplyEvaluationArgs);
BENCHMARK(BM_InitResourcesOverMemcpy)->ArgNames({"faces", "level"})->ArgsProduct({{1000, 10000}, {1, 2, 3}})->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int ArgumentCount, char** Arguments)
{
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	// What the program's start-up does before the runtime module maps its shaders: the device, then the folder.
	RHIInit();
	// A machine that promises a GPU must not pass these runs on the CPU benchmarks alone.
	if (!IsRHIInitialized() && IsTestResourceRequired(ETestResource::GpuDevice))
	{
		std::fprintf(stderr, "missing %s, which %s=1 requires: %s\n", DescribeTestResource(ETestResource::GpuDevice),
			GetTestResourceSwitch(ETestResource::GpuDevice), TCHAR_TO_UTF8(*GetRHIInitError()));
		benchmark::Shutdown();
		return 1;
	}
	AddShaderSourceDirectoryMapping(TEXT("/Plugin/Corvane"), FPaths::Combine(FString(TEXT(CORVANE_PLUGIN_DIR)), TEXT("Shaders")));
	const double WarmUpMilliseconds = WarmUpGpu();
	benchmark::AddCustomContext("device", IsRHIInitialized() ? TCHAR_TO_UTF8(*GetRHIAdapterName()) : "none (GPU benchmarks skipped)");
	benchmark::AddCustomContext("first_init_ms", std::to_string(WarmUpMilliseconds) + " (shader compile and pipeline creation, 1k faces level 1)");
	benchmark::AddCustomContext("omp_threads", std::to_string(omp_get_max_threads()));
	benchmark::AddCustomContext("loadavg_at_start", std::to_string(ReadLoadAverage()));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	StaticExit();
	if (IsRHIInitialized())
	{
		RHIExit();
	}
	return 0;
}
