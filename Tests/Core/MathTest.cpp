/*
 * Pins down the math library's conventions with worked numbers: rounding rules, vector products
 * and string forms, how zero-length vectors and empty boxes behave, and the order in which matrix,
 * quaternion and transform products apply. Matrices multiply row vectors, so A * B applies A
 * first, while quaternion products apply the right-hand side first. Transforms compose left first
 * and keep a mirror as a negative scale. The last test round trips colors through sRGB encoding.
 */
#include "CoreMinimal.h"
#include "Math/UnrealMath.h"
#include "Containers/Map.h"

#include <gtest/gtest.h>

namespace
{
	// Compares within a tolerance and prints both vectors on failure, since Equals alone gives no
	// detail.
	void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9)
	{
		EXPECT_TRUE(Actual.Equals(Expected, Tolerance)) << "got " << ToUTF8(Actual.ToString()) << ", expected " << ToUTF8(Expected.ToString());
	}
}

TEST(Math, RoundToIntRoundsHalfUpForFloatAndDouble)
{
	struct FCase
	{
		double Value;
		int32 Expected;
	};
	// Each expectation matches floor(x + 0.5): -2.5 gives -2, -0.5 gives 0 and -1.5 gives -1, so
	// halves go toward positive infinity, not away from zero.
	const FCase Cases[] = {{2.5, 3}, {-2.5, -2}, {-0.5, 0}, {0.49999, 0}, {-1.5, -1}, {7.0, 7}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Value);
		EXPECT_EQ(FMath::RoundToInt(Case.Value), Case.Expected);
		EXPECT_EQ(FMath::RoundToInt(float(Case.Value)), Case.Expected);
	}
	EXPECT_EQ(FMath::FloorToInt(-0.5f), -1);
	EXPECT_EQ(FMath::CeilToInt(-0.5), 0);
	EXPECT_EQ(FMath::FloorToDouble(-1.25), -2.0);
}

TEST(Math, ClampTakesValueThenBounds)
{
	EXPECT_EQ(FMath::Clamp(5, 0, 3), 3);
	EXPECT_EQ(FMath::Clamp(-5, 0, 3), 0);
	EXPECT_EQ(FMath::Clamp(2, 0, 3), 2);
	EXPECT_DOUBLE_EQ(FMath::Clamp(0.5f, 0.0, 1.0), 0.5);
	EXPECT_EQ(FMath::Max(3, 7), 7);
	EXPECT_EQ(FMath::Min(int64(3), int32(-7)), -7);
	// 10 / 4 is 2.5, rounded up to 3; an exact 8 / 4 stays 2.
	EXPECT_EQ(FMath::DivideAndRoundUp(10, 4), 3);
	EXPECT_EQ(FMath::DivideAndRoundUp(8, 4), 2);
	EXPECT_TRUE(FMath::IsNearlyEqual(1.0, 1.0 + 1e-9));
	EXPECT_FALSE(FMath::IsNearlyEqual(1.0f, 1.001f));
	EXPECT_NEAR(FMath::RadiansToDegrees(UE_DOUBLE_PI), 180.0, 1e-12);
}

TEST(Math, VectorArithmeticAndProducts)
{
	const FVector3f A(1.0f, 2.0f, 3.0f);
	const FVector3f B(4.0f, -5.0f, 6.0f);
	EXPECT_EQ(A + B, FVector3f(5.0f, -3.0f, 9.0f));
	EXPECT_EQ(A - B, FVector3f(-3.0f, 7.0f, -3.0f));
	EXPECT_EQ(A * 2.0f, FVector3f(2.0f, 4.0f, 6.0f));
	EXPECT_EQ(2.0f * A, A * 2.0f);
	// The | operator is the dot product: 4 - 10 + 18 = 12.
	EXPECT_FLOAT_EQ(A | B, 12.0f);
	// The ^ operator is the cross product: (2*6 - 3*(-5), 3*4 - 1*6, 1*(-5) - 2*4) = (27, 6, -13).
	EXPECT_EQ(A ^ B, FVector3f(27.0f, 6.0f, -13.0f));
	EXPECT_EQ(FVector3f::CrossProduct(FVector3f::ForwardVector, FVector3f::RightVector), FVector3f::UpVector);
	EXPECT_FLOAT_EQ(FVector3f(3.0f, 4.0f, 0.0f).Size(), 5.0f);
	EXPECT_FLOAT_EQ(A.SizeSquared(), 14.0f);
	EXPECT_EQ(FVector2f(1.0f, 2.0f) + FVector2f(3.0f, 4.0f), FVector2f(4.0f, 6.0f));
	// On 2D vectors ^ gives the scalar cross product, 1*1 - 0*0 = 1.
	EXPECT_FLOAT_EQ(FVector2f(1.0f, 0.0f) ^ FVector2f(0.0f, 1.0f), 1.0f);
}

