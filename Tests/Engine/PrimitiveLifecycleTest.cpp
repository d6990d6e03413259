/*
 * Checks on which thread and in what order each step of a primitive's render proxy life runs:
 * registration, proxy creation, render resource setup, teardown and deletion. Every step is read
 * from a global test log that records a component id, a thread tag and a thread id for each event.
 * EventsOf narrows that log to one component, and each test compares the game-side and render-side
 * sequences separately, because the two threads interleave freely. One test holds the render
 * thread behind a gate to prove that render-side steps are deferred and then run in the order they
 * were queued. The last test runs without a render thread and expects the same steps inline, in
 * one fixed order.
 */
#include "EngineTestFixture.h"

namespace
{
	using PrimitiveLifecycleTest = FEngineWorldTest;

	// Keeps the log's order, so the result is that component's events in the sequence they were
	// recorded.
	TArray<FTestLifecycleEvent> EventsOf(uint32 ComponentId)
	{
		TArray<FTestLifecycleEvent> Events;
		for (const FTestLifecycleEvent& Event : FTestLifecycleLog::GetEvents())
		{
			if (Event.ComponentId == ComponentId)
			{
				Events.Add(Event);
			}
		}
		return Events;
	}

	// Gives the scoped trace a readable label for the side under test; any tag other than Game or
	// Render is labelled "other".
	const char* ThreadName(ETestThread Thread)
	{
		return Thread == ETestThread::Game ? "game" : Thread == ETestThread::Render ? "render"
																					: "other";
	}
}

TEST_F(PrimitiveLifecycleTest, TheProxyIsMadeOnTheGameThreadAndLivesAndDiesOnTheRenderThread)
{
	StartRenderingThread();
	// Read once here so that every render-side event can be matched against this thread id.
	const uint32 RenderThreadId = GetRenderThreadIdFromInside();
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	// The proxy must exist immediately after spawning, before any render command has been flushed.
	ASSERT_NE(Primitive->SceneProxy, nullptr) << "the proxy exists on the game thread as soon as the component is in the scene";
	FPrimitiveSceneProxy* Proxy = Primitive->SceneProxy;

	TArray<FPrimitiveSceneProxy*> Proxies = GetSceneProxies(World);
	ASSERT_EQ(Proxies.Num(), 1);
	EXPECT_EQ(Proxies[0], Proxy);

	Actor->Primitive->UnregisterComponent();
	// The component drops its pointer synchronously, although deletion itself is recorded later on
	// the render thread.
	EXPECT_EQ(Primitive->SceneProxy, nullptr) << "the component lets go of its proxy at once";
	EXPECT_TRUE(GetSceneProxies(World).IsEmpty());

	struct FExpected
	{
		const char* Name;
		ETestThread Thread;
	};
	const FExpected Expected[] = {
		{"OnRegister", ETestThread::Game},
		{"CreateSceneProxy", ETestThread::Game},
		{"ProxyConstructed", ETestThread::Game},
		{"TransformChanged", ETestThread::Render},
		{"CreateRenderThreadResources", ETestThread::Render},
		{"OnUnregister", ETestThread::Game},
		{"DestroyRenderThreadResources", ETestThread::Render},
		{"ProxyDeleted", ETestThread::Render},
	};
	// The game thread's and render thread's events interleave freely; each side's order is fixed.
	const TArray<FTestLifecycleEvent> Events = EventsOf(Primitive->ComponentId.PrimIDValue);
	// Builds the actual and wanted sequences for one thread at a time, so the comparison ignores
	// how the two threads interleave.
	for (ETestThread Side : {ETestThread::Game, ETestThread::Render})
	{
		SCOPED_TRACE(ThreadName(Side));
		TArray<FString> Actual;
		for (const FTestLifecycleEvent& Event : Events)
		{
			if (Event.Thread == Side)
			{
				Actual.Add(Event.Name);
				if (Side == ETestThread::Render)
				{
					EXPECT_EQ(Event.ThreadId, RenderThreadId);
				}
			}
		}
		TArray<FString> Wanted;
		for (const FExpected& Entry : Expected)
		{
			if (Entry.Thread == Side)
			{
				Wanted.Add(FString(Entry.Name));
			}
		}
		EXPECT_EQ(Actual, Wanted);
	}
	// Every recorded event must come from either the game thread or the render thread.
	int32 NumOther = 0;
	for (const FTestLifecycleEvent& Event : Events)
	{
		NumOther += Event.Thread == ETestThread::Other ? 1 : 0;
	}
	EXPECT_EQ(NumOther, 0);
}

