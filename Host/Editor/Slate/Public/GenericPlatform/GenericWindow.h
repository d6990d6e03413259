#pragma once

#include "CoreMinimal.h"

/**
 * The operating system's window behind an SWindow. Headless, it has no system window: its handle is an
 * opaque pointer unique to the open window, which is all that dialogs parented to it use.
 */
class FGenericWindow
{
public:
	virtual ~FGenericWindow() = default;

	/** The system's handle of the window, for dialogs that want a parent. */
	virtual void* GetOSWindowHandle() const { return const_cast<FGenericWindow*>(this); }
};