TEST(Math, NormalizeLeavesTooShortVectorsAlone)
{
	FVector Long(0.0, 3.0, 4.0);
	EXPECT_TRUE(Long.Normalize());
	ExpectVectorNear(Long, FVector(0.0, 0.6, 0.8));

	FVector Tiny(1e-5, 0.0, 0.0);
	// A length of 1e-5 is too short to normalize, so Normalize returns false and keeps the vector
	// as it was.
	EXPECT_FALSE(Tiny.Normalize());
	EXPECT_EQ(Tiny, FVector(1e-5, 0.0, 0.0));
	EXPECT_EQ(Tiny.GetSafeNormal(), FVector::ZeroVector);
	// The second argument replaces the zero result when the input is too short.
	EXPECT_EQ(FVector::ZeroVector.GetSafeNormal(UE_SMALL_NUMBER, FVector::UpVector), FVector::UpVector);
}

TEST(Math, ToStringUsesTheEngineForm)
{
	EXPECT_EQ(FVector(1.0, 2.0, 3.0).ToString(), FString(TEXT("X=1.000 Y=2.000 Z=3.000")));
	EXPECT_EQ(FVector2f(-1.5f, 0.25f).ToString(), FString(TEXT("X=-1.500 Y=0.250")));
	EXPECT_EQ(FVector4f(1.0f, 2.0f, 3.0f, 4.0f).ToString(), FString(TEXT("X=1.000 Y=2.000 Z=3.000 W=4.000")));
	EXPECT_EQ(FIntVector(1, -2, 3).ToString(), FString(TEXT("X=1 Y=-2 Z=3")));
	// Bytes come out as R, G, B, then alpha, which this constructor sets to 255.
	EXPECT_EQ(FColor(1, 2, 255).ToHex(), FString(TEXT("0102FFFF")));
}

TEST(Math, VectorsWorkAsMapKeysAndSignedZeroIsOneKey)
{
	TMap<FVector3f, int32> Map;
	Map.Add(FVector3f(1.0f, 2.0f, 3.0f), 1);
	Map.Add(FVector3f(0.0f, 0.0f, 0.0f), 2);
	// -0.0 compares equal to 0.0, so their hashes must agree for the two to find one entry.
	ASSERT_NE(Map.Find(FVector3f(-0.0f, 0.0f, -0.0f)), nullptr);
	EXPECT_EQ(*Map.Find(FVector3f(-0.0f, 0.0f, -0.0f)), 2);
	EXPECT_EQ(*Map.Find(FVector3f(1.0f, 2.0f, 3.0f)), 1);
	EXPECT_EQ(Map.Find(FVector3f(1.0f, 2.0f, 3.5f)), nullptr);
}

