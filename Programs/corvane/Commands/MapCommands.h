#pragma once

#include "CoreMinimal.h"

class UWorld;

/** Whether PackageName, given with --map, is well formed as a map's path; false with the reason on stderr. */
bool IsMapPathOrSay(const FString& PackageName);

/**
 * Loads the map PackageName (a long package name such as /Game/Maps/Name) and brings it up as an
 * editor world with its components registered, then runs the editor frames of a map opening (0.2 s), so the
 * world's start-up work (auto-attached subdivision components, converted older actors) has happened; null,
 * with the reason on stderr, when it cannot.
 */
UWorld* OpenMap(const FString& PackageName);

/** Ends a world OpenMap brought up. */
void CloseMap(UWorld* World);

/**
 * Prints every actor of World (level, name, label, class) and, under each, its subdivision components (with the
 * skeletal mesh component they replace, when they have one); returns 0.
 */
int32 RunListActors(UWorld* World);

/** Whether tick's arguments can be read, before the map opens; false with the reason on stderr. */
bool CheckTickArgs(const TArray<FString>& Args);

/** Runs "tick N [SECONDS]": N frames of the core ticker and World, each SECONDS long (1/30 by default). */
int32 RunTicks(const TArray<FString>& Args, UWorld* World);
