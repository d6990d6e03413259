/*
 * Exercises the render-command queue. ENQUEUE_RENDER_COMMAND runs a command inline when no render
 * thread exists or when called from inside a command; otherwise it queues the command for the one
 * render thread, which runs commands in enqueue order. FlushRenderingCommands and
 * StopRenderingThread both wait for everything queued before them. FGate holds the render thread
 * inside a command so that later commands pile up and tests can see that nothing ran early. The
 * same ordering is checked for FRenderResource init and release, the render-thread frame counter
 * and render-thread-safe console variables.
 */
#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTLS.h"
#include "RenderResource.h"
#include "RenderingThread.h"
#include "RHICommandList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
	/** Every test leaves the process as it found it: no render thread, nothing pending. */
	class RenderingThreadTest : public testing::Test
	{
	protected:
		void TearDown() override
		{
			StopRenderingThread();
		}
	};

	/** Blocks the render thread inside a command until the game thread opens it, so work piles up behind it. */
	struct FGate
	{
		// Set only by Open; the render thread waits on it inside the gate command.
		std::atomic<bool> bOpen{false};

		void EnqueueWait()
		{
			ENQUEUE_RENDER_COMMAND(WaitForGate)([this](FRHICommandListImmediate&) {
				// An atomic wait that blocks while the value is still false and wakes when Open
				// notifies.
				bOpen.wait(false);
			});
		}
		void Open()
		{
			// The store comes before notify_all, so a woken waiter sees true and does not go back
			// to waiting.
			bOpen.store(true);
			bOpen.notify_all();
		}
	};

	// Records how often InitRHI and ReleaseRHI ran, on which thread and with which command list,
	// so tests can tell where the engine called them.
	class FRecordingResource : public FRenderResource
	{
	public:
		virtual void InitRHI(FRHICommandListBase& RHICmdList) override
		{
			++NumInits;
			InitThreadId = FPlatformTLS::GetCurrentThreadId();
			bInitOnRenderingThread = IsInRenderingThread();
			CommandList = &RHICmdList;
		}
		virtual void ReleaseRHI() override
		{
			++NumReleases;
			ReleaseThreadId = FPlatformTLS::GetCurrentThreadId();
			bReleaseOnRenderingThread = IsInRenderingThread();
		}

		int32 NumInits = 0;
		int32 NumReleases = 0;
		uint32 InitThreadId = 0;
		uint32 ReleaseThreadId = 0;
		bool bInitOnRenderingThread = false;
		bool bReleaseOnRenderingThread = false;
		FRHICommandListBase* CommandList = nullptr;
	};

	// Enqueues a read of the thread id and then flushes, so the returned id is that of the thread
	// that ran the command: the render thread if one runs, else the caller.
	uint32 GetRenderThreadIdFromInside()
	{
		uint32 Id = 0;
		ENQUEUE_RENDER_COMMAND(ReadThreadId)([&Id](FRHICommandListImmediate&) {
			Id = FPlatformTLS::GetCurrentThreadId();
		});
		FlushRenderingCommands();
		return Id;
	}
} // namespace

TEST_F(RenderingThreadTest, CommandsRunInEnqueueOrder)
{
	StartRenderingThread();
	constexpr int32 NumCommands = 20000;
	std::vector<int32> Order;
	Order.reserve(NumCommands);
	FGate Gate;
	// Holding the thread back makes the queue long, so an order bug in the queue itself would show.
	Gate.EnqueueWait();
	for (int32 Index = 0; Index < NumCommands; ++Index)
	{
		// Opening the gate halfway lets the render thread drain the queue while the second half is
		// still being appended, so appends and removals overlap.
		if (Index == NumCommands / 2)
		{
			Gate.Open();
		}
		ENQUEUE_RENDER_COMMAND(AppendIndex)([&Order, Index](FRHICommandListImmediate&) {
			Order.push_back(Index);
		});
	}
	FlushRenderingCommands();

	ASSERT_EQ(Order.size(), static_cast<size_t>(NumCommands));
	for (int32 Index = 0; Index < NumCommands; ++Index)
	{
		// ASSERT stops at the first mismatch instead of reporting thousands of follow-on failures.
		ASSERT_EQ(Order[Index], Index) << "at position " << Index;
	}
}

