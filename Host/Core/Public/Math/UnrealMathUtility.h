/*
 * Supplies the scalar constants and the FMath static helpers that the vector types build on: min,
 * max and clamp, rounding, trigonometry wrappers, tolerance tests and integer bit arithmetic.
 * Every member is a stateless static function, so calls need no particular order. The templated
 * helpers work on any type that has the operators they use, while the float and double overload
 * pairs forward to <cmath>. A few wrappers guard their input first: Asin and Acos clamp to [-1,
 * 1], and Fmod returns zero for a zero divisor instead of calling std::fmod.
 */
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

// Each constant comes as a float literal and as a DOUBLE_ version; the float ones keep only about
// seven significant digits, so double code should use the DOUBLE_ ones.
#define UE_PI (3.1415926535897932f)
#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
#define UE_TWO_PI (6.28318530717958647692f)
#define UE_DOUBLE_TWO_PI (6.28318530717958647692528676655900576839433880)
#define UE_HALF_PI (1.57079632679489661923f)
#define UE_DOUBLE_HALF_PI (1.57079632679489661923132169163975144)
#define UE_INV_PI (0.31830988618f)
// SMALL_NUMBER is the default for near-zero and normalization tests, and KINDA_SMALL_NUMBER is the
// default for component-wise equality in the vector types.
#define UE_SMALL_NUMBER (1.e-8f)
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
// Just under the largest finite float, so it still fits in a float; TVector::Reciprocal returns it
// for zero components.
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define UE_DELTA (0.00001f)
#define UE_DOUBLE_DELTA (0.00001)
// IsNormalized compares the squared length against this threshold, not the length.
#define UE_THRESH_VECTOR_NORMALIZED (0.01f)
#define UE_THRESH_QUAT_NORMALIZED (0.01f)
#define UE_THRESH_POINTS_ARE_SAME (0.00002f)

struct FMath
{
	// Ties return A; with a NaN operand the comparison is false, so B is returned.
	template <typename T>
	static constexpr T Min(const T A, const T B)
	{
		return (A <= B) ? A : B;
	}

	// Ties return A; with a NaN operand B is returned, as in Min.
	template <typename T>
	static constexpr T Max(const T A, const T B)
	{
		return (A >= B) ? A : B;
	}

	// Mixed arithmetic operands widen to their common type, as the engine's mixed overloads do.
	template <typename A, typename B>
		requires(!std::is_same_v<A, B> && std::is_arithmetic_v<A> && std::is_arithmetic_v<B>)
	static constexpr std::common_type_t<A, B> Min(const A X, const B Y)
	{
		using C = std::common_type_t<A, B>;
		// Both operands convert to their common type before comparing, so Min(3, 2.5f) compares as
		// float and returns 2.5f.
		return Min<C>(C(X), C(Y));
	}

	template <typename A, typename B>
		requires(!std::is_same_v<A, B> && std::is_arithmetic_v<A> && std::is_arithmetic_v<B>)
	static constexpr std::common_type_t<A, B> Max(const A X, const B Y)
	{
		using C = std::common_type_t<A, B>;
		return Max<C>(C(X), C(Y));
	}

	template <typename T>
	static constexpr T Min3(const T A, const T B, const T C)
	{
		// Nested pairs, so with ties the earliest argument wins.
		return Min(Min(A, B), C);
	}

	template <typename T>
	static constexpr T Max3(const T A, const T B, const T C)
	{
		return Max(Max(A, B), C);
	}

