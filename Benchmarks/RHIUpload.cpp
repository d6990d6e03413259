// Write-lock uploads into a device-local buffer, one per frame as the plug-in's cage upload is: lock,
// fill, unlock, submit. Reports the device memory allocations per upload, which the upload ring
// brings to zero once it has warmed up.

#include "CoreMinimal.h"
#include "RHI.h"
#include "TestResources.h"
#include "Tests/RHITestControl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	void BM_WriteLockUpload(benchmark::State& State)
	{
		// Without a GPU the benchmark reports the init error as its skip reason rather than
		// failing the run.
		if (!IsRHIInitialized())
		{
			State.SkipWithError(("no GPU: " + std::string(TCHAR_TO_UTF8(*GetRHIInitError()))).c_str());
			return;
		}
		const uint32 NumBytes = uint32(State.range(0));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FRHIResourceCreateInfo CreateInfo(TEXT("UploadTarget"));
		FBufferRHIRef Buffer = RHICreateBuffer(NumBytes, BUF_Dynamic | BUF_ShaderResource, 0, ERHIAccess::SRVCompute, CreateInfo);
		// The GPU is idle before the baseline count is read, so work from creating the buffer is
		// settled first.
		RHICmdList.BlockUntilGPUIdle();
		const int32 AllocationsBefore = FRHITestControl::GetMemoryAllocationCount();
		uint8 Fill = 0;
		for (auto _ : State)
		{
			void* Data = RHICmdList.LockBuffer(Buffer, 0, NumBytes, RLM_WriteOnly);
			// The fill byte changes each iteration and wraps from 255 back to 0.
			std::memset(Data, ++Fill, NumBytes);
			RHICmdList.UnlockBuffer(Buffer);
			RHICmdList.SubmitCommandsHint();
			benchmark::DoNotOptimize(Data);
		}
		// Waiting for idle again lets every submitted upload finish before the allocation count is
		// read.
		RHICmdList.BlockUntilGPUIdle();
		// kAvgIterations divides the total by the iteration count: 3 allocations over 1000 uploads
		// gives 0.003.
		State.counters["allocations_per_upload"] = benchmark::Counter(double(FRHITestControl::GetMemoryAllocationCount() - AllocationsBefore), benchmark::Counter::kAvgIterations);
		State.SetBytesProcessed(int64(State.iterations()) * NumBytes);
	}
	// Runs at 256 bytes, 65536 bytes and 1048576 bytes.
	BENCHMARK(BM_WriteLockUpload)->ArgName("bytes")->Arg(256)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int ArgumentCount, char** Arguments)
{
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	RHIInit();
	// The run fails here only when a GPU is required; otherwise it continues and the benchmark
	// skips itself.
	if (!IsRHIInitialized() && IsTestResourceRequired(ETestResource::GpuDevice))
	{
		std::fprintf(stderr, "missing %s, which %s=1 requires: %s\n", DescribeTestResource(ETestResource::GpuDevice),
			GetTestResourceSwitch(ETestResource::GpuDevice), TCHAR_TO_UTF8(*GetRHIInitError()));
		benchmark::Shutdown();
		return 1;
	}
	benchmark::AddCustomContext("device", IsRHIInitialized() ? TCHAR_TO_UTF8(*GetRHIAdapterName()) : "none (benchmarks skipped)");
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// RHIExit is called only when RHIInit succeeded.
	if (IsRHIInitialized())
	{
		RHIExit();
	}
	return 0;
}
