#include "SubdivStage.h"

#include "CoreGlobals.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "OffscreenRenderTarget.h"
#include "RHICommandList.h"
#include "RenderGraphBuilder.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "SceneViewFraming.h"
#include "ShaderParameterMacros.h"
#include "ShowFlags.h"
#include "SubdivComponent.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"

#include <limits>

namespace
{
	double MillisecondsBetween(double StartSeconds, double EndSeconds)
	{
		return (EndSeconds - StartSeconds) * 1000.0;
	}
}

/**
 * Notes when the GPU has finished the evaluation passes of a view family: it runs after every other
 * extension and closes the family's evaluation graph with a wait for the GPU.
 */
class FStageClockExtension final : public FSceneViewExtensionBase
{
public:
	explicit FStageClockExtension(const FAutoRegister& AutoRegister)
		: FSceneViewExtensionBase(AutoRegister)
	{
	}

	//~ Begin ISceneViewExtension Interface
	virtual void PreInitViews_RenderThread(FRDGBuilder& GraphBuilder) override
	{
		const FEmptyShaderParameters* PassParameters = GraphBuilder.AllocParameters<FEmptyShaderParameters>();
		GraphBuilder.AddPass(RDG_EVENT_NAME("CorvaneStageClock"), PassParameters, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel,
			[this](FRHICommandListImmediate& RHICmdList) {
				RHICmdList.SubmitCommandsAndFlushGPU();
				EvaluatedSeconds = FPlatformTime::Seconds();
			});
	}
	virtual int32 GetPriority() const override { return std::numeric_limits<int32>::min(); }
	//~ End ISceneViewExtension Interface

	/** Written on the render thread; read on the game thread once the family's image was read back, which waits for it. */
	double EvaluatedSeconds = 0.0;
};

FSubdivStage::FSubdivStage(USubdivInfo& Info, const int32 Level, const FIntPoint Size)
{
	check(IsInGameThread());
	World = UWorld::CreateWorld(EWorldType::Game, false);
	AActor* Actor = World->SpawnActor(AActor::StaticClass());
	Component = NewObject<USubdivComponent>(Actor);
	Component->SubdivInfo = &Info;
	Component->SubdivLevel = Level;
	Actor->SetRootComponent(Component);
	Component->RegisterComponent();
	Target = MakeUnique<FOffscreenRenderTarget>(Size, SubdivBackgroundColor);
	BeginInitResource(Target.Get());
	Clock = FSceneViewExtensions::NewExtension<FStageClockExtension>();
}

FSubdivStage::~FSubdivStage()
{
	BeginReleaseResource(Target.Get());
	World->DestroyWorld(false);
	FlushRenderingCommands();
	// Families drawn here held the clock too; the flush let them go.
	Clock.Reset();
}

bool FSubdivStage::IsDrawn() const
{
	return Component->SceneProxy != nullptr;
}

void FSubdivStage::PlayFrame(const float Frame, const float FrameSeconds, FStageFrameTimes& OutTimes)
{
	const double StartSeconds = FPlatformTime::Seconds();
	Component->Frame = Frame;
	Component->RefreshAlembicFrame();
	OutTimes.DecodeMilliseconds = MillisecondsBetween(StartSeconds, FPlatformTime::Seconds());
	// The component's own refresh in the tick finds the frame current and only queues decodes ahead.
	Tick(FrameSeconds, OutTimes);
}

void FSubdivStage::Tick(const float FrameSeconds, FStageFrameTimes& OutTimes)
{
	const double StartSeconds = FPlatformTime::Seconds();
	// The tick plays the cache at Frame and sends dirty render state, as a frame of the engine does.
	World->Tick(LEVELTICK_All, FrameSeconds);
	++GFrameCounter;
	OutTimes.TickMilliseconds = MillisecondsBetween(StartSeconds, FPlatformTime::Seconds());
}

bool FSubdivStage::Draw(const FSceneViewFraming& Framing, TArray<FColor>& OutPixels, FStageFrameTimes& OutTimes)
{
	check(IsInGameThread());
	const double StartSeconds = FPlatformTime::Seconds();
	{
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Target.Get(), World->Scene, FEngineShowFlags(ESFIM_Game)));
		FSceneViewInitOptions Options;
		Options.ViewFamily = &Family;
		Options.ViewOrigin = Framing.ViewOrigin;
		Options.ViewRotationMatrix = Framing.ViewRotationMatrix;
		Options.ProjectionMatrix = Framing.ProjectionMatrix;
		Options.ViewRect = FIntRect(FIntPoint(0, 0), Target->GetSizeXY());
		Options.bIsGameView = true;
		Family.Views.Add(new FSceneView(Options));
		GetRendererModule().BeginRenderingViewFamily(nullptr, &Family);
	}
	const bool bRead = Target->ReadPixels(OutPixels);
	const double EndSeconds = FPlatformTime::Seconds();
	const double EvaluatedSeconds = FMath::Clamp(Clock->EvaluatedSeconds, StartSeconds, EndSeconds);
	OutTimes.GpuEvaluationMilliseconds = MillisecondsBetween(StartSeconds, EvaluatedSeconds);
	OutTimes.DrawMilliseconds = MillisecondsBetween(EvaluatedSeconds, EndSeconds);
	return bRead;
}