TEST_F(RenderingThreadTest, CommandsRunOnTheRenderingThreadOnly)
{
	const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
	ASSERT_TRUE(IsInGameThread());
	// Without a render thread the game thread renders.
	EXPECT_TRUE(IsInRenderingThread());
	// With no render thread, the game thread counts as rendering but not as the actual rendering
	// thread.
	EXPECT_FALSE(IsInActualRenderingThread());

	StartRenderingThread();
	EXPECT_TRUE(IsRenderingThreadRunning());
	// Once the thread runs, the game thread no longer counts as rendering.
	EXPECT_FALSE(IsInRenderingThread());

	uint32 CommandThreadId = 0;
	bool bInRenderingThread = false;
	bool bInActualRenderingThread = false;
	bool bInGameThread = true;
	const TCHAR* Name = nullptr;
	FRHICommandListImmediate* CommandList = nullptr;
	ENQUEUE_RENDER_COMMAND(ObserveThread)([&](FRHICommandListImmediate& RHICmdList) {
		CommandThreadId = FPlatformTLS::GetCurrentThreadId();
		bInRenderingThread = IsInRenderingThread();
		bInActualRenderingThread = IsInActualRenderingThread();
		bInGameThread = IsInGameThread();
		// The name given to ENQUEUE_RENDER_COMMAND is visible while the command runs, and is null
		// outside any command.
		Name = GetCurrentRenderCommandName();
		CommandList = &RHICmdList;
	});
	FlushRenderingCommands();

	EXPECT_NE(CommandThreadId, 0u);
	EXPECT_NE(CommandThreadId, GameThreadId);
	EXPECT_EQ(CommandThreadId, GRenderThreadId);
	EXPECT_TRUE(bInRenderingThread);
	EXPECT_TRUE(bInActualRenderingThread);
	EXPECT_FALSE(bInGameThread);
	ASSERT_NE(Name, nullptr);
	EXPECT_EQ(FString(Name), TEXT("ObserveThread"));
	// Commands receive the immediate command list.
	EXPECT_EQ(CommandList, &FRHICommandListImmediate::Get());
	EXPECT_EQ(GetCurrentRenderCommandName(), nullptr);
	EXPECT_FALSE(IsInRenderingThread());

	// Every command shares the one thread.
	EXPECT_EQ(GetRenderThreadIdFromInside(), CommandThreadId);

	StopRenderingThread();
	EXPECT_FALSE(IsRenderingThreadRunning());
	// Stopping clears GRenderThreadId and gives rendering back to the game thread.
	EXPECT_EQ(GRenderThreadId, 0u);
	EXPECT_TRUE(IsInRenderingThread());
}

namespace
{
	/** Queues Count commands that each add one to NumRun. */
	void EnqueueCountingCommands(std::atomic<int32>& NumRun, int32 Count)
	{
		// Each command holds NumRun by reference, so callers flush or stop the thread before the
		// counter goes out of scope.
		for (int32 Index = 0; Index < Count; ++Index)
		{
			ENQUEUE_RENDER_COMMAND(Count)([&NumRun](FRHICommandListImmediate&) {
				NumRun.fetch_add(1);
			});
		}
	}
}

TEST_F(RenderingThreadTest, FlushWaitsForEverythingQueuedBeforeIt)
{
	StartRenderingThread();
	constexpr int32 NumCommands = 5000;
	std::atomic<int32> NumRun{0};
	FGate Gate;
	Gate.EnqueueWait();
	EnqueueCountingCommands(NumRun, NumCommands);
	// Nothing can have run past the gate yet; a flush that returned early would see fewer.
	EXPECT_EQ(NumRun.load(), 0);
	Gate.Open();
	// Once the gate is open, the flush may return only after all 5000 have run.
	FlushRenderingCommands();
	EXPECT_EQ(NumRun.load(), NumCommands);

	// A flush with nothing queued returns, and repeated flushes keep working.
	FlushRenderingCommands();
	// A command enqueued after an empty flush still runs, and the next flush waits for it.
	ENQUEUE_RENDER_COMMAND(CountOnceMore)([&NumRun](FRHICommandListImmediate&) {
		NumRun.fetch_add(1);
	});
	FlushRenderingCommands();
	EXPECT_EQ(NumRun.load(), NumCommands + 1);
}