TEST_F(PrimitiveLifecycleTest, RenderThreadStepsRunInTheOrderTheGameThreadAskedForThem)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	// Flushed and then reset, so the log below holds only events caused after the spawn.
	FlushRenderingCommands();
	const uint32 Id = Actor->Primitive->ComponentId.PrimIDValue;
	FTestLifecycleLog::Reset();

	// With the render thread held, three proxies come and go on the game thread: remove the first,
	// add and remove a second, add a third. Nothing may run on the render thread until it is let go.
	FRenderThreadGate Gate;
	// Enqueues a command that blocks the render thread until Open, so every render command queued
	// after it waits.
	Gate.EnqueueWait();
	Actor->Primitive->MarkRenderStateDirty();
	// Each dirty mark followed by an end-of-frame update replaces the proxy, so together with the
	// spawn three proxies have been created.
	World->SendAllEndOfFrameUpdates();
	Actor->Primitive->MarkRenderStateDirty();
	World->SendAllEndOfFrameUpdates();
	for (const FTestLifecycleEvent& Event : FTestLifecycleLog::GetEvents())
	{
		EXPECT_NE(Event.Thread, ETestThread::Render) << ToUTF8(Event.Name) << " ran while the render thread was held";
	}
	// The game thread created all three proxies while the render thread was still blocked.
	EXPECT_EQ(Actor->Primitive->NumProxiesCreated, 3);
	Gate.Open();
	FlushRenderingCommands();

	TArray<FString> RenderSide;
	for (const FTestLifecycleEvent& Event : EventsOf(Id))
	{
		if (Event.Thread == ETestThread::Render)
		{
			RenderSide.Add(Event.Name);
		}
	}
	// The render thread plays both queued replacements back in the order they were asked for: tear
	// down and delete the old proxy, then set up the new one, twice.
	const TArray<FString> Expected = {TEXT("DestroyRenderThreadResources"), TEXT("ProxyDeleted"), TEXT("TransformChanged"),
		TEXT("CreateRenderThreadResources"), TEXT("DestroyRenderThreadResources"), TEXT("ProxyDeleted"), TEXT("TransformChanged"),
		TEXT("CreateRenderThreadResources")};
	EXPECT_EQ(RenderSide, Expected);
	const TArray<FPrimitiveSceneProxy*> Proxies = GetSceneProxies(World);
	ASSERT_EQ(Proxies.Num(), 1);
	EXPECT_EQ(Proxies[0], Actor->Primitive->SceneProxy);
	// The single remaining proxy is the component's newest one, and its render resources were
	// created.
	EXPECT_TRUE(static_cast<FTestPrimitiveSceneProxy*>(Proxies[0])->bRenderThreadResourcesCreated);
}

TEST_F(PrimitiveLifecycleTest, AComponentWithoutAProxyPutsNothingOnTheRenderThread)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	// Runs before the actor is spawned, so the component is registered already told to make no
	// proxy.
	Parameters.CustomPreSpawnInitalization = [](AActor* Actor) {
		static_cast<ATestActor*>(Actor)->Primitive->bMakeProxy = false;
	};
	ATestActor* Actor = World->SpawnActor<ATestActor>(Parameters);
	// Render state counts as created even though no proxy was made.
	EXPECT_TRUE(Actor->Primitive->IsRenderStateCreated());
	EXPECT_EQ(Actor->Primitive->SceneProxy, nullptr);
	EXPECT_TRUE(GetSceneProxies(World).IsEmpty());
	Actor->Primitive->UnregisterComponent();
	FlushRenderingCommands();
	// Only the three game-side steps are logged; no render-side event is recorded.
	EXPECT_EQ(FTestLifecycleLog::GetNames(Actor->Primitive->ComponentId.PrimIDValue),
		(TArray<FString>{TEXT("OnRegister"), TEXT("CreateSceneProxy"), TEXT("OnUnregister")}));
}

TEST_F(PrimitiveLifecycleTest, DestroyingTheWorldTakesEveryProxyOutOnTheRenderThread)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	ATestActor* First = SpawnTestActor(World);
	ATestActor* Second = SpawnTestActor(World);
	const uint32 Ids[] = {First->Primitive->ComponentId.PrimIDValue, Second->Primitive->ComponentId.PrimIDValue};
	ASSERT_EQ(GetSceneProxies(World).Num(), 2);

	// Held weakly so the reference does not keep the actor alive through garbage collection.
	const TWeakObjectPtr<ATestActor> WeakFirst(First);
	// Both actors are torn down together; the flush then lets every queued render command finish.
	World->DestroyWorld(false);
	FlushRenderingCommands();
	for (uint32 Id : Ids)
	{
		TArray<FString> RenderSide;
		TArray<FString> GameSide;
		for (const FTestLifecycleEvent& Event : EventsOf(Id))
		{
			(Event.Thread == ETestThread::Render ? RenderSide : GameSide).Add(Event.Name);
		}
		// Each component's render-side history is complete, from setting up its proxy to deleting
		// it.
		EXPECT_EQ(RenderSide,
			(TArray<FString>{TEXT("TransformChanged"), TEXT("CreateRenderThreadResources"), TEXT("DestroyRenderThreadResources"), TEXT("ProxyDeleted")}));
		ASSERT_FALSE(GameSide.IsEmpty());
		// Only the last game-side step is checked: unregistration is the final thing the component
		// logs.
		EXPECT_EQ(GameSide.Last(), TEXT("OnUnregister"));
	}
	CollectGarbage();
	EXPECT_FALSE(WeakFirst.IsValid()) << "a destroyed world's actors are collected";
}

TEST_F(PrimitiveLifecycleTest, WithoutARenderThreadTheSameStepsRunInlineInTheSameOrder)
{
	// No render thread is started here, so render-side steps run inline and all events form a
	// single sequence.
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	Actor->Primitive->UnregisterComponent();
	EXPECT_EQ(FTestLifecycleLog::GetNames(Actor->Primitive->ComponentId.PrimIDValue),
		(TArray<FString>{TEXT("OnRegister"), TEXT("CreateSceneProxy"), TEXT("ProxyConstructed"), TEXT("TransformChanged"),
			TEXT("CreateRenderThreadResources"), TEXT("DestroyRenderThreadResources"), TEXT("ProxyDeleted"), TEXT("OnUnregister")}))
		<< "the render state goes before OnUnregister";
}
