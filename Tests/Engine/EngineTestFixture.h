#pragma once

#include "CoreMinimal.h"
#include "EngineTestActors.h"
#include "Engine/World.h"
#include "HAL/PlatformTLS.h"
#include "PrimitiveSceneProxy.h"
#include "RenderingThread.h"
#include "ScenePrivate.h"
#include "TestLifecycleLog.h"
#include "TestPrimitiveComponent.h"
#include "UObject/GarbageCollection.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <atomic>

/**
 * Worlds made by a test are destroyed, flushed and collected when it ends, and the render thread (when
 * a test started one) is stopped, so every test leaves the process as it found it.
 */
class FEngineWorldTest : public testing::Test
{
protected:
	void SetUp() override
	{
		FTestLifecycleLog::Reset();
		UTickRecorderComponent::GetTicks().Reset();
	}

	void TearDown() override
	{
		for (const TWeakObjectPtr<UWorld>& World : Worlds)
		{
			if (World.IsValid())
			{
				World->DestroyWorld(false);
			}
		}
		Worlds.Reset();
		FlushRenderingCommands();
		CollectGarbage();
		FlushRenderingCommands();
		StopRenderingThread();
	}

	UWorld* MakeWorld(EWorldType::Type Type = EWorldType::Game)
	{
		UWorld* World = UWorld::CreateWorld(Type, false);
		Worlds.Add(TWeakObjectPtr<UWorld>(World));
		return World;
	}

	/** An actor with a root, a test primitive attached to it and a tick recorder. */
	static ATestActor* SpawnTestActor(UWorld* World, const FTransform& Transform = FTransform::Identity)
	{
		return World->SpawnActor<ATestActor>(ATestActor::StaticClass(), Transform);
	}

	/** The render thread's id, asked from inside a command. */
	static uint32 GetRenderThreadIdFromInside()
	{
		std::atomic<uint32> Id{0};
		ENQUEUE_RENDER_COMMAND(ReadThreadId)([&Id](FRHICommandListImmediate&) {
			Id = FPlatformTLS::GetCurrentThreadId();
		});
		FlushRenderingCommands();
		return Id;
	}

	/** The render-thread proxies of World's scene, read after a flush. */
	static TArray<FPrimitiveSceneProxy*> GetSceneProxies(UWorld* World)
	{
		FlushRenderingCommands();
		return World->Scene->GetRenderScene()->PrimitiveSceneProxies;
	}

	/** Weak: a test may destroy and collect its world itself. */
	TArray<TWeakObjectPtr<UWorld>> Worlds;
};

/** Blocks the render thread inside a command until the game thread opens it, so work piles up behind it. */
struct FRenderThreadGate
{
	std::atomic<bool> bOpen{false};

	void EnqueueWait()
	{
		ENQUEUE_RENDER_COMMAND(WaitForGate)([this](FRHICommandListImmediate&) {
			bOpen.wait(false);
		});
	}
	void Open()
	{
		bOpen.store(true);
		bOpen.notify_all();
	}
};

inline bool MatricesNear(const FMatrix& A, const FMatrix& B, double Tolerance = 1e-9)
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			if (FMath::Abs(A.M[Row][Col] - B.M[Row][Col]) > Tolerance)
			{
				return false;
			}
		}
	}
	return true;
}

/** Lets gtest print lists of names in its failure messages. */
inline void PrintTo(const TArray<FString>& Names, std::ostream* Os)
{
	*Os << "{";
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		*Os << (Index ? ", " : "") << ToUTF8(Names[Index]);
	}
	*Os << "}";
}