TEST_F(RenderingThreadTest, CommandEnqueuedFromACommandRunsAtOnce)
{
	StartRenderingThread();
	std::vector<int32> Order;
	ENQUEUE_RENDER_COMMAND(Outer)([&Order](FRHICommandListImmediate&) {
		Order.push_back(1);
		// Enqueued from inside a running command, Inner runs at once rather than after Outer, so
		// the order is 1, 2, 3 and the command name switches to Inner and back.
		ENQUEUE_RENDER_COMMAND(Inner)([&Order](FRHICommandListImmediate&) {
			EXPECT_EQ(FString(GetCurrentRenderCommandName()), TEXT("Inner"));
			Order.push_back(2);
		});
		EXPECT_EQ(FString(GetCurrentRenderCommandName()), TEXT("Outer"));
		Order.push_back(3);
	});
	FlushRenderingCommands();
	EXPECT_EQ(Order, (std::vector<int32>{1, 2, 3}));
}

TEST_F(RenderingThreadTest, WithoutARenderingThreadCommandsRunInline)
{
	// Relies on TearDown having stopped any thread that an earlier test started.
	ASSERT_FALSE(IsRenderingThreadRunning());
	const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
	uint32 CommandThreadId = 0;
	bool bInRenderingThread = false;
	FRHICommandListImmediate* CommandList = nullptr;
	ENQUEUE_RENDER_COMMAND(RunInline)([&](FRHICommandListImmediate& RHICmdList) {
		CommandThreadId = FPlatformTLS::GetCurrentThreadId();
		bInRenderingThread = IsInRenderingThread();
		CommandList = &RHICmdList;
	});
	// No flush: the command has already run by the time the macro returns.
	EXPECT_EQ(CommandThreadId, GameThreadId);
	EXPECT_TRUE(bInRenderingThread);
	EXPECT_EQ(CommandList, &FRHICommandListImmediate::Get());
	FlushRenderingCommands();
}

TEST_F(RenderingThreadTest, StopRunsWhatIsQueuedThenCommandsRunInlineAgain)
{
	StartRenderingThread();
	constexpr int32 NumCommands = 3000;
	std::atomic<int32> NumRun{0};
	FGate Gate;
	Gate.EnqueueWait();
	EnqueueCountingCommands(NumRun, NumCommands);
	EXPECT_EQ(NumRun.load(), 0);
	Gate.Open();
	// Stop waits for all 3000 queued commands, not just the one running, before it returns.
	StopRenderingThread();
	EXPECT_EQ(NumRun.load(), NumCommands);
	EXPECT_FALSE(IsRenderingThreadRunning());

	// With the thread stopped, this runs inline, so the count is up by one without a flush.
	ENQUEUE_RENDER_COMMAND(CountAfterStop)([&NumRun](FRHICommandListImmediate&) {
		NumRun.fetch_add(1);
	});
	EXPECT_EQ(NumRun.load(), NumCommands + 1);

	// The thread can be started again, and is a new thread.
	StartRenderingThread();
	EXPECT_NE(GetRenderThreadIdFromInside(), FPlatformTLS::GetCurrentThreadId());
	// Starting twice keeps the one thread.
	const uint32 FirstId = GetRenderThreadIdFromInside();
	// A second start while a thread runs keeps the running thread.
	StartRenderingThread();
	EXPECT_EQ(GetRenderThreadIdFromInside(), FirstId);
}

TEST_F(RenderingThreadTest, CapturesAreDestroyedBeforeTheFlushReturns)
{
	StartRenderingThread();
	// Counts live copies: the constructor and the copy constructor add one, and the destructor
	// subtracts one.
	struct FTracker
	{
		std::atomic<int32>* NumAlive;
		explicit FTracker(std::atomic<int32>* InNumAlive)
			: NumAlive(InNumAlive) { NumAlive->fetch_add(1); }
		FTracker(const FTracker& Other)
			: NumAlive(Other.NumAlive) { NumAlive->fetch_add(1); }
		~FTracker() { NumAlive->fetch_sub(1); }
	};
	std::atomic<int32> NumAlive{0};
	{
		FTracker Tracker(&NumAlive);
		// The lambda holds a copy of Tracker; the original is destroyed at the closing brace, so
		// only the queued copies remain counted.
		ENQUEUE_RENDER_COMMAND(HoldTracker)([Tracker](FRHICommandListImmediate&) { (void)Tracker; });
	}
	FlushRenderingCommands();
	// Zero after the flush means every copy held by the queued command was destroyed before the
	// flush returned, not later on the render thread.
	EXPECT_EQ(NumAlive.load(), 0);
}

