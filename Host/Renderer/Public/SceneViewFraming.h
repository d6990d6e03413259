#pragma once

#include "CoreMinimal.h"

/** Where a camera is and how it sees: the parts of FSceneViewInitOptions that place a view. */
struct FSceneViewFraming
{
	FVector ViewOrigin = FVector::ZeroVector;
	/** World to camera axes: camera X right, Y up, Z forward. */
	FMatrix ViewRotationMatrix = FMatrix::Identity;
	FMatrix ProjectionMatrix = FMatrix::Identity;
};

/** The world-to-camera rotation of a camera looking along Forward whose up is as near Up as Forward allows. */
RENDERER_API FMatrix MakeViewRotationMatrix(const FVector& Forward, const FVector& Up);

/**
 * The engine's reversed-Z perspective with no far plane: HalfFovRadians across the width, depth 1 at
 * MinZ falling towards 0 far away.
 */
RENDERER_API FMatrix MakeReversedZPerspectiveMatrix(double HalfFovRadians, double Width, double Height, double MinZ);

/**
 * A camera looking along ViewDirection (Z up) at the centre of Bounds, far enough back that the
 * bounds' sphere fits inside a view of ViewSize pixels with HalfFovRadians across its width.
 */
RENDERER_API FSceneViewFraming FrameBoundsInView(const FBoxSphereBounds& Bounds, const FVector& ViewDirection, FIntPoint ViewSize, double HalfFovRadians);
