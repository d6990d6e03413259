/*
 * Keeps one process-wide, mutex-guarded list of lifecycle events that any thread can append to.
 * Each event holds a name, a component id and the kind and id of the thread that recorded it.
 * Readers get a copy, so the filtering in GetNames runs without holding the lock.
 */
#include "TestLifecycleLog.h"

#include "HAL/PlatformTLS.h"

namespace
{
	struct FLog
	{
		std::mutex Mutex;
		TArray<FTestLifecycleEvent> Events;
	};

	FLog& GetLog()
	{
		static FLog Log;
		return Log;
	}
}

void FTestLifecycleLog::Record(const TCHAR* Name, uint32 ComponentId)
{
	FTestLifecycleEvent Event;
	Event.Name = Name;
	Event.ComponentId = ComponentId;
	// With no render thread running, the game thread is also the rendering thread: it counts as the game.
	Event.Thread = IsInGameThread() ? ETestThread::Game : IsInActualRenderingThread() ? ETestThread::Render
																					  : ETestThread::Other;
	Event.ThreadId = FPlatformTLS::GetCurrentThreadId();
	FLog& Log = GetLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	Log.Events.Add(MoveTemp(Event));
}

TArray<FTestLifecycleEvent> FTestLifecycleLog::GetEvents()
{
	FLog& Log = GetLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	return Log.Events;
}

TArray<FString> FTestLifecycleLog::GetNames(uint32 ComponentId)
{
	TArray<FString> Names;
	// Filters a snapshot, so events recorded after the copy is taken are left out.
	for (const FTestLifecycleEvent& Event : GetEvents())
	{
		if (Event.ComponentId == ComponentId)
		{
			Names.Add(Event.Name);
		}
	}
	return Names;
}

void FTestLifecycleLog::Reset()
{
	FLog& Log = GetLog();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	// Only the events are removed. The array's allocation is kept for the next test.
	Log.Events.Reset();
}
