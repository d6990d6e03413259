#pragma once

#include "CoreTypes.h"

#include <functional>

/**
 * Test control of UE::Tasks: an observer called on the waiting thread each time a task's Wait is about
 * to block on a task that has not completed, so a test can release a held task exactly when someone waits
 * for it. Nothing under Source/ includes it.
 */
struct CORE_API FTasksTestControl
{
	/** Replaces the observer; an empty function removes it. */
	static void SetWaitObserver(std::function<void()> Observer);
};
