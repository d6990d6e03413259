#include "GpuDemo.h"

#include "HAL/PlatformTime.h"
#include "PlayDemo.h"
#include "Playback.h"
#include "RHI.h"
#include "RenderDemo.h"
#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "SubdivAlembicStream.h"
#include "SubdivCpuEvaluator.h"
#include "SubdivGpuReadback.h"
#include "SubdivInfo.h"
#include "SubdivRenderBuffers.h"

#include <cmath>
#include <cstdio>

namespace
{
	/** One second of the sample's animation. */
	constexpr int32 GpuDemoFrames = 24;

	/**
	 * The GPU sums the same terms in the same order as the CPU, so the results agree to rounding at
	 * most; the sample is a few units across, far above this.
	 */
	constexpr double MaxAllowedDifference = 1.0e-4;

	/** What one frame's render command hands back to the game thread. */
	struct FGpuFrameResult
	{
		TArray<FVector3f> RenderPositions;
		double Milliseconds = 0.0;
		bool bEvaluated = false;
	};

	/**
	 * The cages of samples 0 to NumFrames - 1 of Info's cache, read through the frame stream a component plays it with:
	 * cage order, engine cage space. False with the reason in OutError.
	 */
	bool ReadCacheCages(const USubdivInfo& Info, const int32 NumFrames, TArray<TArray<FVector3f>>& OutCages, FString& OutError)
	{
		FSubdivAlembicStream Stream;
		if (!Stream.Open(Info, OutError))
		{
			return false;
		}
		for (int32 Sample = 0; Sample < NumFrames; ++Sample)
		{
			const FSubdivAlembicStream::FFramePtr Cage = Stream.GetFrame(Sample);
			if (!Cage)
			{
				OutError = FString::Printf(TEXT("sample %d could not be decoded (the log says why)"), Sample);
				return false;
			}
			OutCages.Add(*Cage);
		}
		return true;
	}

	/** Copies render positions Index to Out; waits for the GPU. Render thread. */
	bool ReadRenderPositions(FRHICommandListImmediate& RHICmdList, const FSubdivRenderBuffers& Buffers, int32 Index, TArray<FVector3f>& Out)
	{
		// Render positions rest as vertex-stream SRVs between evaluations.
		return SubdivGpuReadback::ReadElements(RHICmdList, Buffers.RenderPosBuffers[Index], ERHIAccess::SRVMask, Buffers.NumRenderVerts, Out,
			TEXT("CorvaneDemoRenderPositions"));
	}

