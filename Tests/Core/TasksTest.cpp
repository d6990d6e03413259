/*
 * Checks the task system with launched bodies that block on FSignal, a mutex-guarded flag that
 * stays raised once set, so each test decides when a body may finish. The tests cover where a body
 * runs and when Wait returns, what an empty handle reports, that two bodies waiting on each other
 * both finish, that each of many launched bodies runs exactly once, and when the wait observer
 * installed through FTasksTestControl is called.
 */
#include "Tasks/Task.h"

#include "CoreMinimal.h"
#include "Tests/TasksTestControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	/** A one-shot signal between threads. */
	class FSignal
	{
	public:
		void Raise()
		{
			{
				// The flag is set under the lock so a waiter testing it in WaitRaised cannot miss
				// the change between its check and its sleep.
				std::lock_guard<std::mutex> Lock(Mutex);
				bRaised = true;
			}
			// Notifying after the lock is released lets woken waiters take the mutex at once.
			Changed.notify_all();
		}

		void WaitRaised()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			// The predicate returns at once if Raise already happened, so a Raise before the wait
			// is not lost, and it also absorbs spurious wakeups.
			Changed.wait(Lock, [this] { return bRaised; });
		}

	private:
		std::mutex Mutex;
		std::condition_variable Changed;
		bool bRaised = false;
	};
}

TEST(Tasks, ALaunchedBodyRunsOnAnotherThreadAndWaitReturnsAfterIt)
{
	const std::thread::id Launcher = std::this_thread::get_id();
	std::thread::id Runner;
	FSignal Release;
	UE::Tasks::FTask Task = UE::Tasks::Launch(UE_SOURCE_LOCATION, [&] {
		Release.WaitRaised();
		Runner = std::this_thread::get_id();
	});
	EXPECT_TRUE(Task.IsValid());
	// The body cannot finish before Release is raised, so the task must still be incomplete here.
	EXPECT_FALSE(Task.IsCompleted()) << "the body is held until released";
	Release.Raise();
	EXPECT_TRUE(Task.Wait());
	EXPECT_TRUE(Task.IsCompleted());
	// Runner is written by the body and read only after Wait has returned.
	EXPECT_NE(Runner, Launcher);
	// A default-constructed id belongs to no thread, so this also proves the body actually ran.
	EXPECT_NE(Runner, std::thread::id());
}

TEST(Tasks, AnEmptyHandleIsCompletedAndWaitsForNothing)
{
	const UE::Tasks::FTask Empty;
	EXPECT_FALSE(Empty.IsValid());
	EXPECT_TRUE(Empty.IsCompleted());
	EXPECT_TRUE(Empty.Wait());
}

TEST(Tasks, TwoTasksRunAtOnceSoOneBlockedTaskNeverStarvesAnother)
{
	// Each body waits for the other to start: with a single worker this would never finish.
	FSignal FirstStarted;
	FSignal SecondStarted;
	UE::Tasks::FTask First = UE::Tasks::Launch(UE_SOURCE_LOCATION, [&] {
		FirstStarted.Raise();
		SecondStarted.WaitRaised();
	});
	UE::Tasks::FTask Second = UE::Tasks::Launch(UE_SOURCE_LOCATION, [&] {
		SecondStarted.Raise();
		FirstStarted.WaitRaised();
	});
	First.Wait();
	Second.Wait();
	EXPECT_TRUE(First.IsCompleted() && Second.IsCompleted());
}

TEST(Tasks, EveryLaunchedBodyRunsExactlyOnce)
{
	constexpr int32 NumTasks = 200;
	// std::atomic can be neither copied nor moved, so the vector gets its final size here and must
	// never grow.
	std::vector<std::atomic<int32>> Runs(NumTasks);
	std::vector<UE::Tasks::FTask> Tasks;
	for (int32 Index = 0; Index < NumTasks; ++Index)
	{
		// Index is captured by value so each body increments its own slot; odd indices get High
		// priority, even ones Normal.
		Tasks.push_back(UE::Tasks::Launch(
			UE_SOURCE_LOCATION, [&Runs, Index] { Runs[std::size_t(Index)].fetch_add(1); },
			Index % 2 ? UE::Tasks::ETaskPriority::High : UE::Tasks::ETaskPriority::Normal));
	}
	for (const UE::Tasks::FTask& Task : Tasks)
	{
		Task.Wait();
	}
	for (int32 Index = 0; Index < NumTasks; ++Index)
	{
		EXPECT_EQ(Runs[std::size_t(Index)].load(), 1) << "task " << Index;
	}
}

TEST(Tasks, TheWaitObserverRunsOnlyWhenAWaitWouldBlock)
{
	FSignal Release;
	int32 NumObserved = 0;
	// The observer captures locals by reference and raises Release, so the first Wait on Held
	// unblocks the body itself; with no observer nothing else raises it and that Wait would never
	// return.
	FTasksTestControl::SetWaitObserver([&] {
		++NumObserved;
		Release.Raise();
	});
	UE::Tasks::FTask Held = UE::Tasks::Launch(UE_SOURCE_LOCATION, [&] { Release.WaitRaised(); });
	Held.Wait();
	EXPECT_EQ(NumObserved, 1) << "the held task was released by the observer";
	Held.Wait();
	EXPECT_EQ(NumObserved, 1) << "a completed task is not waited for";
	// Clearing the observer keeps it from running after NumObserved and Release have gone out of
	// scope.
	FTasksTestControl::SetWaitObserver({});
}
