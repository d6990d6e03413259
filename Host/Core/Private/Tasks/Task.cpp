/*
 * Runs task bodies on a worker pool that is created on first use, and lets callers block until a
 * given task's body has finished. Each task state holds its body and a completion flag guarded by
 * a mutex and signaled through a condition variable. A test observer, set through
 * FTasksTestControl, is called whenever a wait is about to block.
 */
#include "Tasks/Task.h"

#include "Tests/TasksTestControl.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	/** Guards WaitObserver. */
	std::mutex WaitObserverMutex;
	std::function<void()> WaitObserver;

	void NotifyWaitObserver()
	{
		std::function<void()> Observer;
		{
			std::lock_guard<std::mutex> Lock(WaitObserverMutex);
			Observer = WaitObserver;
		}
		// Called outside the lock, so the observer may itself replace the observer.
		if (Observer)
		{
			Observer();
		}
	}
}

void FTasksTestControl::SetWaitObserver(std::function<void()> Observer)
{
	std::lock_guard<std::mutex> Lock(WaitObserverMutex);
	WaitObserver = MoveTemp(Observer);
}

namespace UE::Tasks::Private
{
	FTaskState::FTaskState(const TCHAR* InDebugName, std::function<void()>&& InBody)
		: DebugName(InDebugName)
		, Body(MoveTemp(InBody))
	{
	}

	void FTaskState::Execute()
	{
		Body();
		// The body's captures go with it, before any waiter returns.
		Body = nullptr;
		{
			std::lock_guard<std::mutex> Lock(CompletionMutex);
			bCompleted = true;
		}
		Completed.notify_all();
	}

	bool FTaskState::IsCompleted() const
	{
		std::lock_guard<std::mutex> Lock(CompletionMutex);
		return bCompleted;
	}

	void FTaskState::Wait() const
	{
		if (!IsCompleted())
		{
			NotifyWaitObserver();
		}
		std::unique_lock<std::mutex> Lock(CompletionMutex);
		// The predicate covers spurious wakeups as well as a completion that happened before the
		// wait began.
		Completed.wait(Lock, [this] { return bCompleted; });
	}

	namespace
	{
		/** Threads that run launched tasks, high priority first, otherwise in launch order. */
		class FWorkerPool
		{
		public:
			FWorkerPool()
			{
				// At least two, so that one blocked task never starves the rest; half the machine otherwise.
				const unsigned NumThreads = std::max(2u, std::thread::hardware_concurrency() / 2);
				for (unsigned Index = 0; Index < NumThreads; ++Index)
				{
					Threads.emplace_back([this] { Run(); });
				}
			}

			~FWorkerPool()
			{
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					bStopping = true;
				}
				WorkAvailable.notify_all();
				for (std::thread& Thread : Threads)
				{
					Thread.join();
				}
			}

			void Queue(const TSharedPtr<FTaskState, ESPMode::ThreadSafe>& State, const ETaskPriority Priority)
			{
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					if (Priority == ETaskPriority::High)
					{
						// High-priority tasks go to the front, so two high-priority tasks run
						// newest first.
						Pending.push_front(State);
					}
					else
					{
						Pending.push_back(State);
					}
				}
				WorkAvailable.notify_one();
			}

		private:
			void Run()
			{
				for (;;)
				{
					TSharedPtr<FTaskState, ESPMode::ThreadSafe> State;
					{
						std::unique_lock<std::mutex> Lock(Mutex);
						WorkAvailable.wait(Lock, [this] { return bStopping || !Pending.empty(); });
						// Queued work still runs at shut-down: a waiter may be blocked on it.
						if (Pending.empty())
						{
							return;
						}
						State = MoveTemp(Pending.front());
						Pending.pop_front();
					}
					State->Execute();
				}
			}

			std::mutex Mutex;
			std::condition_variable WorkAvailable;
			std::deque<TSharedPtr<FTaskState, ESPMode::ThreadSafe>> Pending;
			// Read and written only under Mutex.
			bool bStopping = false;
			std::vector<std::thread> Threads;
		};
	}

	void QueueOnWorkers(const TSharedPtr<FTaskState, ESPMode::ThreadSafe>& State, const ETaskPriority Priority)
	{
		// The pool is built on the first call; at static destruction its destructor lets the
		// workers drain the queue before joining them.
		static FWorkerPool Pool;
		Pool.Queue(State, Priority);
	}
}
