/*
 * Keeps a process-wide list of scene view extensions by weak pointer, so registering an extension
 * does not keep it alive. GatherActiveExtensions returns the live ones by priority and drops
 * expired entries; both calls take the same lock.
 */
#include "SceneViewExtension.h"

#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"

namespace
{
	FCriticalSection& KnownExtensionsLock()
	{
		// Function-local statics are built on first call, so the lock and list exist before their
		// first use.
		static FCriticalSection Lock;
		return Lock;
	}

	TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>>& KnownExtensions()
	{
		static TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>> Extensions;
		return Extensions;
	}
}

void FSceneViewExtensions::RegisterExtension(const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension)
{
	FScopeLock Lock(&KnownExtensionsLock());
	KnownExtensions().Add(Extension);
}

TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> FSceneViewExtensions::GatherActiveExtensions()
{
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> Active;
	FScopeLock Lock(&KnownExtensionsLock());
	TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>> StillAlive;
	for (const TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>& Weak : KnownExtensions())
	{
		if (TSharedPtr<ISceneViewExtension, ESPMode::ThreadSafe> Pinned = Weak.Pin())
		{
			Active.Add(Pinned.ToSharedRef());
			StillAlive.Add(Weak);
		}
	}
	// Expired entries are dropped from the shared list while the lock is held.
	KnownExtensions() = MoveTemp(StillAlive);
	// Highest priority first; the sort is stable, so equal priorities keep their registration
	// order.
	Active.StableSort([](const auto& A, const auto& B) { return A->GetPriority() > B->GetPriority(); });
	return Active;
}
