#pragma once

#include "CoreMinimal.h"

class UWorld;

/**
 * Runs console commands in World (null: none) in order and stops at the first that fails: one that
 * no handler takes, or one that writes an error to its output or to the log while it runs. Output
 * goes to stdout, warnings and errors to stderr. Returns 0 when every command ran, else 1. Game thread.
 */
int32 RunConsoleCommands(const TArray<FString>& Commands, UWorld* World);
