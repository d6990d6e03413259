#pragma once

#include "CoreTypes.h"

/** The editor is running (set by the host program at start-up; tests may set it). */
extern CORE_API bool GIsEditor;

/** The engine has initialised and its loop runs (set once OnPostEngineInit has been broadcast; tests may set it). */
extern CORE_API bool GIsRunning;

/** Automation tests are running. */
extern CORE_API bool GIsAutomationTesting;

/** An unattended script is running, so nothing may wait for a user. */
extern CORE_API bool GIsRunningUnattendedScript;

/** Engine frames begun since start-up; the engine loop advances it, tests may set it. */
extern CORE_API uint64 GFrameCounter;

/** Set while a commandlet runs; read through IsRunningCommandlet. */
extern CORE_API bool PRIVATE_GIsRunningCommandlet;

/** Thread id of the game thread: the thread that loaded Core, unless the host names another. */
extern CORE_API uint32 GGameThreadId;

/** Thread id of the rendering thread, or 0 while rendering runs on the game thread. */
extern CORE_API uint32 GRenderThreadId;

inline bool IsRunningCommandlet()
{
	return PRIVATE_GIsRunningCommandlet;
}

/** True on the game thread. */
CORE_API bool IsInGameThread();

/** True on the rendering thread; with no rendering thread, the game thread renders and this is true there. */
CORE_API bool IsInRenderingThread();

/** True only on a dedicated rendering thread. */
CORE_API bool IsInActualRenderingThread();
