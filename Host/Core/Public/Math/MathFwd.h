/*
 * Declares the math templates ahead of their definitions and names their float and double aliases,
 * so a header can name FVector or FMatrix without including any definitions. It also supplies the
 * hash helpers that the types' GetTypeHash functions combine. MixHash folds one 32-bit value into
 * a running hash, and HashScalar turns a single component into 32 bits, reading floating values as
 * raw bytes.
 */
#pragma once

#include "CoreTypes.h"

// EForceInit and ENoInit (constructor tags) live in CoreTypes.h.

namespace UE::Math
{
	template <typename T> struct TVector;
	template <typename T> struct TVector2;
	template <typename T> struct TVector4;
	template <typename T> struct TQuat;
	template <typename T> struct TRotator;
	template <typename T> struct TMatrix;
	template <typename T> struct TBox;
	// The second parameter lets one alias, FCompactBoxSphereBounds, pair double with float, while
	// the other aliases repeat one type.
	template <typename T, typename TExtent> struct TBoxSphereBounds;
	template <typename T> struct TTransform;
	template <typename IntType> struct TIntPoint;
	template <typename IntType> struct TIntRect;
	template <typename IntType> struct TIntVector3;
}

using FVector = UE::Math::TVector<double>;
using FVector3f = UE::Math::TVector<float>;
using FVector3d = UE::Math::TVector<double>;
using FVector2D = UE::Math::TVector2<double>;
using FVector2f = UE::Math::TVector2<float>;
using FVector2d = UE::Math::TVector2<double>;
using FVector4 = UE::Math::TVector4<double>;
using FVector4f = UE::Math::TVector4<float>;
using FVector4d = UE::Math::TVector4<double>;
using FQuat = UE::Math::TQuat<double>;
using FQuat4f = UE::Math::TQuat<float>;
using FQuat4d = UE::Math::TQuat<double>;
using FRotator = UE::Math::TRotator<double>;
using FRotator3f = UE::Math::TRotator<float>;
using FRotator3d = UE::Math::TRotator<double>;
using FMatrix = UE::Math::TMatrix<double>;
using FMatrix44f = UE::Math::TMatrix<float>;
using FMatrix44d = UE::Math::TMatrix<double>;
using FBox = UE::Math::TBox<double>;
using FBox3f = UE::Math::TBox<float>;
using FBox3d = UE::Math::TBox<double>;
using FBoxSphereBounds = UE::Math::TBoxSphereBounds<double, double>;
using FBoxSphereBounds3f = UE::Math::TBoxSphereBounds<float, float>;
using FBoxSphereBounds3d = UE::Math::TBoxSphereBounds<double, double>;
using FCompactBoxSphereBounds = UE::Math::TBoxSphereBounds<double, float>;
using FTransform = UE::Math::TTransform<double>;
using FTransform3f = UE::Math::TTransform<float>;
using FTransform3d = UE::Math::TTransform<double>;
using FIntPoint = UE::Math::TIntPoint<int32>;
using FInt32Point = UE::Math::TIntPoint<int32>;
using FIntRect = UE::Math::TIntRect<int32>;
using FIntVector = UE::Math::TIntVector3<int32>;
using FIntVector3 = UE::Math::TIntVector3<int32>;
using FInt32Vector = UE::Math::TIntVector3<int32>;

struct FColor;
struct FLinearColor;

namespace UE::Math::Private
{
	// Mixes one 32-bit value into a running hash (Jenkins' 96-bit mix).
	constexpr uint32 MixHash(uint32 A, uint32 C)
	{
		uint32 B = 0x9e3779b9u;
		A += B;
		A -= B;
		A -= C;
		A ^= (C >> 13);
		B -= C;
		B -= A;
		B ^= (A << 8);
		C -= A;
		C -= B;
		C ^= (B >> 13);
		A -= B;
		A -= C;
		A ^= (C >> 12);
		B -= C;
		B -= A;
		B ^= (A << 16);
		C -= A;
		C -= B;
		C ^= (B >> 5);
		A -= B;
		A -= C;
		A ^= (C >> 3);
		B -= C;
		B -= A;
		B ^= (A << 10);
		C -= A;
		C -= B;
		C ^= (B >> 15);
		return C;
	}

	// Hash of a scalar component. Adding zero folds -0 into +0, so values that compare equal hash equal.
	template <typename T>
	inline uint32 HashScalar(T Value)
	{
		// Eight-byte types such as double and int64 take this branch, where the low word plus 23
		// times the high word folds 64 bits into 32.
		if constexpr (sizeof(T) == 8)
		{
			const T Folded = Value + T(0);
			uint64 Bits = 0;
			// Copying bytes instead of casting the pointer reads the floating bits without
			// breaking aliasing rules.
			__builtin_memcpy(&Bits, &Folded, sizeof(Bits));
			return uint32(Bits) + 23u * uint32(Bits >> 32);
		}
		else if constexpr (sizeof(T) == 4)
		{
			// Four-byte types, int32 included, also pass through here; for an integer the copied
			// bits equal the value itself.
			const T Folded = Value + T(0);
			uint32 Bits = 0;
			__builtin_memcpy(&Bits, &Folded, sizeof(Bits));
			return Bits;
		}
		else
		{
			// Smaller integers convert directly, so a negative int16 such as -1 becomes 0xFFFFFFFF
			// through sign extension.
			return uint32(Value);
		}
	}
}