	/** One frame as a component would run it: the cage in, one graph, then the GPU waited on. Render thread. */
	void RunFrame(FRHICommandListImmediate& RHICmdList, FSubdivRenderBuffers& Buffers, const TArray<FVector3f>& Cage, int32 CurrentIndex,
		FGpuFrameResult& Out)
	{
		const double StartSeconds = FPlatformTime::Seconds();
		FRDGBuilder GraphBuilder(RHICmdList, RDG_EVENT_NAME("CorvaneDemoFrame"));
		const bool bDispatched = Buffers.DispatchFromCage(GraphBuilder, Cage, CurrentIndex);
		GraphBuilder.Execute();
		RHICmdList.SubmitCommandsAndFlushGPU();
		Out.Milliseconds = (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
		Out.bEvaluated = bDispatched && ReadRenderPositions(RHICmdList, Buffers, CurrentIndex, Out.RenderPositions);
	}

	/**
	 * Creates the level's buffers, evaluates every cage in its own render command (alternating the two
	 * render-position buffers as a proxy does), releases the buffers and waits for all of it. False when
	 * the buffers could not be created. Game thread.
	 */
	bool EvaluateFramesOnGpu(const USubdivInfo& Info, int32 Level, const TArray<TArray<FVector3f>>& Cages, TArray<FGpuFrameResult>& OutFrames)
	{
		// Lives on this stack frame and is used only by the commands below; the flushes outlast them all.
		FSubdivRenderBuffers Buffers;
		const USubdivInfo* Asset = &Info;
		ENQUEUE_RENDER_COMMAND(CorvaneDemoInitBuffers)([&Buffers, Asset, Level](FRHICommandListImmediate& RHICmdList) {
			Buffers.InitResources(RHICmdList, Asset, Level);
		});
		FlushRenderingCommands();
		if (!Buffers.bInitialised)
		{
			return false;
		}
		OutFrames.SetNum(Cages.Num());
		for (int32 Frame = 0; Frame < Cages.Num(); ++Frame)
		{
			// The initialisation filled buffer 0, so the first frame writes buffer 1.
			const int32 CurrentIndex = (Frame + 1) % 2;
			FGpuFrameResult* Result = &OutFrames[Frame];
			ENQUEUE_RENDER_COMMAND(CorvaneDemoFrame)([&Buffers, Cage = Cages[Frame], CurrentIndex, Result](FRHICommandListImmediate& RHICmdList) {
				RunFrame(RHICmdList, Buffers, Cage, CurrentIndex, *Result);
			});
		}
		ENQUEUE_RENDER_COMMAND(CorvaneDemoReleaseBuffers)([&Buffers](FRHICommandListImmediate&) {
			Buffers.Release();
		});
		FlushRenderingCommands();
		return true;
	}

	/** Largest coordinate difference of any frame's positions from the CPU evaluation of its cage; infinite for a frame that failed. */
	double MaxDifferenceFromCpu(const USubdivInfo& Info, int32 Level, const TArray<TArray<FVector3f>>& Cages, const TArray<FGpuFrameResult>& Frames)
	{
		// Each render vertex takes the position of its level point.
		const TArray<int32>& RenderVertToPoint = Info.Levels[Level].RenderVertToPoint;
		double MaxDifference = 0.0;
		for (int32 Frame = 0; Frame < Frames.Num(); ++Frame)
		{
			TArray<FVector3f> Points;
			const TArray<FVector3f>& Actual = Frames[Frame].RenderPositions;
			if (!Frames[Frame].bEvaluated || !FSubdivCpuEvaluator::EvalLevelPoints(Info, Level, Cages[Frame], Points)
				|| Actual.Num() != RenderVertToPoint.Num())
			{
				return INFINITY;
			}
			for (int32 Vertex = 0; Vertex < Actual.Num(); ++Vertex)
			{
				const FVector3f& Expected = Points[RenderVertToPoint[Vertex]];
				for (int32 Axis = 0; Axis < 3; ++Axis)
				{
					MaxDifference = FMath::Max(MaxDifference, std::fabs(double(Actual[Vertex][Axis]) - double(Expected[Axis])));
				}
			}
		}
		return MaxDifference;
	}

	double MedianMilliseconds(const TArray<FGpuFrameResult>& Frames)
	{
		TArray<double> Times;
		for (const FGpuFrameResult& Frame : Frames)
		{
			Times.Add(Frame.Milliseconds);
		}
		return GetMedian(MoveTemp(Times));
	}
}

int32 RunGpuDemo(USubdivInfo& Info, const FString& CachePath, int32 Level)
{
	check(IsInGameThread());
	if (!IsRHIInitialized())
	{
		std::printf("\nGPU evaluation skipped: no Vulkan device could be used (%s).\n", TCHAR_TO_UTF8(*GetRHIInitError()));
		return 0;
	}
	Info.EnsureLevelsLoaded(Level);
	const int32 NumFrames = FMath::Min(GpuDemoFrames, Info.AlembicNumSamples);
	TArray<TArray<FVector3f>> Cages;
	FString Error;
	if (NumFrames <= 0 || !ReadCacheCages(Info, NumFrames, Cages, Error))
	{
		std::fprintf(stderr, "Could not read the frames of %s: %s\n", TCHAR_TO_UTF8(*CachePath), NumFrames > 0 ? TCHAR_TO_UTF8(*Error) : "no samples");
		return 1;
	}
	// The frames and the cooked cage must agree on order and space, or the comparison below means nothing.
	if (Cages[0] != Info.CageVertices)
	{
		std::fprintf(stderr, "The first sample of %s is not the cooked cage\n", TCHAR_TO_UTF8(*CachePath));
		return 1;
	}

	TArray<FGpuFrameResult> Frames;
	if (!EvaluateFramesOnGpu(Info, Level, Cages, Frames))
	{
		std::fprintf(stderr, "The GPU buffers of level %d could not be created on %s (the log says why)\n", Level,
			TCHAR_TO_UTF8(*GetRHIAdapterName()));
		return 1;
	}
	const double MaxDifference = MaxDifferenceFromCpu(Info, Level, Cages, Frames);
	std::printf("\nGPU evaluation of level %d on %s: %d frames of the cache, each uploaded as a cage and evaluated (stencils,\n"
				"normals, render vertices, tangents), its %d render positions read back and compared with the CPU evaluation of\n"
				"the same stencils. Frame time: the median over the frames of dispatch, execution and GPU wait.\n",
		Level, TCHAR_TO_UTF8(*GetRHIAdapterName()), Frames.Num(), Info.Levels[Level].NumRenderVertsUnwelded);
	std::printf("gpu max abs difference: %g\n", MaxDifference);
	std::printf("gpu ms per frame: %.3f\n", MedianMilliseconds(Frames));
	if (!(MaxDifference <= MaxAllowedDifference))
	{
		std::fprintf(stderr, "The GPU render positions differ from the CPU evaluation by more than %g\n", MaxAllowedDifference);
		return 1;
	}
	const int32 RenderResult = RunRenderDemo(Info);
	return RenderResult != 0 ? RenderResult : RunPlayDemo(Info);
}