	/** X limited to [MinValue, MaxValue]. */
	template <typename T>
	static constexpr T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		// When MinValue is above MaxValue, X below MinValue gives MinValue and every other X gives
		// MaxValue.
		return (X < MinValue) ? MinValue : ((X < MaxValue) ? X : MaxValue);
	}

	template <typename T, typename U, typename V>
		requires(!(std::is_same_v<T, U> && std::is_same_v<T, V>)&&std::is_arithmetic_v<T> && std::is_arithmetic_v<U> && std::is_arithmetic_v<V>)
	static constexpr std::common_type_t<T, U, V> Clamp(const T X, const U MinValue, const V MaxValue)
	{
		using C = std::common_type_t<T, U, V>;
		// The requires clause excludes the case where all three types match, so that case resolves
		// to the single-type Clamp; Clamp(5, 0.0, 3.0f) computes in double and returns 3.0.
		return Clamp<C>(C(X), C(MinValue), C(MaxValue));
	}

	template <typename T>
	static constexpr T Abs(const T A)
	{
		// -0.0 is not below zero, so it comes back as -0.0; NaN comes back unchanged.
		return (A < T(0)) ? -A : A;
	}

	template <typename T>
	static constexpr T Sign(const T A)
	{
		// Zero and NaN both fail the two comparisons and give T(0).
		return (A > T(0)) ? T(1) : ((A < T(0)) ? T(-1) : T(0));
	}

	template <typename T>
	static constexpr T Square(const T A)
	{
		return A * A;
	}

	template <typename T>
	static constexpr T Cube(const T A)
	{
		return A * A * A;
	}

	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha)
	{
		// Alpha is not clamped, so values outside [0, 1] extrapolate; Lerp(10.0, 20.0, 0.25) gives
		// 10 + 0.25 * 10 = 12.5.
		return T(A + Alpha * (B - A));
	}

	static float Sqrt(float Value) { return std::sqrt(Value); }
	static double Sqrt(double Value) { return std::sqrt(Value); }
	// Zero gives infinity and negative input gives NaN, following IEEE division and std::sqrt.
	static float InvSqrt(float Value) { return 1.0f / std::sqrt(Value); }
	static double InvSqrt(double Value) { return 1.0 / std::sqrt(Value); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static float Exp(float Value) { return std::exp(Value); }
	static double Exp(double Value) { return std::exp(Value); }
	static float Loge(float Value) { return std::log(Value); }
	static double Loge(double Value) { return std::log(Value); }
	static float Log2(float Value) { return std::log2(Value); }
	static double Log2(double Value) { return std::log2(Value); }
	static float Sin(float Value) { return std::sin(Value); }
	static double Sin(double Value) { return std::sin(Value); }
	static float Cos(float Value) { return std::cos(Value); }
	static double Cos(double Value) { return std::cos(Value); }
	static float Tan(float Value) { return std::tan(Value); }
	static double Tan(double Value) { return std::tan(Value); }
	// The clamp turns rounding overshoot such as 1.0000001f into 1, so the result is pi/2 rather
	// than NaN.
	static float Asin(float Value) { return std::asin(Clamp(Value, -1.0f, 1.0f)); }
	static double Asin(double Value) { return std::asin(Clamp(Value, -1.0, 1.0)); }
	static float Acos(float Value) { return std::acos(Clamp(Value, -1.0f, 1.0f)); }
	static double Acos(double Value) { return std::acos(Clamp(Value, -1.0, 1.0)); }
	static float Atan(float Value) { return std::atan(Value); }
	static double Atan(double Value) { return std::atan(Value); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	// A zero divisor returns 0 instead of the NaN that std::fmod would give.
	static float Fmod(float X, float Y) { return (Y == 0.0f) ? 0.0f : std::fmod(X, Y); }
	static double Fmod(double X, double Y) { return (Y == 0.0) ? 0.0 : std::fmod(X, Y); }

	// Both outputs are written through the pointers, so neither may be null.
	template <typename T>
	static void SinCos(T* ScalarSin, T* ScalarCos, T Value)
	{
		*ScalarSin = std::sin(Value);
		*ScalarCos = std::cos(Value);
	}

	template <typename T>
	static constexpr auto RadiansToDegrees(const T& RadVal) -> decltype(RadVal * (180.0f / UE_PI))
	{
		// A double argument uses the double constant; any other argument uses the float constant,
		// so an int argument yields a float.
		if constexpr (std::is_same_v<T, double>)
		{
			return RadVal * (180.0 / UE_DOUBLE_PI);
		}
		else
		{
			return RadVal * (180.0f / UE_PI);
		}
	}

	template <typename T>
	static constexpr auto DegreesToRadians(const T& DegVal) -> decltype(DegVal * (UE_PI / 180.0f))
	{
		if constexpr (std::is_same_v<T, double>)
		{
			return DegVal * (UE_DOUBLE_PI / 180.0);
		}
		else
		{
			return DegVal * (UE_PI / 180.0f);
		}
	}

	// Conversion truncates toward zero: -1.7 gives -1, while FloorToInt gives -2.
	static int32 TruncToInt32(float F) { return int32(F); }
	static int32 TruncToInt32(double F) { return int32(F); }
	static int32 TruncToInt(float F) { return int32(F); }
	static int32 TruncToInt(double F) { return int32(F); }
	static float TruncToFloat(float F) { return std::trunc(F); }
	static double TruncToDouble(double F) { return std::trunc(F); }

	// Floor goes toward negative infinity: -1.2 gives -2 and 1.8 gives 1.
	static int32 FloorToInt32(float F) { return int32(std::floor(F)); }
	static int32 FloorToInt32(double F) { return int32(std::floor(F)); }
	static int32 FloorToInt(float F) { return int32(std::floor(F)); }
	static int32 FloorToInt(double F) { return int32(std::floor(F)); }
	static int64 FloorToInt64(double F) { return int64(std::floor(F)); }
	static float FloorToFloat(float F) { return std::floor(F); }
	static double FloorToFloat(double F) { return std::floor(F); }
	static double FloorToDouble(double F) { return std::floor(F); }

	// Ceil goes toward positive infinity: -1.2 gives -1 and 1.2 gives 2.
	static int32 CeilToInt32(float F) { return int32(std::ceil(F)); }
	static int32 CeilToInt32(double F) { return int32(std::ceil(F)); }
	static int32 CeilToInt(float F) { return int32(std::ceil(F)); }
	static int32 CeilToInt(double F) { return int32(std::ceil(F)); }
	static int64 CeilToInt64(double F) { return int64(std::ceil(F)); }
	static float CeilToFloat(float F) { return std::ceil(F); }
	static double CeilToFloat(double F) { return std::ceil(F); }
	static double CeilToDouble(double F) { return std::ceil(F); }

	// Rounds half up (-2.5 gives -2), unlike std::round which rounds half away from zero.
	static int32 RoundToInt32(float F) { return FloorToInt32(F + 0.5f); }
	static int32 RoundToInt32(double F) { return FloorToInt32(F + 0.5); }
	static int32 RoundToInt(float F) { return FloorToInt32(F + 0.5f); }
	static int32 RoundToInt(double F) { return FloorToInt32(F + 0.5); }
	static int64 RoundToInt64(double F) { return FloorToInt64(F + 0.5); }
	static float RoundToFloat(float F) { return std::floor(F + 0.5f); }
	static double RoundToFloat(double F) { return std::floor(F + 0.5); }
	static double RoundToDouble(double F) { return std::floor(F + 0.5); }

	// Because it subtracts the floor, the result stays in [0, 1) even for negative input: -1.25
	// gives 0.75.
	static float Frac(float Value) { return Value - std::floor(Value); }
	static double Frac(double Value) { return Value - std::floor(Value); }

	template <typename T>
	static bool IsNaN(T A)
	{
		return std::isnan(A);
	}

	template <typename T>
	static bool IsFinite(T A)
	{
		// False for infinities as well as NaN; the vector ContainsNaN methods rely on this, so
		// they also flag infinite components.
		return std::isfinite(A);
	}

	static bool IsNearlyEqual(float A, float B, float ErrorTolerance = UE_SMALL_NUMBER)
	{
		// The tolerance is absolute and inclusive; for floats of magnitude around 1 or more the
		// 1e-8 default is below the spacing between adjacent floats, so it amounts to exact
		// equality.
		return Abs(A - B) <= ErrorTolerance;
	}

	static bool IsNearlyEqual(double A, double B, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		return Abs(A - B) <= ErrorTolerance;
	}

	static bool IsNearlyZero(float Value, float ErrorTolerance = UE_SMALL_NUMBER)
	{
		return Abs(Value) <= ErrorTolerance;
	}

	static bool IsNearlyZero(double Value, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		return Abs(Value) <= ErrorTolerance;
	}

	template <typename T>
	static constexpr bool IsPowerOfTwo(T Value)
	{
		// Value - 1 flips the lowest set bit and the bits below it, so the AND is zero only with a
		// single set bit: 8 & 7 is 0, 6 & 5 is 4. Zero and negatives are rejected by the first
		// test.
		return Value > 0 && (Value & (Value - 1)) == 0;
	}

	/** Dividend / Divisor rounded up; both must be positive. */
	template <typename T>
	static constexpr T DivideAndRoundUp(T Dividend, T Divisor)
	{
		// Adding Divisor - 1 pushes any remainder over the next multiple: (7, 2) gives 8 / 2 = 4,
		// and (8, 2) gives 9 / 2 = 4.
		return (Dividend + Divisor - 1) / Divisor;
	}

	template <typename T>
	static constexpr T DivideAndRoundDown(T Dividend, T Divisor)
	{
		// Integer division truncates toward zero, so this rounds down only for non-negative
		// results.
		return Dividend / Divisor;
	}

	static constexpr uint32 FloorLog2(uint32 Value)
	{
		// The index of the highest set bit is 31 minus the leading zero count: 1 gives 0, 8 gives
		// 3, 9 gives 3. Zero is tested first because __builtin_clz has no defined result for zero.
		return Value == 0 ? 0 : 31u - uint32(__builtin_clz(Value));
	}

	static constexpr uint64 FloorLog2_64(uint64 Value)
	{
		return Value == 0 ? 0 : 63u - uint64(__builtin_clzll(Value));
	}

	static constexpr uint32 CeilLogTwo(uint32 Arg)
	{
		// Taking the floor of Arg - 1 and adding one rounds up only when Arg is not a power of
		// two: 8 gives FloorLog2(7) + 1 = 3, and 9 gives FloorLog2(8) + 1 = 4. 0 and 1 give 0.
		return Arg <= 1 ? 0 : FloorLog2(Arg - 1) + 1;
	}

	static constexpr uint32 RoundUpToPowerOfTwo(uint32 Arg)
	{
		// 9 gives 1 << 4 = 16, 16 stays 16, and 0 and 1 give 1.
		return 1u << CeilLogTwo(Arg);
	}

	static constexpr uint32 CountLeadingZeros(uint32 Value)
	{
		// Zero is tested first for the same reason as in FloorLog2, and reports all 32 bits as
		// zero.
		return Value == 0 ? 32u : uint32(__builtin_clz(Value));
	}

	static constexpr uint32 CountTrailingZeros(uint32 Value)
	{
		return Value == 0 ? 32u : uint32(__builtin_ctz(Value));
	}

	template <typename T>
	static T GridSnap(T Location, T Grid)
	{
		// Adding half a cell before flooring snaps to the nearest multiple, with halves going up:
		// Location 7 on Grid 5 gives floor(9.5 / 5) * 5 = 5, and 7.5 gives floor(2) * 5 = 10. A
		// zero Grid returns Location unchanged.
		return (Grid == T(0)) ? Location : (std::floor((Location + Grid / T(2)) / Grid) * Grid);
	}

	/** Angle in degrees wrapped to (-180, 180]. */
	template <typename T>
	static T UnwindDegrees(T A)
	{
		// Whole turns are removed one at a time, so the loops run once per 360 degrees of excess:
		// 370 gives 10, -190 gives 170, and 540 stops at 180.
		while (A > T(180))
		{
			A -= T(360);
		}
		while (A < T(-180))
		{
			A += T(360);
		}
		return A;
	}
};
