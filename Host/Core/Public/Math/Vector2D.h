/*
 * Defines TVector2, the two-component float or double vector, with component-wise arithmetic, a
 * dot product (|) and a scalar cross product (^), tolerance tests, normalization and rotation in
 * the plane. Conversion from the three-component TVector is only declared here and gets its body
 * in Vector.h, once TVector is complete. Normalization here has a single fallback: GetSafeNormal
 * returns zero for short vectors, and Normalize assigns that result back. A multiply with the
 * scalar on the left and a hash over both components complete the type.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_VECTOR2D
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	template <typename T>
	struct TVector2
	{
		// Restricts components to float or double, the same rule as TVector.
		static_assert(std::is_floating_point_v<T>, "TVector2 holds float or double components");

		using FReal = T;

		T X = T(0);
		T Y = T(0);

		static const TVector2<T> ZeroVector;
		// UnitVector is (1, 1), whose length is about 1.414; Unit45Deg is that direction scaled to
		// length 1.
		static const TVector2<T> UnitVector;
		static const TVector2<T> Unit45Deg;

		constexpr TVector2() = default;
		constexpr TVector2(T InX, T InY)
			: X(InX), Y(InY) {}
		explicit constexpr TVector2(T InF)
			: X(InF), Y(InF) {}
		explicit constexpr TVector2(EForceInit)
			: X(0), Y(0) {}

		// Converting between float and double must be written out; same-type copies use the
		// implicit copy constructor.
		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit constexpr TVector2(const TVector2<FArg>& From)
			: X(T(From.X)), Y(T(From.Y)) {}

		// Explicit, so a TVector never silently loses its Z by turning into a TVector2.
		explicit TVector2(const TVector<T>& V);

		constexpr TVector2 operator+(const TVector2& V) const { return TVector2(X + V.X, Y + V.Y); }
		constexpr TVector2 operator-(const TVector2& V) const { return TVector2(X - V.X, Y - V.Y); }
		constexpr TVector2 operator*(const TVector2& V) const { return TVector2(X * V.X, Y * V.Y); }
		constexpr TVector2 operator/(const TVector2& V) const { return TVector2(X / V.X, Y / V.Y); }
		constexpr TVector2 operator-() const { return TVector2(-X, -Y); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector2 operator*(FArg Scale) const { return TVector2(X * T(Scale), Y * T(Scale)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector2 operator/(FArg Scale) const
		{
			const T RScale = T(1) / T(Scale);
			return TVector2(X * RScale, Y * RScale);
		}

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector2 operator+(FArg A) const { return TVector2(X + T(A), Y + T(A)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector2 operator-(FArg A) const { return TVector2(X - T(A), Y - T(A)); }

		/** Dot product. */
		constexpr T operator|(const TVector2& V) const { return X * V.X + Y * V.Y; }

		/** 2D cross product: the Z of the 3D cross product. */
		constexpr T operator^(const TVector2& V) const { return X * V.Y - Y * V.X; }

		// Positive when V lies on the side that GetRotated reaches with a positive angle: (1,0) ^
		// (0,1) = 1, and 0 when the vectors are parallel.
		TVector2& operator+=(const TVector2& V)
		{
			X += V.X;
			Y += V.Y;
			return *this;
		}
		TVector2& operator-=(const TVector2& V)
		{
			X -= V.X;
			Y -= V.Y;
			return *this;
		}
		TVector2& operator*=(const TVector2& V)
		{
			X *= V.X;
			Y *= V.Y;
			return *this;
		}
		TVector2& operator/=(const TVector2& V)
		{
			X /= V.X;
			Y /= V.Y;
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TVector2& operator*=(FArg Scale)
		{
			X *= T(Scale);
			Y *= T(Scale);
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TVector2& operator/=(FArg V)
		{
			const T RV = T(1) / T(V);
			X *= RV;
			Y *= RV;
			return *this;
		}

		constexpr bool operator==(const TVector2& V) const { return X == V.X && Y == V.Y; }
		// True as soon as one component differs, so a NaN component makes == false and != true.
		constexpr bool operator!=(const TVector2& V) const { return X != V.X || Y != V.Y; }

		/** True when every component compares so; not an ordering. */
		constexpr bool operator<(const TVector2& Other) const { return X < Other.X && Y < Other.Y; }
		constexpr bool operator>(const TVector2& Other) const { return X > Other.X && Y > Other.Y; }
		constexpr bool operator<=(const TVector2& Other) const { return X <= Other.X && Y <= Other.Y; }
		constexpr bool operator>=(const TVector2& Other) const { return X >= Other.X && Y >= Other.Y; }

		// Index 0 selects X and any other value selects Y.
		T& operator[](int32 Index) { return Index == 0 ? X : Y; }
		T operator[](int32 Index) const { return Index == 0 ? X : Y; }
		T& Component(int32 Index) { return (*this)[Index]; }
		T Component(int32 Index) const { return (*this)[Index]; }

		static constexpr T DotProduct(const TVector2& A, const TVector2& B) { return A | B; }
		static constexpr T CrossProduct(const TVector2& A, const TVector2& B) { return A ^ B; }
		// Compare squared distances to skip the square root when only ordering matters.
		static T DistSquared(const TVector2& A, const TVector2& B) { return FMath::Square(B.X - A.X) + FMath::Square(B.Y - A.Y); }
		static T Distance(const TVector2& A, const TVector2& B) { return FMath::Sqrt(DistSquared(A, B)); }
		static constexpr TVector2 Max(const TVector2& A, const TVector2& B) { return TVector2(FMath::Max(A.X, B.X), FMath::Max(A.Y, B.Y)); }
		static constexpr TVector2 Min(const TVector2& A, const TVector2& B) { return TVector2(FMath::Min(A.X, B.X), FMath::Min(A.Y, B.Y)); }

		void Set(T InX, T InY)
		{
			X = InX;
			Y = InY;
		}
		T GetMax() const { return FMath::Max(X, Y); }
		T GetAbsMax() const { return FMath::Max(FMath::Abs(X), FMath::Abs(Y)); }
		T GetMin() const { return FMath::Min(X, Y); }
		TVector2 GetAbs() const { return TVector2(FMath::Abs(X), FMath::Abs(Y)); }
		T Size() const { return FMath::Sqrt(X * X + Y * Y); }
		T Length() const { return Size(); }
		T SizeSquared() const { return X * X + Y * Y; }
		T SquaredLength() const { return SizeSquared(); }

		bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance;
		}

		bool IsZero() const { return X == T(0) && Y == T(0); }

		bool Equals(const TVector2& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
		}

		/** A unit copy, or the zero vector when the length is at or below sqrt(Tolerance). */
		TVector2 GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			const T SquareSum = X * X + Y * Y;
			// With the squared length compared to Tolerance, (3, 4) gives (0.6, 0.8), while (1e-5,
			// 0) has squared length 1e-10 and becomes zero. Unlike TVector::GetSafeNormal, there
			// is no fallback argument and no exact-unit shortcut.
			if (SquareSum > Tolerance)
			{
				const T Scale = FMath::InvSqrt(SquareSum);
				return TVector2(X * Scale, Y * Scale);
			}
			return TVector2(T(0), T(0));
		}

		/** Makes this unit length; a too-short vector becomes zero. */
		void Normalize(T Tolerance = T(UE_SMALL_NUMBER))
		{
			*this = GetSafeNormal(Tolerance);
		}

		TVector2 GetRotated(T AngleDeg) const
		{
			// Uses the standard 2D rotation matrix: (1, 0) rotated by 90 gives (cos 90, sin 90),
			// about (0, 1), because the float cosine of 90 degrees is tiny but not exactly zero.
			const T Rad = FMath::DegreesToRadians(AngleDeg);
			const T S = FMath::Sin(Rad);
			const T C = FMath::Cos(Rad);
			return TVector2(C * X - S * Y, S * X + C * Y);
		}

		// Uses IsFinite, so infinite components also count.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y); }

		FString ToString() const
		{
			// Components are widened to double for the printf-style %f format.
			return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), double(X), double(Y));
		}
	};

	template <typename T> inline const TVector2<T> TVector2<T>::ZeroVector(T(0), T(0));
	template <typename T> inline const TVector2<T> TVector2<T>::UnitVector(T(1), T(1));
	// Each component is the square root of one half, so the vector has unit length.
	template <typename T> inline const TVector2<T> TVector2<T>::Unit45Deg(T(0.70710678118654752440), T(0.70710678118654752440));

	template <typename T, typename FArg>
		requires std::is_arithmetic_v<FArg>
	constexpr TVector2<T> operator*(FArg Scale, const TVector2<T>& V)
	{
		// Forwards to the member operator, so 2 * V equals V * 2.
		return V * Scale;
	}

	template <typename T>
	inline uint32 GetTypeHash(const TVector2<T>& V)
	{
		// Component hashes are combined in X then Y order.
		return Private::MixHash(Private::HashScalar(V.X), Private::HashScalar(V.Y));
	}
}

#ifdef UE_MATH_OPENED_BY_VECTOR2D
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_VECTOR2D
#undef UE_MATH_HEADER_OPEN
#endif
