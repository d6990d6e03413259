/*
 * Integer 2D point template with component-wise arithmetic, scaling and division by a scalar,
 * indexing and hashing. Arithmetic runs in IntType, so overflow and division follow that type's
 * rules, and integer division truncates toward zero. ZeroValue and NoneValue are shared constants;
 * NoneValue holds -1 in both components, which converts to the type's maximum when IntType is
 * unsigned.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_INTPOINT
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	template <typename IntType>
	struct TIntPoint
	{
		static_assert(std::is_integral_v<IntType>, "TIntPoint holds integers");

		using IntType_ = IntType;

		IntType X = 0;
		IntType Y = 0;

		static const TIntPoint ZeroValue;
		static const TIntPoint NoneValue;

		constexpr TIntPoint() = default;
		constexpr TIntPoint(IntType InX, IntType InY)
			: X(InX), Y(InY) {}
		explicit constexpr TIntPoint(IntType InXY)
			: X(InXY), Y(InXY) {}
		explicit constexpr TIntPoint(EForceInit)
			: X(0), Y(0) {}

		constexpr bool operator==(const TIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
		constexpr bool operator!=(const TIntPoint& Other) const { return !(*this == Other); }
		constexpr TIntPoint operator+(const TIntPoint& Other) const { return TIntPoint(X + Other.X, Y + Other.Y); }
		constexpr TIntPoint operator-(const TIntPoint& Other) const { return TIntPoint(X - Other.X, Y - Other.Y); }
		constexpr TIntPoint operator*(IntType Scale) const { return TIntPoint(X * Scale, Y * Scale); }
		// Integer division truncates toward zero: (7, -7) / 2 gives (3, -3).
		constexpr TIntPoint operator/(IntType Divisor) const { return TIntPoint(X / Divisor, Y / Divisor); }
		TIntPoint& operator+=(const TIntPoint& Other)
		{
			X += Other.X;
			Y += Other.Y;
			return *this;
		}
		TIntPoint& operator-=(const TIntPoint& Other)
		{
			X -= Other.X;
			Y -= Other.Y;
			return *this;
		}
		TIntPoint& operator*=(IntType Scale)
		{
			X *= Scale;
			Y *= Scale;
			return *this;
		}
		TIntPoint& operator/=(IntType Divisor)
		{
			X /= Divisor;
			Y /= Divisor;
			return *this;
		}

		// Any index other than 0 selects Y.
		IntType& operator[](int32 Index) { return Index == 0 ? X : Y; }
		IntType operator[](int32 Index) const { return Index == 0 ? X : Y; }

		IntType GetMax() const { return FMath::Max(X, Y); }
		IntType GetMin() const { return FMath::Min(X, Y); }
		// Squares in IntType before converting to double, then truncates the root: (3, 4) gives 5,
		// and (1, 1) gives 1.
		IntType Size() const { return IntType(FMath::Sqrt(double(X * X + Y * Y))); }
		IntType SizeSquared() const { return X * X + Y * Y; }

		static TIntPoint DivideAndRoundUp(TIntPoint Lhs, IntType Divisor)
		{
			return TIntPoint(FMath::DivideAndRoundUp(Lhs.X, Divisor), FMath::DivideAndRoundUp(Lhs.Y, Divisor));
		}

		FString ToString() const
		{
			// Both components are widened to int64 so one %lld format works for every IntType.
			return FString::Printf(TEXT("X=%lld Y=%lld"), int64(X), int64(Y));
		}
	};

	template <typename IntType> inline const TIntPoint<IntType> TIntPoint<IntType>::ZeroValue(0, 0);
	template <typename IntType> inline const TIntPoint<IntType> TIntPoint<IntType>::NoneValue(IntType(-1), IntType(-1));

	template <typename IntType>
	inline uint32 GetTypeHash(const TIntPoint<IntType>& P)
	{
		return Private::MixHash(Private::HashScalar(P.X), Private::HashScalar(P.Y));
	}
}

#ifdef UE_MATH_OPENED_BY_INTPOINT
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_INTPOINT
#undef UE_MATH_HEADER_OPEN
#endif
