#pragma once

#include "CoreMinimal.h"

/**
 * `corvane editor [--script FILE | -]`: opens an editor level and runs a script of editor actions,
 * one per line, printing what each shows on stdout. An action naming nothing that exists stops the
 * script with its line number on stderr. Returns the exit code: 0 when every line ran, 1 when one
 * failed, 2 when the arguments or the script file cannot be used.
 */
int32 RunEditorScript(const TArray<FString>& Args);
