#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"

/** UV layouts of the test cube. */
enum class ESubdivTestCubeUVs : uint8
{
	/** No UVs at all. */
	None,
	/** One UV value per vertex: no seam. */
	PerVertex,
	/** An unfolded cross of 14 values: seams along seven edges. */
	Seams,
};

/** A cage of the shape set with the name tests print for it. */
struct FSubdivTestShape
{
	const char* Name = "";
	FSubdivCage Cage;
};

/** One quad on [0,1]^2 at z = 0 with one UV value per vertex; material 0. */
FSubdivCage MakeUnitQuadCage();

/** The closed cube [-1,1]^3: 8 vertices, 6 outward quads, material 0 on every face. */
FSubdivCage MakeCubeCage(ESubdivTestCubeUVs UVs);

/** An open, gently bumped grid of NumX x NumY quads with one UV value per vertex; material 0. */
FSubdivCage MakeOpenGridCage(int32 NumX, int32 NumY);

/**
 * The demo's sample: an open patch of two quads, two triangles and a pentagon (material 0,
 * "Ground") and a closed cube with UV seams (material 1, "Box"), faces interleaved by material.
 */
FSubdivCage MakeMixedSampleCage();

/** An open disc of Valence quads around a raised centre vertex of that valence. */
FSubdivCage MakePoleCage(int32 Valence);

/** Two quads whose mirrored UVs share values between different vertices, as exporters merge them. */
FSubdivCage MakeSharedUVCage();

/** The unit quad with a fifth UV value that no corner uses. */
FSubdivCage MakeUnusedUVCage();

/**
 * A closed torus of quads, about TargetFaceCount of them, with UV seams along both wraps and two
 * materials (one per half). For benchmarks and larger tests.
 */
FSubdivCage MakeTorusCage(int32 TargetFaceCount);

/** Every small cage above under its name, for tests that run over the whole set. */
TArray<FSubdivTestShape> MakeSubdivTestShapes();
