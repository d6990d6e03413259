#pragma once

#include "CoreTypes.h"

/** A module's entry points. The module manager creates it, starts it once, and shuts it down before deleting it. */
class IModuleInterface
{
public:
	virtual ~IModuleInterface() = default;

	/** Runs right after the module is created (its library loaded). */
	virtual void StartupModule() {}

	/** Runs before any module is shut down at exit. */
	virtual void PreUnloadCallback() {}

	/** Runs after a reload. */
	virtual void PostLoadCallback() {}

	/** Runs before the module is deleted: undo what StartupModule did. */
	virtual void ShutdownModule() {}

	virtual bool SupportsDynamicReloading() { return true; }
	virtual bool SupportsAutomaticShutdown() { return true; }
	virtual bool IsGameModule() const { return false; }
};
