#pragma once

#include "CoreMinimal.h"

#include <mutex>

/** Where a lifecycle event ran. */
enum class ETestThread : uint8
{
	Game,
	Render,
	Other,
};

/** One thing that happened to a test primitive or its proxy, and on which thread. */
struct FTestLifecycleEvent
{
	FString Name;
	/** The component's primitive id (the proxy's, for proxy events). */
	uint32 ComponentId = 0;
	ETestThread Thread = ETestThread::Other;
	uint32 ThreadId = 0;
};

/**
 * The events of every test primitive and proxy, in the order they happened, from any thread. Tests
 * reset it, act, flush the render thread and read it.
 */
class ENGINETESTTYPES_API FTestLifecycleLog
{
public:
	static void Record(const TCHAR* Name, uint32 ComponentId);
	static TArray<FTestLifecycleEvent> GetEvents();
	/** The names of the events of one component, in order. */
	static TArray<FString> GetNames(uint32 ComponentId);
	static void Reset();
};
