#include "SubdivStage.h"

#include "CoreGlobals.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "LogErrorWatch.h"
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
#include "SubdivInfo.h"

#include <limits>

namespace
{
	/** The camera looks down on what it frames from the front left, so three sides of a box show. */
	const FVector ViewDirection(1.0, 0.6, -0.45);

	/** Half the horizontal field of view of the program's camera. */
	constexpr double ViewHalfFovRadians = 0.45;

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

float GetFrameSeconds(const USubdivInfo& Info)
{
	return Info.AlembicFrameRate > 0.0f ? 1.0f / Info.AlembicFrameRate : 1.0f / 24.0f;
}

FSubdivStage::FSubdivStage(USubdivInfo& Info, const int32 Level, const FIntPoint Size)
	: LoggedErrors(MakeUnique<FLogErrorWatch>(FString(), ELogWatchThreads::GameAndRender))
{
	check(IsInGameThread());
	World = UWorld::CreateWorld(EWorldType::Game, false);
	bOwnsWorld = true;
	AActor* Actor = World->SpawnActor(AActor::StaticClass());
	Component = NewObject<USubdivComponent>(Actor);
	Component->SubdivInfo = &Info;
	Component->SubdivLevel = Level;
	Actor->SetRootComponent(Component);
	Component->RegisterComponent();
	MakeTarget(Size);
}

FSubdivStage::FSubdivStage(UWorld& InWorld, const FIntPoint Size)
	: LoggedErrors(MakeUnique<FLogErrorWatch>(FString(), ELogWatchThreads::GameAndRender))
	, World(&InWorld)
{
	check(IsInGameThread() && InWorld.Scene);
	MakeTarget(Size);
}

void FSubdivStage::MakeTarget(const FIntPoint Size)
{
	Target = MakeUnique<FOffscreenRenderTarget>(Size, SubdivBackgroundColor);
	BeginInitResource(Target.Get());
	Clock = FSceneViewExtensions::NewExtension<FStageClockExtension>();
}

FSubdivStage::~FSubdivStage()
{
	BeginReleaseResource(Target.Get());
	if (bOwnsWorld)
	{
		World->DestroyWorld(false);
	}
	FlushRenderingCommands();
	// Families drawn here held the clock too; the flush let them go.
	Clock.Reset();
}

bool FSubdivStage::IsDrawn() const
{
	return GetComponent().SceneProxy != nullptr;
}

USubdivComponent& FSubdivStage::GetComponent() const
{
	check(Component);
	return *Component;
}

void FSubdivStage::PlayFrame(const float Frame, const float FrameSeconds, FStageFrameTimes& OutTimes)
{
	const double StartSeconds = FPlatformTime::Seconds();
	GetComponent().Frame = Frame;
	GetComponent().RefreshAlembicFrame();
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

FBoxSphereBounds FSubdivStage::GetDrawnBounds() const
{
	FBoxSphereBounds Bounds(ForceInit);
	bool bAny = false;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		TArray<UPrimitiveComponent*> Primitives;
		It->GetComponents(Primitives);
		for (const UPrimitiveComponent* Primitive : Primitives)
		{
			if (Primitive->IsRegistered() && Primitive->SceneProxy)
			{
				Bounds = bAny ? Bounds + Primitive->Bounds : Primitive->Bounds;
				bAny = true;
			}
		}
	}
	return Bounds;
}

FSceneViewFraming FSubdivStage::FrameBounds(const FBoxSphereBounds& Bounds) const
{
	return FrameBoundsInView(Bounds, ViewDirection, Target->GetSizeXY(), ViewHalfFovRadians);
}

bool FSubdivStage::Draw(const FSceneViewFraming& Framing, TArray<FColor>& OutPixels, FStageFrameTimes& OutTimes, FString& OutError)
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
	if (!bRead)
	{
		OutError = TEXT("the image could not be read back");
		return false;
	}
	// The read-back waited for the render thread, so what it logged for this frame is in.
	if (LoggedErrors->GetNumErrors() > 0)
	{
		OutError = FString::Printf(TEXT("drawing logged an error: %s"), *LoggedErrors->GetFirstError());
		return false;
	}
	return true;
}
