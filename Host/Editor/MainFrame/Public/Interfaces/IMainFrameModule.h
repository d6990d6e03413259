#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"

class SWindow;

/** The editor's main frame: the top-level window every editor dialog is parented to. Game thread. */
class MAINFRAME_API IMainFrameModule : public IModuleInterface
{
public:
	static IMainFrameModule& Get();

	/** Opens the main frame's window unless it is already open. */
	virtual void CreateDefaultMainFrame(const bool bStartImmersive, const bool bStartPIE) = 0;
	/** Whether the main frame's window is open. */
	virtual bool IsWindowInitialized() const = 0;
	/** The main frame's window, or null before it opens or after it closes. */
	virtual TSharedPtr<SWindow> GetParentWindow() const = 0;
};
