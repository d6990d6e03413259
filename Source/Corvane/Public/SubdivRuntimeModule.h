#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"

class FSubdivViewExtension;

/**
 * The runtime module "Corvane". Start-up makes the plug-in's shader folder known; once the engine has
 * initialised, the module owns the process's one view extension. Shut-down releases the pooled GPU
 * buffers on the render thread, waits for it, and only then lets the extension go.
 */
class CORVANE_API FSubdivRuntimeModule : public IModuleInterface
{
public:
	virtual ~FSubdivRuntimeModule() override;

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void PreUnloadCallback() override;
	virtual void PostLoadCallback() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

	/**
	 * Empty until the engine's post-initialisation event, empty again after shut-down. Render proxies
	 * find it through the module manager and register with it only while it is set.
	 */
	TSharedPtr<FSubdivViewExtension, ESPMode::ThreadSafe> ViewExtension;

private:
	/** Game thread, once the engine has initialised: creates the view extension and adjusts engine settings. */
	void HandlePostEngineInit();

	/** The binding is dropped at shut-down: a module unloaded before the event must not be called by it. */
	FDelegateHandle PostEngineInitHandle;
};
