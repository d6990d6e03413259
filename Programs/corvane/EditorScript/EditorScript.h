#pragma once

#include "CoreMinimal.h"

/** The map every editor script runs in and saves: /Game/Maps/ScriptLevel. */
FString GetEditorScriptLevelName();

/** Whether the editor command's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckEditorScriptArgs(const TArray<FString>& Args);

/**
 * `corvane editor [--script FILE | -]`: opens the project's script level (a new one when none was saved) and runs a script of editor actions,
 * one per line, printing what each shows on stdout. An action naming nothing that exists stops the
 * script with its line number on stderr. Returns the exit code: 0 when every line ran, 1 when one
 * failed, 2 when the arguments or the script file cannot be used.
 */
int32 RunEditorScript(const TArray<FString>& Args);
