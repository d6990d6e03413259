/*
 * Defines TVector, the three-component float or double vector, together with its direction
 * constants, a multiply with the scalar on the left, a hash, and the body of the TVector2
 * constructor that takes a TVector. Arithmetic works component by component, with | as the dot
 * product and ^ as the cross product; length, normalization, projection and rotation are built
 * from these and from FMath. The normalization helpers treat short vectors differently: Normalize
 * reports failure and leaves the vector alone, GetSafeNormal returns a fallback the caller
 * chooses, and GetUnsafeNormal divides without checking. The rotator and quaternion conversions
 * are only declared here.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_VECTOR
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	template <typename T>
	struct TVector
	{
		// Integer coordinates enter through the TIntVector3 constructor, because the components
		// themselves must be floating point.
		static_assert(std::is_floating_point_v<T>, "TVector holds float or double components");

		using FReal = T;

		// Components default to zero, so a default-constructed vector equals ZeroVector; the
		// EForceInit constructor gives the same result explicitly.
		T X = T(0);
		T Y = T(0);
		T Z = T(0);

		static const TVector<T> ZeroVector;
		static const TVector<T> OneVector;
		static const TVector<T> UpVector;
		static const TVector<T> DownVector;
		// By the definitions below, Forward is +X, Right is +Y and Up is +Z.
		static const TVector<T> ForwardVector;
		static const TVector<T> BackwardVector;
		static const TVector<T> RightVector;
		static const TVector<T> LeftVector;
		static const TVector<T> XAxisVector;
		static const TVector<T> YAxisVector;
		static const TVector<T> ZAxisVector;

		static TVector<T> Zero() { return ZeroVector; }
		static TVector<T> One() { return OneVector; }

		constexpr TVector() = default;
		constexpr TVector(T InX, T InY, T InZ)
			: X(InX), Y(InY), Z(InZ) {}
		// Explicit, so a bare scalar never turns into a vector during arithmetic; TVector(2.0)
		// gives (2, 2, 2).
		explicit constexpr TVector(T InF)
			: X(InF), Y(InF), Z(InF) {}
		explicit constexpr TVector(EForceInit)
			: X(0), Y(0), Z(0) {}
		constexpr TVector(const TVector2<T>& V, T InZ)
			: X(V.X), Y(V.Y), Z(InZ) {}
		TVector(const TVector4<T>& V);
		explicit constexpr TVector(const TIntVector3<int32>& V);

		// Converting between float and double must be written out, and the requires clause leaves
		// same-type copies to the implicit copy constructor; double to float rounds each
		// component.
		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit constexpr TVector(const TVector<FArg>& From)
			: X(T(From.X)), Y(T(From.Y)), Z(T(From.Z)) {}

		constexpr TVector operator^(const TVector& V) const
		{
			// Right-handed: Forward ^ Right = (1,0,0) ^ (0,1,0) = (0*0 - 0*1, 0*0 - 1*0, 1*1 -
			// 0*0) = (0,0,1), which is Up.
			return TVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
		}

		constexpr TVector Cross(const TVector& V) const { return *this ^ V; }
		static constexpr TVector CrossProduct(const TVector& A, const TVector& B) { return A ^ B; }

		// Operator | binds more loosely than + and ==, so A | B == C parses as A | (B == C); put
		// dot products in parentheses.
		constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
		constexpr T Dot(const TVector& V) const { return *this | V; }
		static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }

		constexpr TVector operator+(const TVector& V) const { return TVector(X + V.X, Y + V.Y, Z + V.Z); }
		constexpr TVector operator-(const TVector& V) const { return TVector(X - V.X, Y - V.Y, Z - V.Z); }
		// Component-wise product, not a dot product; a zero divisor component in operator/ gives
		// an infinite or NaN component.
		constexpr TVector operator*(const TVector& V) const { return TVector(X * V.X, Y * V.Y, Z * V.Z); }
		constexpr TVector operator/(const TVector& V) const { return TVector(X / V.X, Y / V.Y, Z / V.Z); }
		constexpr TVector operator-() const { return TVector(-X, -Y, -Z); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector operator+(FArg Bias) const { return TVector(X + T(Bias), Y + T(Bias), Z + T(Bias)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector operator-(FArg Bias) const { return TVector(X - T(Bias), Y - T(Bias), Z - T(Bias)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector operator*(FArg Scale) const { return TVector(X * T(Scale), Y * T(Scale), Z * T(Scale)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector operator/(FArg Scale) const
		{
			// The reciprocal is computed once and then multiplied, so results can differ in the
			// last bit from true division, and a zero Scale gives infinite or NaN components.
			const T RScale = T(1) / T(Scale);
			return TVector(X * RScale, Y * RScale, Z * RScale);
		}

		constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
		constexpr bool operator!=(const TVector& V) const { return !(*this == V); }

		bool Equals(const TVector& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// Each axis is compared separately, so a difference of 1e-4 on all three axes still
			// counts as equal although its length is about 1.7e-4.
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
		}

		bool AllComponentsEqual(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return FMath::Abs(X - Y) <= Tolerance && FMath::Abs(X - Z) <= Tolerance && FMath::Abs(Y - Z) <= Tolerance;
		}

		TVector& operator+=(const TVector& V)
		{
			X += V.X;
			Y += V.Y;
			Z += V.Z;
			return *this;
		}
		TVector& operator-=(const TVector& V)
		{
			X -= V.X;
			Y -= V.Y;
			Z -= V.Z;
			return *this;
		}
		TVector& operator*=(const TVector& V)
		{
			X *= V.X;
			Y *= V.Y;
			Z *= V.Z;
			return *this;
		}
		TVector& operator/=(const TVector& V)
		{
			X /= V.X;
			Y /= V.Y;
			Z /= V.Z;
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TVector& operator*=(FArg Scale)
		{
			X *= T(Scale);
			Y *= T(Scale);
			Z *= T(Scale);
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TVector& operator/=(FArg V)
		{
			const T RV = T(1) / T(V);
			X *= RV;
			Y *= RV;
			Z *= RV;
			return *this;
		}

		// Index 0 selects X, 1 selects Y, and any other value, negative or too large, selects Z.
		T& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
		T operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }
		T& Component(int32 Index) { return (*this)[Index]; }
		T Component(int32 Index) const { return (*this)[Index]; }

		void Set(T InX, T InY, T InZ)
		{
			X = InX;
			Y = InY;
			Z = InZ;
		}

		T GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
		T GetAbsMax() const { return FMath::Max(FMath::Max(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
		T GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
		T GetAbsMin() const { return FMath::Min(FMath::Min(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
		TVector GetAbs() const { return TVector(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
		TVector ComponentMin(const TVector& Other) const { return TVector(FMath::Min(X, Other.X), FMath::Min(Y, Other.Y), FMath::Min(Z, Other.Z)); }
		TVector ComponentMax(const TVector& Other) const { return TVector(FMath::Max(X, Other.X), FMath::Max(Y, Other.Y), FMath::Max(Z, Other.Z)); }
		static TVector Min(const TVector& A, const TVector& B) { return A.ComponentMin(B); }
		static TVector Max(const TVector& A, const TVector& B) { return A.ComponentMax(B); }

		/** Each component's sign as +1 or -1; zero counts as positive. */
		TVector GetSignVector() const
		{
			// A -0.0 component passes the >= test and gives +1.
			return TVector(X >= T(0) ? T(1) : T(-1), Y >= T(0) ? T(1) : T(-1), Z >= T(0) ? T(1) : T(-1));
		}

		T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		T Length() const { return Size(); }
		constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z; }
		constexpr T SquaredLength() const { return SizeSquared(); }
		T Size2D() const { return FMath::Sqrt(X * X + Y * Y); }
		constexpr T SizeSquared2D() const { return X * X + Y * Y; }

		bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
		}

		constexpr bool IsZero() const { return X == T(0) && Y == T(0) && Z == T(0); }

		bool IsUnit(T LengthSquaredTolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// The tolerance applies to the squared length: length 1.00004 has squared length about
			// 1.00008, inside the 1e-4 default.
			return FMath::Abs(T(1) - SizeSquared()) < LengthSquaredTolerance;
		}

		bool IsNormalized() const { return FMath::Abs(T(1) - SizeSquared()) < T(UE_THRESH_VECTOR_NORMALIZED); }

		/** Makes this unit length and returns true; leaves it unchanged and returns false when its squared length is at or below Tolerance. */
		bool Normalize(T Tolerance = T(UE_SMALL_NUMBER))
		{
			// Comparing the squared length with Tolerance means the 1e-8 default rejects lengths
			// up to 1e-4; one InvSqrt then scales all three components.
			const T SquareSum = SizeSquared();
			if (SquareSum > Tolerance)
			{
				const T Scale = FMath::InvSqrt(SquareSum);
				X *= Scale;
				Y *= Scale;
				Z *= Scale;
				return true;
			}
			return false;
		}

		/** A unit copy, or ResultIfZero when the squared length is at or below Tolerance. */
		TVector GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER), const TVector& ResultIfZero = ZeroVector) const
		{
			const T SquareSum = SizeSquared();
			// An exactly unit vector comes back as is, skipping the square-root round trip that
			// could shift its last bits; below the squared Tolerance the fallback is returned.
			if (SquareSum == T(1))
			{
				return *this;
			}
			if (SquareSum < Tolerance)
			{
				return ResultIfZero;
			}
			const T Scale = FMath::InvSqrt(SquareSum);
			return TVector(X * Scale, Y * Scale, Z * Scale);
		}

		TVector GetSafeNormal2D(T Tolerance = T(UE_SMALL_NUMBER), const TVector& ResultIfZero = ZeroVector) const
		{
			const T SquareSum = X * X + Y * Y;
			if (SquareSum == T(1))
			{
				// Z is always dropped: (3, 4, 7) gives (0.6, 0.8, 0), and the unit shortcut copies
				// only when Z still needs clearing.
				return Z == T(0) ? *this : TVector(X, Y, T(0));
			}
			if (SquareSum < Tolerance)
			{
				return ResultIfZero;
			}
			const T Scale = FMath::InvSqrt(SquareSum);
			return TVector(X * Scale, Y * Scale, T(0));
		}

		TVector GetUnsafeNormal() const
		{
			// With no length check, a zero vector gives 0 times infinity, so every component is
			// NaN.
			const T Scale = FMath::InvSqrt(SizeSquared());
			return TVector(X * Scale, Y * Scale, Z * Scale);
		}

		TVector GetClampedToMaxSize(T MaxSize) const
		{
			// A MaxSize below KINDA_SMALL_NUMBER, negative ones included, yields zero. Otherwise
			// longer vectors are scaled down: (3, 4, 0) with MaxSize 2.5 has VSq 25 > 6.25 and
			// scales by 2.5 / 5 = 0.5 to (1.5, 2, 0).
			if (MaxSize < T(UE_KINDA_SMALL_NUMBER))
			{
				return ZeroVector;
			}
			const T VSq = SizeSquared();
			if (VSq > MaxSize * MaxSize)
			{
				return *this * (MaxSize * FMath::InvSqrt(VSq));
			}
			return *this;
		}

		/** Reciprocal of each component; a zero component gives UE_BIG_NUMBER. */
		TVector Reciprocal() const
		{
			return TVector(X != T(0) ? T(1) / X : T(UE_BIG_NUMBER), Y != T(0) ? T(1) / Y : T(UE_BIG_NUMBER), Z != T(0) ? T(1) / Z : T(UE_BIG_NUMBER));
		}

		/** This vector rotated by AngleDeg degrees about the unit vector Axis, right-handed about the axis. */
		TVector RotateAngleAxis(T AngleDeg, const TVector& Axis) const
		{
			// Applies the axis-angle rotation matrix to this vector; Axis must be unit length or
			// the result is also scaled and skewed. Rotating (1,0,0) by 90 about (0,0,1) gives C
			// about 0, S = 1, ZS = 1, which yields (0, 1, 0), so Forward turns to Right.
			const T Rad = FMath::DegreesToRadians(AngleDeg);
			const T S = FMath::Sin(Rad);
			const T C = FMath::Cos(Rad);
			const T XX = Axis.X * Axis.X;
			const T YY = Axis.Y * Axis.Y;
			const T ZZ = Axis.Z * Axis.Z;
			const T XY = Axis.X * Axis.Y;
			const T YZ = Axis.Y * Axis.Z;
			const T ZX = Axis.Z * Axis.X;
			const T XS = Axis.X * S;
			const T YS = Axis.Y * S;
			const T ZS = Axis.Z * S;
			const T OMC = T(1) - C;
			return TVector(
				(OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
				(OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
				(OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z);
		}

		// ProjectOnTo divides by A | A, so a zero A gives NaN; (2,3,0) onto (0,2,0) gives (0,2,0)
		// * 6/4 = (0,3,0). ProjectOnToNormal skips the division and needs Normal to be unit
		// length.
		TVector ProjectOnTo(const TVector& A) const { return A * ((*this | A) / (A | A)); }
		TVector ProjectOnToNormal(const TVector& Normal) const { return Normal * (*this | Normal); }

		// Uses IsFinite, so infinite components also count.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z); }

		static T Dist(const TVector& A, const TVector& B) { return FMath::Sqrt(DistSquared(A, B)); }
		static T Distance(const TVector& A, const TVector& B) { return Dist(A, B); }
		// The squared forms avoid the square root when only comparing distances; the 2D forms
		// ignore Z.
		static constexpr T DistSquared(const TVector& A, const TVector& B) { return (B - A).SizeSquared(); }
		static T Dist2D(const TVector& A, const TVector& B) { return FMath::Sqrt(DistSquared2D(A, B)); }
		static constexpr T DistSquared2D(const TVector& A, const TVector& B) { return FMath::Square(B.X - A.X) + FMath::Square(B.Y - A.Y); }

		/** Orientation (yaw, pitch; roll zero) pointing along this vector. */
		TRotator<T> Rotation() const;
		TRotator<T> ToOrientationRotator() const;
		TQuat<T> ToOrientationQuat() const;

		FString ToString() const
		{
			// Components are widened to double because printf-style varargs expect doubles for %f.
			return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), double(X), double(Y), double(Z));
		}

		FString ToCompactString() const
		{
			return FString::Printf(TEXT("V(X=%.2f, Y=%.2f, Z=%.2f)"), double(X), double(Y), double(Z));
		}
	};

	// Inline variable templates, so each constant has one definition for every T without a
	// separate source file.
	template <typename T> inline const TVector<T> TVector<T>::ZeroVector(T(0), T(0), T(0));
	template <typename T> inline const TVector<T> TVector<T>::OneVector(T(1), T(1), T(1));
	template <typename T> inline const TVector<T> TVector<T>::UpVector(T(0), T(0), T(1));
	template <typename T> inline const TVector<T> TVector<T>::DownVector(T(0), T(0), T(-1));
	template <typename T> inline const TVector<T> TVector<T>::ForwardVector(T(1), T(0), T(0));
	template <typename T> inline const TVector<T> TVector<T>::BackwardVector(T(-1), T(0), T(0));
	template <typename T> inline const TVector<T> TVector<T>::RightVector(T(0), T(1), T(0));
	template <typename T> inline const TVector<T> TVector<T>::LeftVector(T(0), T(-1), T(0));
	template <typename T> inline const TVector<T> TVector<T>::XAxisVector(T(1), T(0), T(0));
	template <typename T> inline const TVector<T> TVector<T>::YAxisVector(T(0), T(1), T(0));
	template <typename T> inline const TVector<T> TVector<T>::ZAxisVector(T(0), T(0), T(1));

	template <typename T>
	inline TVector2<T>::TVector2(const TVector<T>& V)
		: X(V.X)
		, Y(V.Y)
	{
	}

	template <typename T, typename FArg>
		requires std::is_arithmetic_v<FArg>
	constexpr TVector<T> operator*(FArg Scale, const TVector<T>& V)
	{
		// Forwards to the member operator, so 2 * V equals V * 2.
		return V * Scale;
	}

	template <typename T>
	inline uint32 GetTypeHash(const TVector<T>& V)
	{
		using namespace Private;
		// Component hashes are combined in X, Y, Z order.
		return MixHash(MixHash(HashScalar(V.X), HashScalar(V.Y)), HashScalar(V.Z));
	}
}

#ifdef UE_MATH_OPENED_BY_VECTOR
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_VECTOR
#undef UE_MATH_HEADER_OPEN
#endif
