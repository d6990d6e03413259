#pragma once

#include "CoreMinimal.h"

/** The per-primitive constants a draw reads: where the primitive is, was, and how big it is. */
struct FPrimitiveUniformShaderParameters
{
	FMatrix LocalToWorld = FMatrix::Identity;
	/** Last frame's local-to-world, for velocity. */
	FMatrix PreviousLocalToWorld = FMatrix::Identity;
	FVector ObjectWorldPosition = FVector::ZeroVector;
	float ObjectRadius = 0.0f;
	FVector ObjectBounds = FVector::ZeroVector;
	FVector LocalObjectBoundsMin = FVector::ZeroVector;
	FVector LocalObjectBoundsMax = FVector::ZeroVector;
	FVector PreSkinnedLocalBoundsMin = FVector::ZeroVector;
	FVector PreSkinnedLocalBoundsMax = FVector::ZeroVector;
	bool bReceivesDecals = true;
	bool bHasPrecomputedVolumetricLightmap = false;
	/** The primitive writes velocity. */
	bool bOutputVelocity = false;
	/** Negative when the transform mirrors (the renderer flips the winding). */
	float LocalToWorldDeterminantSign = 1.0f;
};
