#include "RenderingThread.h"

#include "ConsoleVariablePropagation.h"

#include "HAL/PlatformTLS.h"
#include "RHICommandList.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

uint32 GFrameNumberRenderThread = 0;

namespace
{
	struct FQueuedRenderCommand
	{
		const TCHAR* Name = nullptr;
		TUniqueFunction<void(FRHICommandListImmediate&)> Function;
	};

	/**
	 * The queue and the thread that drains it. A plain mutex and condition variable rather than Core's
	 * recursive critical section: waiting needs a lock the condition variable can release.
	 */
	struct FRenderingThreadState
	{
		std::mutex Mutex;
		std::condition_variable WorkOrStop;
		std::condition_variable Progress;
		std::deque<FQueuedRenderCommand> Queue;
		std::thread Thread;
		// Sequence numbers let a flush wait for exactly what was queued before it, without queuing a fence.
		uint64 NumEnqueued = 0;
		uint64 NumExecuted = 0;
		// Set by the render thread itself (under the lock) so that every enqueuer agrees with the thread on
		// whether a command will still be drained or must run inline.
		bool bRunning = false;
		bool bStopRequested = false;
		bool bStarted = false;
	};

	FRenderingThreadState& GetState()
	{
		// Never destroyed: a command enqueued during static destruction must still find a queue.
		static FRenderingThreadState* State = new FRenderingThreadState();
		return *State;
	}

	thread_local const TCHAR* GCurrentCommandName = nullptr;

	void ExecuteCommand(FQueuedRenderCommand& Command)
	{
		// Nested inline commands restore the outer name when they finish.
		const TCHAR* OuterName = GCurrentCommandName;
		GCurrentCommandName = Command.Name;
		Command.Function(FRHICommandListImmediate::Get());
		GCurrentCommandName = OuterName;
	}

	void RenderingThreadMain()
	{
		FRenderingThreadState& State = GetState();
		{
			std::lock_guard Lock(State.Mutex);
			// Published before any command runs so that IsInRenderingThread holds inside the first one.
			GRenderThreadId = FPlatformTLS::GetCurrentThreadId();
			State.bRunning = true;
		}
		State.Progress.notify_all();

		for (;;)
		{
			FQueuedRenderCommand Command;
			{
				std::unique_lock Lock(State.Mutex);
				State.WorkOrStop.wait(Lock, [&State]() { return !State.Queue.empty() || State.bStopRequested; });
				if (State.Queue.empty())
				{
					// Stop drains first: only an empty queue ends the thread, and no command can be queued
					// after this since enqueuers see bRunning false from here on.
					State.bRunning = false;
					return;
				}
				Command = MoveTemp(State.Queue.front());
				State.Queue.pop_front();
			}

			ExecuteCommand(Command);
			// Captures are destroyed on the render thread, before a flush can return, as render resources
			// captured by value expect.
			Command.Function.Reset();

			{
				std::lock_guard Lock(State.Mutex);
				++State.NumExecuted;
			}
			State.Progress.notify_all();
		}
	}
} // namespace

void StartRenderingThread()
{
	check(IsInGameThread());
	FRenderingThreadState& State = GetState();
	if (State.bStarted)
	{
		return;
	}
	State.bStarted = true;
	State.bStopRequested = false;
	State.Thread = std::thread(&RenderingThreadMain);
	pthread_setname_np(State.Thread.native_handle(), "RenderThread");

	// Until the thread has named itself, the game thread would still count as the rendering thread.
	{
		std::unique_lock Lock(State.Mutex);
		State.Progress.wait(Lock, [&State]() { return State.bRunning; });
	}
	RegisterConsoleVariablePropagation();
}

void StopRenderingThread()
{
	check(IsInGameThread());
	FRenderingThreadState& State = GetState();
	if (!State.bStarted)
	{
		return;
	}
	UnregisterConsoleVariablePropagation();
	{
		std::lock_guard Lock(State.Mutex);
		State.bStopRequested = true;
	}
	State.WorkOrStop.notify_one();
	State.Thread.join();
	State.bStarted = false;
	// The game thread renders again; the join orders this write after everything the thread did.
	GRenderThreadId = 0;
}

bool IsRenderingThreadRunning()
{
	FRenderingThreadState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	return State.bRunning;
}

void FlushRenderingCommands()
{
	check(IsInGameThread());
	FRenderingThreadState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	const uint64 Target = State.NumEnqueued;
	// With no thread there is nothing pending: every command already ran inline.
	State.Progress.wait(Lock, [&State, Target]() { return !State.bRunning || State.NumExecuted >= Target; });
}

void EnqueueRenderCommand(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)>&& Function)
{
	check(Function.IsSet());
	FQueuedRenderCommand Command{Name, MoveTemp(Function)};
	FRenderingThreadState& State = GetState();
	if (!IsInActualRenderingThread())
	{
		std::unique_lock Lock(State.Mutex);
		if (State.bRunning)
		{
			State.Queue.push_back(MoveTemp(Command));
			++State.NumEnqueued;
			Lock.unlock();
			State.WorkOrStop.notify_one();
			return;
		}
	}
	ExecuteCommand(Command);
}

const TCHAR* GetCurrentRenderCommandName()
{
	return GCurrentCommandName;
}

void AdvanceRenderThreadFrame()
{
	ENQUEUE_RENDER_COMMAND(BeginFrame)([](FRHICommandListImmediate&) {
		++GFrameNumberRenderThread;
	});
}
