/*
 * Overrides the global editor, commandlet and automation-testing flags for one scope, saving their
 * prior values in the constructor and writing them back in the destructor. Copying is deleted, so
 * a saved set cannot be restored twice by a copy.
 */
#pragma once

#include "CoreGlobals.h"

/** The editor, commandlet and automation-testing flags for one test, put back afterwards. */
class FScopedProcessFlags
{
public:
	FScopedProcessFlags(bool bEditor, bool bCommandlet, bool bAutomation)
		: bSavedEditor(GIsEditor)
		, bSavedCommandlet(PRIVATE_GIsRunningCommandlet)
		, bSavedAutomation(GIsAutomationTesting)
	{
		GIsEditor = bEditor;
		PRIVATE_GIsRunningCommandlet = bCommandlet;
		GIsAutomationTesting = bAutomation;
	}
	~FScopedProcessFlags()
	{
		GIsEditor = bSavedEditor;
		PRIVATE_GIsRunningCommandlet = bSavedCommandlet;
		GIsAutomationTesting = bSavedAutomation;
	}
	FScopedProcessFlags(const FScopedProcessFlags&) = delete;
	FScopedProcessFlags& operator=(const FScopedProcessFlags&) = delete;

private:
	bool bSavedEditor;
	bool bSavedCommandlet;
	bool bSavedAutomation;
};
