/*
 * Builds a camera that frames a bounding sphere: FrameBoundsInView backs off along the view
 * direction until the sphere fits the narrower field of view, then makes a look-at rotation and a
 * reversed-Z perspective.
 */
#include "SceneViewFraming.h"

FMatrix MakeViewRotationMatrix(const FVector& Forward, const FVector& Up)
{
	const FVector ZAxis = Forward.GetSafeNormal();
	// The engine's axes are left-handed: up crossed with forward points right.
	FVector XAxis = FVector::CrossProduct(Up, ZAxis).GetSafeNormal();
	// Forward parallel to up falls back to the Y axis, giving a valid basis for views straight up
	// or down.
	if (XAxis.IsNearlyZero())
	{
		XAxis = FVector::CrossProduct(FVector(0, 1, 0), ZAxis).GetSafeNormal();
	}
	const FVector YAxis = FVector::CrossProduct(ZAxis, XAxis);
	FMatrix Result = FMatrix::Identity;
	for (int32 Row = 0; Row < 3; ++Row)
	{
		// Axes go in columns, so a row vector times the matrix yields its components along X, Y
		// and Z.
		Result.M[Row][0] = XAxis[Row];
		Result.M[Row][1] = YAxis[Row];
		Result.M[Row][2] = ZAxis[Row];
	}
	return Result;
}

FMatrix MakeReversedZPerspectiveMatrix(const double HalfFovRadians, const double Width, const double Height, const double MinZ)
{
	const double InverseTan = 1.0 / FMath::Tan(HalfFovRadians);
	FMatrix Result(ForceInit);
	Result.M[0][0] = InverseTan;
	// HalfFovRadians is horizontal: at 45 degrees and 1920x1080 this is 1.78, against 1 for X.
	Result.M[1][1] = Width * InverseTan / Height;
	Result.M[2][3] = 1.0;
	// w takes view z and depth is MinZ, so depth over w is 1 at the near plane and falls toward 0
	// with distance.
	Result.M[3][2] = MinZ;
	return Result;
}

FSceneViewFraming FrameBoundsInView(const FBoxSphereBounds& Bounds, const FVector& ViewDirection, const FIntPoint ViewSize, const double HalfFovRadians)
{
	const double Width = double(FMath::Max(ViewSize.X, 1));
	const double Height = double(FMath::Max(ViewSize.Y, 1));
	// The narrower of the two angles decides how far back the sphere fits.
	const double TanHalfWidth = FMath::Tan(HalfFovRadians);
	const double TanHalfNarrow = FMath::Min(TanHalfWidth, TanHalfWidth * Height / Width);
	const double Radius = FMath::Max(double(Bounds.SphereRadius), 1.0e-3);
	// R * sqrt(1 + 1/t²) equals R divided by the sine of the half angle; a 45-degree half angle on
	// a square view gives about 1.414 R.
	const double Distance = Radius * FMath::Sqrt(1.0 + 1.0 / (TanHalfNarrow * TanHalfNarrow));

	FSceneViewFraming Framing;
	const FVector Forward = ViewDirection.GetSafeNormal(UE_SMALL_NUMBER, FVector(1, 0, 0));
	Framing.ViewOrigin = Bounds.Origin - Forward * Distance;
	Framing.ViewRotationMatrix = MakeViewRotationMatrix(Forward, FVector(0, 0, 1));
	// With that 1.414 R, Distance - 1.5 R is negative, so the near plane is 0.01 * Distance.
	Framing.ProjectionMatrix = MakeReversedZPerspectiveMatrix(HalfFovRadians, Width, Height, FMath::Max(Distance - Radius * 1.5, Distance * 0.01));
	return Framing;
}
