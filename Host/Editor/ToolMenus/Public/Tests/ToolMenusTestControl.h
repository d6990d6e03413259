#pragma once

#include "ToolMenus.h"

/** Test controls of the menu system: bring it up, switch its interface off, start afresh. */
struct TOOLMENUS_API FToolMenusTestControl
{
	/** Runs the start-up callbacks, as the editor does once its menus are up; later ones run at once. */
	static void RunStartupCallbacks();
	static void SetToolMenuUIEnabled(bool bEnabled);
	/** Forgets every menu, callback and owner. */
	static void Reset();
};
