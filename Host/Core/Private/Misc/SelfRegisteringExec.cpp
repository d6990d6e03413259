/*
 * Keeps a process-wide list of exec handlers, in which each handler adds itself when it is
 * constructed and removes itself when it is destroyed, all under one mutex. StaticExec offers a
 * command to the handlers in the order they registered and stops at the first one that accepts it.
 */
#include "Misc/SelfRegisteringExec.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
	struct FExecRegistry
	{
		std::mutex Mutex;
		std::vector<FSelfRegisteringExec*> Handlers;
	};

	FExecRegistry& GetRegistry()
	{
		static FExecRegistry Registry;
		return Registry;
	}
}

FSelfRegisteringExec::FSelfRegisteringExec()
{
	FExecRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.Handlers.push_back(this);
}

FSelfRegisteringExec::~FSelfRegisteringExec()
{
	FExecRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Removes every entry for this handler, so a pointer that somehow went in twice leaves no
	// stale entry.
	Registry.Handlers.erase(std::remove(Registry.Handlers.begin(), Registry.Handlers.end(), this), Registry.Handlers.end());
}

bool FSelfRegisteringExec::StaticExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
	std::vector<FSelfRegisteringExec*> Handlers;
	{
		FExecRegistry& Registry = GetRegistry();
		std::lock_guard<std::mutex> Lock(Registry.Mutex);
		// The list is copied and the lock is released before any Exec runs, so a handler can
		// construct or destroy handlers without deadlocking on the mutex.
		Handlers = Registry.Handlers;
	}
	for (FSelfRegisteringExec* Handler : Handlers)
	{
		if (Handler->Exec(InWorld, Cmd, Ar))
		{
			return true;
		}
	}
	return false;
}
