/*
 * Holds a three-component integer vector with componentwise arithmetic, comparison, indexing and
 * printing. It also defines the vector's hash and the conversion of an int32 vector into a
 * floating TVector. Arithmetic works in IntType, so overflow and division follow the built-in
 * integer rules. Like its sibling headers, it includes UnrealMath.h at its end only when it was
 * the first math header opened.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_INTVECTOR
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	template <typename IntType>
	struct TIntVector3
	{
		static_assert(std::is_integral_v<IntType>, "TIntVector3 holds integers");

		IntType X = 0;
		IntType Y = 0;
		IntType Z = 0;

		static const TIntVector3 ZeroValue;
		// Every component is IntType(-1), which for an unsigned IntType is that type's largest
		// value.
		static const TIntVector3 NoneValue;

		constexpr TIntVector3() = default;
		constexpr TIntVector3(IntType InX, IntType InY, IntType InZ)
			: X(InX), Y(InY), Z(InZ) {}
		explicit constexpr TIntVector3(IntType InValue)
			: X(InValue), Y(InValue), Z(InValue) {}
		explicit constexpr TIntVector3(EForceInit)
			: X(0), Y(0), Z(0) {}

		/** Components truncated toward zero, as the engine converts. */
		template <typename FArg>
		explicit TIntVector3(const TVector<FArg>& V)
			: X(IntType(V.X)), Y(IntType(V.Y)), Z(IntType(V.Z)) {}

		constexpr bool operator==(const TIntVector3& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
		constexpr bool operator!=(const TIntVector3& Other) const { return !(*this == Other); }
		constexpr TIntVector3 operator+(const TIntVector3& Other) const { return TIntVector3(X + Other.X, Y + Other.Y, Z + Other.Z); }
		constexpr TIntVector3 operator-(const TIntVector3& Other) const { return TIntVector3(X - Other.X, Y - Other.Y, Z - Other.Z); }
		constexpr TIntVector3 operator*(IntType Scale) const { return TIntVector3(X * Scale, Y * Scale, Z * Scale); }
		constexpr TIntVector3 operator/(IntType Divisor) const { return TIntVector3(X / Divisor, Y / Divisor, Z / Divisor); }
		TIntVector3& operator+=(const TIntVector3& Other)
		{
			X += Other.X;
			Y += Other.Y;
			Z += Other.Z;
			return *this;
		}
		TIntVector3& operator-=(const TIntVector3& Other)
		{
			X -= Other.X;
			Y -= Other.Y;
			Z -= Other.Z;
			return *this;
		}
		TIntVector3& operator*=(IntType Scale)
		{
			X *= Scale;
			Y *= Scale;
			Z *= Scale;
			return *this;
		}

		// Index 0 gives X and 1 gives Y. Any other index, negative or too large, gives Z, so no
		// call reads outside the three fields.
		IntType& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
		IntType operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

		IntType GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
		IntType GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
		bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }

		FString ToString() const
		{
			// Each component is widened to int64 so the single %lld format fits every IntType; for
			// example, (1,-2,3) prints as X=1 Y=-2 Z=3.
			return FString::Printf(TEXT("X=%lld Y=%lld Z=%lld"), int64(X), int64(Y), int64(Z));
		}
	};

	template <typename IntType> inline const TIntVector3<IntType> TIntVector3<IntType>::ZeroValue(0, 0, 0);
	template <typename IntType> inline const TIntVector3<IntType> TIntVector3<IntType>::NoneValue(IntType(-1), IntType(-1), IntType(-1));

	// Out-of-line definition of the TVector constructor that takes an int32 vector, converting
	// each component to T. It is placed after TIntVector3 because it reads that type's fields.
	template <typename T>
	constexpr TVector<T>::TVector(const TIntVector3<int32>& V)
		: X(T(V.X))
		, Y(T(V.Y))
		, Z(T(V.Z))
	{
	}

	template <typename IntType>
	inline uint32 GetTypeHash(const TIntVector3<IntType>& V)
	{
		using namespace Private;
		// Chains the hash of X into Y, then that result into Z, so the component order takes part
		// in the result.
		return MixHash(MixHash(HashScalar(V.X), HashScalar(V.Y)), HashScalar(V.Z));
	}
}

#ifdef UE_MATH_OPENED_BY_INTVECTOR
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_INTVECTOR
#undef UE_MATH_HEADER_OPEN
#endif