TEST_F(RenderingThreadTest, RenderResourceInitAndReleaseRunOnTheRenderingThread)
{
	StartRenderingThread();
	const uint32 RenderThreadId = GetRenderThreadIdFromInside();
	FRecordingResource Resource;
	EXPECT_FALSE(Resource.IsInitialized());

	FGate Gate;
	Gate.EnqueueWait();
	// Queued behind the gate, so InitRHI cannot have run yet.
	BeginInitResource(&Resource);
	// Still behind the gate: the game thread must not have initialised it itself.
	EXPECT_EQ(Resource.NumInits, 0);
	Gate.Open();
	FlushRenderingCommands();
	EXPECT_TRUE(Resource.IsInitialized());
	EXPECT_EQ(Resource.NumInits, 1);
	EXPECT_EQ(Resource.InitThreadId, RenderThreadId);
	EXPECT_TRUE(Resource.bInitOnRenderingThread);
	// InitRHI receives the immediate list as its FRHICommandListBase.
	EXPECT_EQ(Resource.CommandList, static_cast<FRHICommandListBase*>(&FRHICommandListImmediate::Get()));

	// A second init of an initialised resource does not create its RHI objects again.
	BeginInitResource(&Resource);
	// Flushed, yet NumInits stays at 1: InitRHI is skipped for a resource that is already
	// initialised.
	FlushRenderingCommands();
	EXPECT_EQ(Resource.NumInits, 1);

	BeginReleaseResource(&Resource);
	FlushRenderingCommands();
	EXPECT_FALSE(Resource.IsInitialized());
	EXPECT_EQ(Resource.NumReleases, 1);
	EXPECT_EQ(Resource.ReleaseThreadId, RenderThreadId);
	EXPECT_TRUE(Resource.bReleaseOnRenderingThread);

	// Releasing what is not initialised does nothing.
	BeginReleaseResource(&Resource);
	// NumReleases stays at 1.
	FlushRenderingCommands();
	EXPECT_EQ(Resource.NumReleases, 1);
}

TEST_F(RenderingThreadTest, RenderResourceWithoutARenderingThreadInitialisesInline)
{
	FRecordingResource Resource;
	// Without a render thread, BeginInitResource runs inline, so the resource is initialised when
	// the call returns.
	BeginInitResource(&Resource);
	EXPECT_TRUE(Resource.IsInitialized());
	EXPECT_EQ(Resource.InitThreadId, FPlatformTLS::GetCurrentThreadId());
	BeginReleaseResource(&Resource);
	EXPECT_FALSE(Resource.IsInitialized());
	EXPECT_EQ(Resource.NumReleases, 1);
}

TEST_F(RenderingThreadTest, DestroyingAnInitialisedResourceEnsures)
{
	// The count is compared against its value at the start of the test, since earlier tests may
	// have raised ensures already.
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	{
		FRecordingResource Released;
		BeginInitResource(&Released);
		// Released before destruction, so no ensure is raised.
		BeginReleaseResource(&Released);
	}
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore);
	{
		FRecordingResource Leaked;
		// Destroyed while still initialised, so exactly one more ensure is raised.
		BeginInitResource(&Leaked);
	}
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
}

TEST_F(RenderingThreadTest, InitResourceOnTheGameThreadIsFatalWhileTheRenderingThreadRuns)
{
	// The death test re-runs this test alone in a new process, since forking with a live thread is unsafe.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The block must end in a fatal error whose message contains "rendering thread"; calling
	// InitResource directly on the game thread while a render thread runs is expected to raise it.
	EXPECT_DEATH(
		{
			StartRenderingThread();
			FRecordingResource Resource;
			Resource.InitResource(FRHICommandListImmediate::Get());
		},
		"rendering thread");
}

