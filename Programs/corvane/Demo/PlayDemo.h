#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/**
 * Plays every frame of Info's cache at its highest level with the renderer twice, decoding ahead on
 * workers (r.Corvane.Alembic.PrefetchFrames) off and then on, writing the frames and a contact sheet under
 * the project's Saved/Play folder; prints the contact sheet's path, the frames per second of each run,
 * the stream's reads and cache hits, and whether the two runs drew the same images. Game thread, with the
 * RHI up; returns the exit code.
 */
int32 RunPlayDemo(USubdivInfo& Info);
