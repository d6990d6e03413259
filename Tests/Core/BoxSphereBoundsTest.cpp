#include "CoreMinimal.h"
#include "Math/BoxSphereBounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	constexpr double Tolerance = 1e-9;

	/** Every corner of Bounds' box after M, for an independent check of the transformed box. */
	FBox TransformedCorners(const FBoxSphereBounds& Bounds, const FMatrix& M)
	{
		FBox Box(ForceInit);
		for (uint32 Corner = 0; Corner < 8; ++Corner)
		{
			Box += FVector(M.TransformPosition(Bounds.GetBoxExtrema(Corner)));
		}
		return Box;
	}

	TEST(BoxSphereBounds, FromABoxTheSphereCircumscribesTheBox)
	{
		const FBoxSphereBounds Bounds(FBox(FVector(-1, 0, 2), FVector(3, 2, 4)));
		EXPECT_TRUE(Bounds.Origin.Equals(FVector(1, 1, 3), Tolerance));
		EXPECT_TRUE(Bounds.BoxExtent.Equals(FVector(2, 1, 1), Tolerance));
		EXPECT_NEAR(Bounds.SphereRadius, std::sqrt(6.0), Tolerance);

		const FBoxSphereBounds Empty((FBox(ForceInit)));
		EXPECT_EQ(Empty, FBoxSphereBounds(FVector::ZeroVector, FVector::ZeroVector, 0.0)) << "an invalid box bounds nothing";
	}

	TEST(BoxSphereBounds, TransformByKeepsTheBoxAroundEveryCornerAndTheSphereWithinTheBox)
	{
		struct FCase
		{
			const char* Name;
			FTransform Transform;
			/** The sphere after the transform when the box does not cap it. */
			double ExpectedRadius;
		};
		// A 2x2x2 cube with a radius of sqrt(3) around (1, 0, 0).
		const FBoxSphereBounds Cube(FVector(1, 0, 0), FVector(1, 1, 1), std::sqrt(3.0));
		const FCase Cases[] = {
			{"identity", FTransform::Identity, std::sqrt(3.0)},
			{"translated and uniformly scaled", FTransform(FQuat::Identity, FVector(10, -5, 2), FVector(2, 2, 2)), 2.0 * std::sqrt(3.0)},
			{"rotated a quarter turn about Z", FTransform(FQuat(FVector(0, 0, 1), UE_DOUBLE_PI / 2), FVector::ZeroVector), std::sqrt(3.0)},
			{"rotated 30 degrees about X", FTransform(FQuat(FVector(1, 0, 0), UE_DOUBLE_PI / 6), FVector(0, 1, 0)), std::sqrt(3.0)},
			{"mirrored in X", FTransform(FQuat::Identity, FVector::ZeroVector, FVector(-1, 1, 1)), std::sqrt(3.0)},
			// Scaled by 4 along Z the sphere would reach 4*sqrt(3); the box around it is only sqrt(18).
			{"stretched along Z", FTransform(FQuat::Identity, FVector::ZeroVector, FVector(1, 1, 4)), std::sqrt(18.0)},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FMatrix M = Case.Transform.ToMatrixWithScale();
			const FBoxSphereBounds Result = Cube.TransformBy(Case.Transform);
			const FBox Expected = TransformedCorners(Cube, M);
			EXPECT_TRUE(Result.GetBox().Equals(Expected, 1e-9)) << ToUTF8(Result.ToString()) << " vs " << ToUTF8(Expected.ToString());
			EXPECT_TRUE(Result.Origin.Equals(FVector(M.TransformPosition(Cube.Origin)), Tolerance));
			EXPECT_GE(Result.BoxExtent.X, 0.0);
			EXPECT_NEAR(Result.SphereRadius, Case.ExpectedRadius, 1e-9);
			EXPECT_LE(Result.SphereRadius, Result.BoxExtent.Size() + Tolerance);
		}
	}

	TEST(BoxSphereBounds, UnionEnclosesBothBoxesAndBothSpheres)
	{
		const FBoxSphereBounds A(FVector(0, 0, 0), FVector(1, 1, 1), 1.0);
		const FBoxSphereBounds B(FVector(10, 0, 0), FVector(1, 1, 1), 1.0);
		const FBoxSphereBounds Sum = A + B;
		EXPECT_TRUE(Sum.GetBox().Equals(FBox(FVector(-1, -1, -1), FVector(11, 1, 1)), Tolerance));
		// Both spheres reach 6 from the new origin at (5, 0, 0); the box would allow sqrt(38).
		EXPECT_NEAR(Sum.SphereRadius, 6.0, Tolerance);
	}

	TEST(BoxSphereBounds, FloatBoundsConvertFromDoubleBounds)
	{
		const FBoxSphereBounds Bounds(FVector(1.5, 2.5, -3.5), FVector(1, 2, 3), 4.0);
		const FBoxSphereBounds3f Converted(Bounds);
		EXPECT_EQ(Converted.Origin, FVector3f(1.5f, 2.5f, -3.5f));
		EXPECT_EQ(Converted.BoxExtent, FVector3f(1, 2, 3));
		EXPECT_EQ(Converted.SphereRadius, 4.0f);
	}
}