TEST(Math, DefaultBoxIsInvalidUntilAPointIsAdded)
{
	const FBox3f Default;
	EXPECT_FALSE(Default.IsValid);
	EXPECT_EQ(Default.Min, FVector3f::ZeroVector);
	EXPECT_EQ(Default.Max, FVector3f::ZeroVector);

	FBox3f Box(ForceInit);
	EXPECT_FALSE(Box.IsValid);
	// The first point defines the box on its own; zero is not silently included.
	Box += FVector3f(5.0f, 6.0f, 7.0f);
	EXPECT_TRUE(Box.IsValid);
	EXPECT_EQ(Box.Min, FVector3f(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(Box.Max, FVector3f(5.0f, 6.0f, 7.0f));
	Box += FVector3f(1.0f, 8.0f, 7.0f);
	// Each axis takes the smaller and larger of the two points: x spans 1 to 5, y spans 6 to 8,
	// and z stays 7.
	EXPECT_EQ(Box.Min, FVector3f(1.0f, 6.0f, 7.0f));
	EXPECT_EQ(Box.Max, FVector3f(5.0f, 8.0f, 7.0f));
	EXPECT_EQ(Box.GetCenter(), FVector3f(3.0f, 7.0f, 7.0f));
	EXPECT_EQ(Box.GetSize(), FVector3f(4.0f, 2.0f, 0.0f));
	// Size is Max - Min and extent is half of it: (4, 2, 0) and (2, 1, 0).
	EXPECT_EQ(Box.GetExtent(), FVector3f(2.0f, 1.0f, 0.0f));

	// An invalid box added to a valid one changes nothing; the other way round it copies.
	FBox3f Copy = Box;
	Copy += FBox3f(ForceInit);
	EXPECT_EQ(Copy, Box);
	FBox3f Empty(ForceInit);
	Empty += Box;
	EXPECT_TRUE(Empty.IsValid);
	EXPECT_EQ(Empty, Box);

	Box.Init();
	EXPECT_FALSE(Box.IsValid);
	// Transforming an invalid box yields an invalid box, not one around the origin.
	EXPECT_FALSE(FBox3f(ForceInit).TransformBy(FMatrix44f::Identity).IsValid);
}

TEST(Math, MatrixUsesRowVectorsSoProductsApplyLeftFirst)
{
	const FMatrix Translate = FTranslationMatrix(FVector(10.0, 0.0, 0.0));
	const FMatrix Scale = FScaleMatrix(FVector(2.0, 2.0, 2.0));
	const FVector Point(1.0, 1.0, 1.0);
	// Translate then scale: (1+10)*2.
	ExpectVectorNear(FVector((Translate * Scale).TransformPosition(Point)), FVector(22.0, 2.0, 2.0));
	// Scale first: 1*2 + 10 = 12.
	ExpectVectorNear(FVector((Scale * Translate).TransformPosition(Point)), FVector(12.0, 2.0, 2.0));
	// Directions ignore translation.
	ExpectVectorNear(FVector((Scale * Translate).TransformVector(Point)), FVector(2.0, 2.0, 2.0));
	// The translation sits in row 3, M[3][0], so after transposing it appears at M[0][3].
	EXPECT_EQ(Translate.GetTransposed().M[0][3], 10.0);
}

TEST(Math, MatrixInverseAndDeterminant)
{
	const FMatrix M = FScaleRotationTranslationMatrix(FVector(2.0, 3.0, 0.5), FRotator(10.0, 20.0, 30.0), FVector(1.0, -2.0, 3.0));
	// The rotation's determinant is 1, leaving the scale product 2 * 3 * 0.5 = 3.
	EXPECT_NEAR(M.Determinant(), 3.0, 1e-9);
	EXPECT_TRUE((M * M.Inverse()).Equals(FMatrix::Identity, 1e-9));
	const FVector Point(4.0, 5.0, 6.0);
	ExpectVectorNear(M.InverseTransformPosition(FVector(M.TransformPosition(Point))), Point, 1e-9);

	// A mirror flips the determinant's sign, and so does its inverse; a singular matrix inverts to identity.
	const FMatrix Mirror = FScaleMatrix(FVector(-1.0, 1.0, 1.0)) * M;
	EXPECT_NEAR(Mirror.Determinant(), -3.0, 1e-9);
	EXPECT_LT(Mirror.RotDeterminant(), 0.0);
	EXPECT_LT(Mirror.Inverse().Determinant(), 0.0);
	// Zero Y scale makes the determinant 0, the case that takes the identity result.
	EXPECT_EQ(FScaleMatrix(FVector(1.0, 0.0, 1.0)).Inverse(), FMatrix::Identity);
}

TEST(Math, RotatorQuatAndMatrixAgree)
{
	const FRotator Rotations[] = {FRotator(0.0, 90.0, 0.0), FRotator(30.0, -45.0, 60.0), FRotator(-80.0, 170.0, -10.0)};
	for (const FRotator& R : Rotations)
	{
		SCOPED_TRACE(ToUTF8(R.ToString()));
		const FQuat Q(R);
		EXPECT_TRUE(FRotationMatrix(R).Equals(Q.ToMatrix(), 1e-9));
		EXPECT_TRUE(Q.Rotator().Equals(R, 1e-6));
		EXPECT_TRUE(FQuat(FRotationMatrix(R)).Equals(Q, 1e-9));
		const FVector V(1.0, 2.0, 3.0);
		ExpectVectorNear(Q.RotateVector(V), FVector(FRotationMatrix(R).TransformVector(V)));
		ExpectVectorNear(Q.UnrotateVector(Q.RotateVector(V)), V);
	}
	// Yaw 90 turns X onto Y.
	ExpectVectorNear(FRotator(0.0, 90.0, 0.0).RotateVector(FVector(1.0, 0.0, 0.0)), FVector(0.0, 1.0, 0.0));
	// Quaternion products apply the right-hand side first.
	const FQuat Yaw(FVector::UpVector, UE_DOUBLE_HALF_PI);
	const FQuat Roll(FVector::ForwardVector, UE_DOUBLE_HALF_PI);
	// Yaw * Roll equals rolling first, then yawing.
	ExpectVectorNear((Yaw * Roll).RotateVector(FVector(0.0, 1.0, 0.0)), Yaw.RotateVector(Roll.RotateVector(FVector(0.0, 1.0, 0.0))));
}

TEST(Math, TransformCompositionAppliesLeftFirst)
{
	// A TTransform holds no shear, so the parent's scale is uniform here: then composition is exact.
	const FTransform A(FRotator(0.0, 90.0, 0.0), FVector(1.0, 0.0, 0.0), FVector(1.0, 3.0, 0.5));
	const FTransform B(FRotator(0.0, 0.0, 90.0), FVector(0.0, 0.0, 5.0), FVector(2.0));
	const FVector Point(1.0, 2.0, 3.0);
	// A * B means A then B, the reverse of the quaternion convention.
	ExpectVectorNear((A * B).TransformPosition(Point), B.TransformPosition(A.TransformPosition(Point)));
	EXPECT_TRUE((A * B).ToMatrixWithScale().Equals(A.ToMatrixWithScale() * B.ToMatrixWithScale(), 1e-9));

	// The relative transform undoes the parent: Relative * Parent == Child.
	const FTransform Relative = A.GetRelativeTransform(B);
	EXPECT_TRUE((Relative * B).Equals(A, 1e-9));
	ExpectVectorNear(A.InverseTransformPosition(A.TransformPosition(Point)), Point);
}

TEST(Math, MirroredTransformKeepsItsMirror)
{
	const FTransform Mirrored(FRotator(0.0, 30.0, 0.0), FVector(1.0, 2.0, 3.0), FVector(-1.0, 1.0, 1.0));
	// A scale of (-1, 1, 1) gives a determinant of -1.
	EXPECT_LT(Mirrored.GetDeterminant(), 0.0);
	EXPECT_LT(Mirrored.ToMatrixWithScale().Determinant(), 0.0);

	const FTransform Parent(FRotator(10.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0), FVector(2.0));
	const FTransform Composed = Mirrored * Parent;
	// Composing with a parent of uniform scale 2 keeps the sign negative.
	EXPECT_LT(Composed.ToMatrixWithScale().Determinant(), 0.0);
	const FVector Point(3.0, -1.0, 2.0);
	ExpectVectorNear(Composed.TransformPosition(Point), Parent.TransformPosition(Mirrored.TransformPosition(Point)), 1e-9);

	// Round trip through a matrix: the mirror comes back as a negative scale, the positions agree.
	const FTransform FromMatrix(Mirrored.ToMatrixWithScale());
	// The decomposed transform has to carry the reflection in its scale to keep the sign.
	EXPECT_LT(FromMatrix.GetDeterminant(), 0.0);
	ExpectVectorNear(FromMatrix.TransformPosition(Point), Mirrored.TransformPosition(Point), 1e-9);
}

TEST(Math, BoxTransformByEnclosesTheTransformedCorners)
{
	const FBox Box(FVector(-1.0, -2.0, -3.0), FVector(1.0, 2.0, 3.0));
	const FTransform Transform(FRotator(0.0, 90.0, 0.0), FVector(10.0, 0.0, 0.0));
	// Yaw 90 maps (x, y, z) to (-y, x, z), so y in -2 to 2 becomes x, and adding 10 gives 8 to 12;
	// x in -1 to 1 becomes y.
	const FBox Moved = Box.TransformBy(Transform);
	EXPECT_TRUE(Moved.IsValid);
	EXPECT_TRUE(Moved.Min.Equals(FVector(8.0, -1.0, -3.0), 1e-9));
	EXPECT_TRUE(Moved.Max.Equals(FVector(12.0, 1.0, 3.0), 1e-9));
}

TEST(Math, LinearColorRoundTripsThroughSRGB)
{
	for (int32 Code = 0; Code < 256; Code += 17)
	{
		const FColor Color(uint8(Code), uint8(255 - Code), 128, 200);
		// ToFColor(true) re-encodes to sRGB, undoing the decode done by the FLinearColor
		// constructor, and alpha 200 comes back unchanged.
		EXPECT_EQ(FLinearColor(Color).ToFColor(true), Color) << Code;
	}
	EXPECT_EQ(FLinearColor(1.0f, 0.0f, 0.0f, 1.0f).ToFColor(false), FColor::Red);
	// Code 128 decodes through the sRGB curve to about 0.2159, far from the linear 128 / 255.
	EXPECT_NEAR(FLinearColor(FColor(128, 128, 128)).R, 0.2158605f, 1e-5f);
}
