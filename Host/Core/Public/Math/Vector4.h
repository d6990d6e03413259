/*
 * Defines a four-component vector of float or double with component-wise arithmetic. The cross
 * product, GetSafeNormal and Dot3 work on X, Y and Z only, while Size, SizeSquared, Equals and
 * Dot4 also use W. The guard macros let whichever math header is opened first include UnrealMath.h
 * once its own includes are done; this header does so only when it set UE_MATH_OPENED_BY_VECTOR4
 * itself. The file also adds TVector's constructor from a TVector4, a scalar-on-the-left multiply
 * and a hash.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_VECTOR4
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	template <typename T>
	struct alignas(16) TVector4
	{
		// Integer component types fail here at compile time.
		static_assert(std::is_floating_point_v<T>, "TVector4 holds float or double components");

		using FReal = T;

		// Default construction gives all zeros, while the component constructors below default W
		// to one.
		T X = T(0);
		T Y = T(0);
		T Z = T(0);
		T W = T(0);

		constexpr TVector4() = default;
		// W defaults to one, so TVector4(1, 2, 3) gives (1, 2, 3, 1).
		constexpr TVector4(T InX, T InY, T InZ, T InW = T(1))
			: X(InX), Y(InY), Z(InZ), W(InW) {}
		constexpr TVector4(const TVector<T>& V, T InW = T(1))
			: X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
		constexpr TVector4(const TVector2<T>& XY, const TVector2<T>& ZW)
			: X(XY.X), Y(XY.Y), Z(ZW.X), W(ZW.Y) {}
		explicit constexpr TVector4(EForceInit)
			: X(0), Y(0), Z(0), W(0) {}

		// Converts between precisions by casting each component, so double to float may round. It
		// is excluded for the same T so it does not compete with the copy constructor.
		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit constexpr TVector4(const TVector4<FArg>& From)
			: X(T(From.X)), Y(T(From.Y)), Z(T(From.Z)), W(T(From.W)) {}

		// Indices 0, 1 and 2 pick X, Y and Z; every other value, negative ones included, picks W.
		T& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }
		T operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }
		T& Component(int32 Index) { return (*this)[Index]; }
		T Component(int32 Index) const { return (*this)[Index]; }

		constexpr TVector4 operator-() const { return TVector4(-X, -Y, -Z, -W); }
		constexpr TVector4 operator+(const TVector4& V) const { return TVector4(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
		constexpr TVector4 operator-(const TVector4& V) const { return TVector4(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
		// Multiplies component by component; it is not a dot product.
		constexpr TVector4 operator*(const TVector4& V) const { return TVector4(X * V.X, Y * V.Y, Z * V.Z, W * V.W); }
		constexpr TVector4 operator/(const TVector4& V) const { return TVector4(X / V.X, Y / V.Y, Z / V.Z, W / V.W); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector4 operator*(FArg Scale) const { return TVector4(X * T(Scale), Y * T(Scale), Z * T(Scale), W * T(Scale)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TVector4 operator/(FArg Scale) const
		{
			// Takes the reciprocal once and multiplies four times: Scale 4 gives RScale 0.25. A
			// zero Scale makes RScale infinite.
			const T RScale = T(1) / T(Scale);
			return TVector4(X * RScale, Y * RScale, Z * RScale, W * RScale);
		}

		TVector4& operator+=(const TVector4& V)
		{
			X += V.X;
			Y += V.Y;
			Z += V.Z;
			W += V.W;
			return *this;
		}
		TVector4& operator-=(const TVector4& V)
		{
			X -= V.X;
			Y -= V.Y;
			Z -= V.Z;
			W -= V.W;
			return *this;
		}
		TVector4& operator*=(const TVector4& V)
		{
			X *= V.X;
			Y *= V.Y;
			Z *= V.Z;
			W *= V.W;
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TVector4& operator*=(FArg Scale)
		{
			X *= T(Scale);
			Y *= T(Scale);
			Z *= T(Scale);
			W *= T(Scale);
			return *this;
		}

		/** Cross product of the XYZ parts; W of the result is zero. */
		constexpr TVector4 operator^(const TVector4& V) const
		{
			// Standard cross product of the XYZ parts: (1,0,0,w) ^ (0,1,0,w) gives (0,0,1,0),
			// whatever the W inputs are.
			return TVector4(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X, T(0));
		}

		// Exact comparison of all four components; use Equals for a tolerance.
		constexpr bool operator==(const TVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
		constexpr bool operator!=(const TVector4& V) const { return !(*this == V); }

		bool Equals(const TVector4& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// Each component's absolute difference, W included, must be at or under Tolerance, and
			// the bound counts as a match.
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance && FMath::Abs(W - V.W) <= Tolerance;
		}

		void Set(T InX, T InY, T InZ, T InW)
		{
			X = InX;
			Y = InY;
			Z = InZ;
			W = InW;
		}

		// Size3 and SizeSquared3 leave W out; Size and SizeSquared include it.
		T Size3() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		T SizeSquared3() const { return X * X + Y * Y + Z * Z; }
		T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }
		T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }

		/** Unit copy of the XYZ part with W zero, or zero when too short. */
		TVector4 GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			const T SquareSum = X * X + Y * Y + Z * Z;
			// Tolerance is compared with the squared length. For (3,4,0,9), SquareSum is 25, Scale
			// is 0.2 and the result is (0.6,0.8,0,0).
			if (SquareSum > Tolerance)
			{
				const T Scale = FMath::InvSqrt(SquareSum);
				return TVector4(X * Scale, Y * Scale, Z * Scale, T(0));
			}
			return TVector4(T(0), T(0), T(0), T(0));
		}

		// Uses IsFinite, so an infinite component also makes this return true.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z) || !FMath::IsFinite(W); }

		FString ToString() const
		{
			// Components are widened to double because %f expects one.
			return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f W=%3.3f"), double(X), double(Y), double(Z), double(W));
		}
	};

	// Builds a TVector from the first three components and drops W.
	template <typename T>
	inline TVector<T>::TVector(const TVector4<T>& V)
		: X(V.X)
		, Y(V.Y)
		, Z(V.Z)
	{
	}

	// Lets a scalar stand on the left by forwarding to the member operator*.
	template <typename T, typename FArg>
		requires std::is_arithmetic_v<FArg>
	constexpr TVector4<T> operator*(FArg Scale, const TVector4<T>& V)
	{
		return V * Scale;
	}

	/** Dot product of the XYZ parts. */
	template <typename T>
	constexpr T Dot3(const TVector4<T>& A, const TVector4<T>& B)
	{
		return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
	}

	template <typename T>
	constexpr T Dot4(const TVector4<T>& A, const TVector4<T>& B)
	{
		return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
	}

	template <typename T>
	inline uint32 GetTypeHash(const TVector4<T>& V)
	{
		using namespace Private;
		// Hashes each component and mixes them in the order X, Y, Z, W, so swapping components
		// changes the hash.
		return MixHash(MixHash(MixHash(HashScalar(V.X), HashScalar(V.Y)), HashScalar(V.Z)), HashScalar(V.W));
	}
}

using UE::Math::Dot3;
using UE::Math::Dot4;

#ifdef UE_MATH_OPENED_BY_VECTOR4
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_VECTOR4
#undef UE_MATH_HEADER_OPEN
#endif
