/*
 * Describes an integer rectangle by two corner points, and derives its sizes, emptiness and point
 * tests from Max minus Min. The guard macros around the includes make this header include
 * UnrealMath.h at its end only when no other math header is already open.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_INTRECT
#endif

#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "Math/MathFwd.h"

namespace UE::Math
{
	/** A rectangle of whole pixels: Min inclusive, Max exclusive. */
	template <typename IntType>
	struct TIntRect
	{
		TIntPoint<IntType> Min;
		TIntPoint<IntType> Max;

		constexpr TIntRect() = default;
		constexpr TIntRect(IntType X0, IntType Y0, IntType X1, IntType Y1)
			: Min(X0, Y0), Max(X1, Y1) {}
		constexpr TIntRect(const TIntPoint<IntType>& InMin, const TIntPoint<IntType>& InMax)
			: Min(InMin), Max(InMax) {}

		// Nothing clamps these differences. For Min (0,0) and Max (-2,3), Width is -2 and Area is
		// -6, while IsEmpty reports true.
		constexpr IntType Width() const { return Max.X - Min.X; }
		constexpr IntType Height() const { return Max.Y - Min.Y; }
		constexpr TIntPoint<IntType> Size() const { return TIntPoint<IntType>(Width(), Height()); }
		constexpr IntType Area() const { return Width() * Height(); }
		constexpr bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
		constexpr bool Contains(const TIntPoint<IntType>& P) const { return P.X >= Min.X && P.X < Max.X && P.Y >= Min.Y && P.Y < Max.Y; }
		constexpr bool operator==(const TIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
		constexpr bool operator!=(const TIntRect& Other) const { return !(*this == Other); }
	};
}

#ifdef UE_MATH_OPENED_BY_INTRECT
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_INTRECT
#undef UE_MATH_HEADER_OPEN
#endif
