#pragma once

#include "CoreMinimal.h"

/** Whether play's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckPlayArgs(const TArray<FString>& Args);

/**
 * "play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR": plays frames F to G of an
 * Alembic-cooked asset's cache (the cache's own numbering; all of it by default) on a component in a game
 * world, writes each rendered frame and a contact sheet into DIR, and prints the times of each frame and
 * the stream's archive reads and cache hits on stdout. Returns the exit code: 2 for arguments it cannot
 * use, 1 when the asset, level, range or folder is refused or playing fails; nothing saved changes.
 */
int32 RunPlay(const TArray<FString>& Args);
