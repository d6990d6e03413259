#pragma once

#include "CoreMinimal.h"

/** Whether call's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckCallArgs(const TArray<FString>& Args);

/**
 * "corvane call [--create] <Class>.<Function> [ARGUMENT ...]": calls a static, BlueprintCallable
 * reflected function with its inputs given as text in the engine's import-text form, prints each
 * output as Name=Value on stdout (the return value as ReturnValue), then saves the package of
 * every object argument the call changed. An object argument names an existing asset, loaded from
 * disk when not in memory; with --create a missing one is made, empty, in a new package, and saved
 * only if the call changes it. Only packages of the project (/Game/) are created or saved. Returns the exit code: 0 when the call ran and every changed package
 * was saved (whatever the function returned), 1 when a save failed, 2 when the call could not be
 * made as given (the reason on stderr).
 */
int32 RunCall(const TArray<FString>& Args);
