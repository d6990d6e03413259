#pragma once

#include "CoreMinimal.h"

/**
 * A control cage as both cage readers deliver it and the stencil cook consumes it: polygons over
 * pooled positions, with face-varying UVs and one material slot per face. Owned by the caller,
 * filled by a reader; moving it moves every array and leaves the source empty.
 */
struct FSubdivCage
{
	/** Cage control points in engine cage space. */
	TArray<FVector3f> Positions;

	/** Corners of each face, faces in order. */
	TArray<int32> VertsPerFace;

	/** Index into Positions of each face corner, faces concatenated; as long as VertsPerFace adds up to. */
	TArray<int32> FaceVertexIndices;

	/** Pooled UV values, in the reader's UV convention (v already flipped to 1 - v). */
	TArray<FVector2f> UVValues;

	/** Index into UVValues of each face corner, in the order of FaceVertexIndices. */
	TArray<int32> FaceVertexUVIndices;

	/** Index into MaterialNames of each face. */
	TArray<int32> FaceMaterialIndices;

	/** Material slot names in order of first use. */
	TArray<FString> MaterialNames;
};

/**
 * What the runtime needs to stream an Alembic cache frame by frame, as the Alembic reader finds
 * it; the Alembic cook copies it into the asset. Starts empty; the reader resets it on every read.
 */
struct FSubdivAlembicMeta
{
	/** Full archive object path of every mesh read, in the reader's walk order. */
	TArray<FString> MeshObjects;

	/** Per cage control point: index of its source point in all meshes' raw points concatenated in MeshObjects order. */
	TArray<int32> PointRemap;

	/** Length of that concatenation of raw points, unreferenced points included. */
	int32 NumRawPoints = 0;

	/** Time in seconds of sample 0 of the chosen time sampling. */
	double StartTime = 0.0;

	/** Samples per second of a uniform sampling with a positive time per cycle; 0.0 otherwise. */
	double FrameRate = 0.0;

	/** Number of samples of the cache. */
	int32 NumSamples = 0;

	/** Meshes that needed a default material slot but carried no material tag. */
	int32 NumUntaggedMeshes = 0;
};