TEST_F(RenderingThreadTest, FrameCounterAdvancesOnTheRenderingThreadInOrder)
{
	StartRenderingThread();
	uint32 Start = 0;
	ENQUEUE_RENDER_COMMAND(ReadStart)([&Start](FRHICommandListImmediate&) {
		Start = GFrameNumberRenderThread;
	});
	FGate Gate;
	Gate.EnqueueWait();
	uint32 SeenBefore = 0;
	uint32 SeenAfterOne = 0;
	uint32 SeenAfterThree = 0;
	ENQUEUE_RENDER_COMMAND(ReadBefore)([&SeenBefore](FRHICommandListImmediate&) {
		SeenBefore = GFrameNumberRenderThread;
	});
	// Applied in command order: the increment lands between ReadBefore and ReadAfterOne, not at
	// the moment of the call.
	AdvanceRenderThreadFrame();
	ENQUEUE_RENDER_COMMAND(ReadAfterOne)([&SeenAfterOne](FRHICommandListImmediate&) {
		SeenAfterOne = GFrameNumberRenderThread;
	});
	AdvanceRenderThreadFrame();
	AdvanceRenderThreadFrame();
	ENQUEUE_RENDER_COMMAND(ReadAfterThree)([&SeenAfterThree](FRHICommandListImmediate&) {
		SeenAfterThree = GFrameNumberRenderThread;
	});
	// Every read is queued behind the gate, so each one sees only the increments queued ahead of
	// it: Start, Start + 1 and Start + 3.
	Gate.Open();
	FlushRenderingCommands();

	// A counter advanced at once on the game thread would already show in the command queued before it.
	EXPECT_EQ(SeenBefore, Start);
	EXPECT_EQ(SeenAfterOne, Start + 1);
	EXPECT_EQ(SeenAfterThree, Start + 3);
	EXPECT_EQ(GFrameNumberRenderThread, Start + 3);
}

TEST_F(RenderingThreadTest, RenderThreadSeesAConsoleVariableChangeInCommandOrder)
{
	// ECVF_RenderThreadSafe gives the variable a render-thread value of its own, read through
	// GetValueOnRenderThread.
	IConsoleVariable* Variable = IConsoleManager::Get().RegisterConsoleVariable(TEXT("r.Test.PropagatedSetting"), 1, TEXT("Test setting."), ECVF_RenderThreadSafe);
	const TConsoleVariableData<int32>* Data = IConsoleManager::Get().FindTConsoleVariableData<int32>(TEXT("r.Test.PropagatedSetting"));
	ASSERT_NE(Data, nullptr);
	StartRenderingThread();

	FGate Gate;
	Gate.EnqueueWait();
	int32 SeenBeforeChange = 0;
	ENQUEUE_RENDER_COMMAND(ReadBefore)([&](FRHICommandListImmediate&) { SeenBeforeChange = Data->GetValueOnRenderThread(); });
	// Set while the render thread is held. The game-thread value changes at once, while the
	// render-thread value changes in queue order, after ReadBefore and before ReadAfter.
	Variable->Set(TEXT("7"));
	int32 SeenAfterChange = 0;
	ENQUEUE_RENDER_COMMAND(ReadAfter)([&](FRHICommandListImmediate&) { SeenAfterChange = Data->GetValueOnRenderThread(); });
	EXPECT_EQ(Variable->GetInt(), 7) << "the game thread's copy changes at once";
	Gate.Open();
	FlushRenderingCommands();

	EXPECT_EQ(SeenBeforeChange, 1);
	EXPECT_EQ(SeenAfterChange, 7);
	StopRenderingThread();
	// Unregisters the name so that it does not outlive the test.
	IConsoleManager::Get().UnregisterConsoleObject(TEXT("r.Test.PropagatedSetting"));
}

TEST_F(RenderingThreadTest, WithoutARenderThreadConsoleVariablesChangeAtOnce)
{
	IConsoleVariable* Variable = IConsoleManager::Get().RegisterConsoleVariable(TEXT("r.Test.DirectSetting"), 1, TEXT("Test setting."), ECVF_RenderThreadSafe);
	const TConsoleVariableData<int32>* Data = IConsoleManager::Get().FindTConsoleVariableData<int32>(TEXT("r.Test.DirectSetting"));
	ASSERT_NE(Data, nullptr);
	StartRenderingThread();
	// Starting and stopping leaves no thread, so the Set below is seen on the render-thread side
	// at once.
	StopRenderingThread();
	Variable->Set(TEXT("3"));
	EXPECT_EQ(Data->GetValueOnRenderThread(), 3);
	IConsoleManager::Get().UnregisterConsoleObject(TEXT("r.Test.DirectSetting"));
}
