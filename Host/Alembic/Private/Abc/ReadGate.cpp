/*
 * A process-wide gate that lets tests hold reader threads at a known point. Close marks the gate
 * closed and records the closing thread. After that, PassGate blocks every other thread until Open
 * is called. WaitForHeldReader lets the test block until at least one reader is held. All the
 * state lives in one static FGate guarded by its mutex.
 */
#include "Tests/AlembicReadGateTestControl.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace AlembicReadGateTestControl
{
	namespace
	{
		struct FGate
		{
			/** Guards every field. */
			std::mutex Mutex;
			std::condition_variable Changed;
			bool bClosed = false;
			// The thread that closed the gate passes it without blocking, so a test that reads on
			// its own thread cannot deadlock itself.
			std::thread::id Owner;
			int NumHeld = 0;
		};

		FGate& GetGate()
		{
			static FGate Gate;
			return Gate;
		}
	}

	void Close()
	{
		FGate& Gate = GetGate();
		std::lock_guard<std::mutex> Lock(Gate.Mutex);
		Gate.bClosed = true;
		Gate.Owner = std::this_thread::get_id();
	}

	void Open()
	{
		FGate& Gate = GetGate();
		{
			std::lock_guard<std::mutex> Lock(Gate.Mutex);
			Gate.bClosed = false;
		}
		// Notifies after the lock is released, so woken readers do not immediately block on the
		// mutex.
		Gate.Changed.notify_all();
	}

	void WaitForHeldReader()
	{
		FGate& Gate = GetGate();
		std::unique_lock<std::mutex> Lock(Gate.Mutex);
		Gate.Changed.wait(Lock, [&Gate] { return Gate.NumHeld > 0; });
	}

	void PassGate()
	{
		FGate& Gate = GetGate();
		std::unique_lock<std::mutex> Lock(Gate.Mutex);
		if (!Gate.bClosed || Gate.Owner == std::this_thread::get_id())
		{
			return;
		}
		++Gate.NumHeld;
		// Notifies before waiting so that WaitForHeldReader sees NumHeld rise; both waits share
		// this one condition variable.
		Gate.Changed.notify_all();
		Gate.Changed.wait(Lock, [&Gate] { return !Gate.bClosed; });
		--Gate.NumHeld;
	}
}
