/*
 * Builds pure rotation matrices with a zero origin. A rotator goes through the
 * rotation-translation constructor with a zero origin, and a quaternion goes through its own
 * ToMatrix. The axis builders normalize the one axis they are given and pick a helper up vector.
 * Two cross products then produce the other two perpendicular axes.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_ROTATIONMATRIX
#endif

#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/RotationTranslationMatrix.h"

namespace UE::Math
{
	template <typename T>
	struct TRotationMatrix : public TRotationTranslationMatrix<T>
	{
		explicit TRotationMatrix(const TRotator<T>& Rot)
			: TRotationTranslationMatrix<T>(Rot, TVector<T>::ZeroVector)
		{
		}

		static TMatrix<T> Make(const TRotator<T>& Rot) { return TRotationMatrix(Rot); }
		static TMatrix<T> Make(const TQuat<T>& Rot) { return Rot.ToMatrix(); }

		/** A rotation whose X axis is XAxis; the other two axes are chosen to be orthonormal. */
		static TMatrix<T> MakeFromX(const TVector<T>& XAxis)
		{
			const TVector<T> NewX = XAxis.GetSafeNormal();
			// World Z is the helper unless NewX is within UE_KINDA_SMALL_NUMBER of parallel to it,
			// where the cross product would shrink toward zero; then world X is used. E.g. XAxis
			// (0,0,5) normalizes to Z=1, so (1,0,0) is chosen.
			const TVector<T> UpVector = (FMath::Abs(NewX.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER)) ? TVector<T>(T(0), T(0), T(1)) : TVector<T>(T(1), T(0), T(0));
			const TVector<T> NewY = (UpVector ^ NewX).GetSafeNormal();
			const TVector<T> NewZ = NewX ^ NewY;
			return TMatrix<T>(NewX, NewY, NewZ, TVector<T>::ZeroVector);
		}

		static TMatrix<T> MakeFromZ(const TVector<T>& ZAxis)
		{
			const TVector<T> NewZ = ZAxis.GetSafeNormal();
			// Same near-parallel check as MakeFromX, here on the Z axis. NewY is then Z cross X,
			// which completes the frame.
			const TVector<T> UpVector = (FMath::Abs(NewZ.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER)) ? TVector<T>(T(0), T(0), T(1)) : TVector<T>(T(1), T(0), T(0));
			const TVector<T> NewX = (UpVector ^ NewZ).GetSafeNormal();
			const TVector<T> NewY = NewZ ^ NewX;
			return TMatrix<T>(NewX, NewY, NewZ, TVector<T>::ZeroVector);
		}
	};
}

using FRotationMatrix = UE::Math::TRotationMatrix<double>;
using FRotationMatrix44f = UE::Math::TRotationMatrix<float>;

#ifdef UE_MATH_OPENED_BY_ROTATIONMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_ROTATIONMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
