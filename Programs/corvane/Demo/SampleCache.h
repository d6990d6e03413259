#pragma once

#include "CoreMinimal.h"

/** What the demo's sample cache holds, for the demo to print. */
struct FSampleCacheInfo
{
	int32 NumPoints = 0;
	int32 NumFaces = 0;
	int32 NumUVValues = 0;
	int32 NumFrames = 0;
	double FramesPerSecond = 0.0;
	/** The face sets, in the order they were written; together they cover every face once. */
	TArray<FString> FaceSetNames;
};

/**
 * Writes the demo's animated Alembic cache to Path: one polygon mesh, a torus of quads whose tube
 * ripples in a wave that runs round it, with face-varying UVs (seams along both wraps) and two face
 * sets ("Outside" and "Inside", the outer and inner halves of the tube), 48 frames at 24 fps from
 * frame 1. Replaces any file at Path. False with the writer's error in OutError.
 */
bool WriteSampleAlembicCache(const FString& Path, FSampleCacheInfo& OutInfo, FString& OutError);

/**
 * Writes a coarse cage to Path as an Alembic cache of one sample: a cube of 8 points and 5 quads whose top is left
 * open, so that its subdivision levels show how the surface rounds and how the open edge keeps its boundary.
 * Replaces any file at Path. False with the writer's error in OutError.
 */
bool WriteOpenBoxAlembicCache(const FString& Path, FString& OutError);
