// One frame of Alembic playback end to end, as corvane play times it: the component fetching the frame's
// cage from its stream (a decode, or a hit of what was decoded ahead), the world's tick, the GPU evaluation
// of the pushed cage and the draw with the image read back. The demo's sample cache (3000 quads, 48
// frames) at each cooked level, 640x480, prefetch off and on; frames per second are items per second.

#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/IConsoleManager.h"
#include "HostBoot.h"
#include "MachineLoad.h"
#include "Misc/Paths.h"
#include "RHI.h"
#include "SampleCache.h"
#include "SceneViewFraming.h"
#include "SubdivAlembicPath.h"
#include "SubdivAlembicStream.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivStage.h"
#include "TestResources.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
	constexpr int32 CookedLevel = 2;
	const FIntPoint FrameSize(640, 480);

	/** The sample cache cooked to CookedLevel into a rooted asset, once; null with the reason in OutError. */
	USubdivInfo* GetSampleAsset(FString& OutError)
	{
		static USubdivInfo* Info = nullptr;
		static FString Error;
		if (Info == nullptr && Error.IsEmpty())
		{
			const FString CachePath = SubdivAlembicPath::GetDefaultSourceDir() / TEXT("BenchmarkSample.abc");
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(CachePath), true);
			FSampleCacheInfo Cache;
			USubdivInfo* Cooked = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("PlaybackBenchmarkSample"));
			if (!WriteSampleAlembicCache(CachePath, Cache, Error))
			{
				Error = TEXT("the sample cache could not be written: ") + Error;
			}
			else if (!USubdivCookBPF::CookFromAlembic(CachePath, CookedLevel, Cooked))
			{
				Error = TEXT("the sample cache could not be cooked (the log says why)");
			}
			else
			{
				Cooked->AddToRoot();
				Info = Cooked;
			}
		}
		OutError = Error;
		return Info;
	}

	void BM_PlaybackFrame(benchmark::State& State)
	{
		if (!IsRHIInitialized())
		{
			State.SkipWithError(("no GPU: " + std::string(TCHAR_TO_UTF8(*GetRHIInitError()))).c_str());
			return;
		}
		FString Error;
		USubdivInfo* Info = GetSampleAsset(Error);
		if (Info == nullptr)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Error));
			return;
		}
		const int32 Level = static_cast<int32>(State.range(0));
		IConsoleVariable* Prefetch = IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.Alembic.PrefetchFrames"));
		const int32 PrefetchBefore = Prefetch->GetInt();
		Prefetch->Set(static_cast<int32>(State.range(1)));
		{
			FSubdivStage Stage(*Info, Level, FrameSize);
			const float FrameSeconds = GetFrameSeconds(*Info);
			FStageFrameTimes Times;
			// Not timed: the first frame opens the stream and makes the pipelines; the camera holds still after it.
			TArray<FColor> Pixels;
			Stage.PlayFrame(float(Info->AlembicStartFrame), FrameSeconds, Times);
			const FSceneViewFraming Framing = Stage.FrameBounds(Stage.GetComponent().Bounds);
			Stage.Draw(Framing, Pixels, Times, Error);
			const int32 NumFrames = Info->AlembicEndFrame - Info->AlembicStartFrame + 1;
			FStageFrameTimes Sum;
			int32 Frame = 1;
			for (auto _ : State)
			{
				Stage.PlayFrame(float(Info->AlembicStartFrame + Frame), FrameSeconds, Times);
				if (!Stage.Draw(Framing, Pixels, Times, Error))
				{
					State.SkipWithError(TCHAR_TO_UTF8(*Error));
					break;
				}
				Sum.DecodeMilliseconds += Times.DecodeMilliseconds;
				Sum.TickMilliseconds += Times.TickMilliseconds;
				Sum.GpuEvaluationMilliseconds += Times.GpuEvaluationMilliseconds;
				Sum.DrawMilliseconds += Times.DrawMilliseconds;
				Frame = (Frame + 1) % NumFrames;
			}
			const double NumTimed = FMath::Max<double>(1.0, double(State.iterations()));
			const FSubdivAlembicStream* Stream = Stage.GetComponent().Stream.Get();
			State.counters["decode_ms"] = Sum.DecodeMilliseconds / NumTimed;
			State.counters["tick_ms"] = Sum.TickMilliseconds / NumTimed;
			State.counters["gpu_eval_ms"] = Sum.GpuEvaluationMilliseconds / NumTimed;
			State.counters["draw_ms"] = Sum.DrawMilliseconds / NumTimed;
			State.counters["archive_reads"] = Stream ? Stream->GetArchiveReadCount() : 0;
			State.counters["cache_hits"] = Stream ? Stream->GetCacheHitCount() : 0;
			State.counters["render_verts"] = Info->Levels[Level].NumRenderVertsUnwelded;
			State.counters["loadavg"] = ReadLoadAverage();
			State.SetItemsProcessed(State.iterations());
		}
		Prefetch->Set(PrefetchBefore);
	}
}

BENCHMARK(BM_PlaybackFrame)->ArgNames({"level", "prefetch"})->ArgsProduct({{0, 1, 2}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int ArgumentCount, char** Arguments)
{
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / ("corvane_bench_playback_" + std::to_string(getpid()));
	std::filesystem::create_directories(Project / "Content");
	const bool bBooted = BootHost(FString(UTF8_TO_TCHAR(Project.string().c_str())));
	// A machine that promises a GPU must not pass this run without one.
	const bool bMissingGpu = !IsRHIInitialized() && IsTestResourceRequired(ETestResource::GpuDevice);
	if (!bBooted || bMissingGpu)
	{
		std::fprintf(stderr, "%s\n", bBooted ? TCHAR_TO_UTF8(*GetRHIInitError()) : "the plug-in could not be started");
		ShutdownHost();
		std::filesystem::remove_all(Project);
		benchmark::Shutdown();
		return 1;
	}
	benchmark::AddCustomContext("device", IsRHIInitialized() ? TCHAR_TO_UTF8(*GetRHIAdapterName()) : "none (benchmark skipped)");
	benchmark::AddCustomContext("loadavg_at_start", std::to_string(ReadLoadAverage()));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	ShutdownHost();
	std::filesystem::remove_all(Project);
	return 0;
}
