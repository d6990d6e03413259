/*
 * Builds 4x4 matrices from a quaternion rotation and an origin. The constructor starts from the
 * quaternion's own matrix conversion and then overwrites the translation with Origin. The
 * rotation-only variant takes the same path with a zero origin. Each type's static Make returns a
 * plain TMatrix.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_QUATROTATIONTRANSLATIONMATRIX
#endif

#include "Math/Matrix.h"
#include "Math/Quat.h"

namespace UE::Math
{
	/** Rotation by a unit quaternion followed by a translation. */
	template <typename T>
	struct TQuatRotationTranslationMatrix : public TMatrix<T>
	{
		TQuatRotationTranslationMatrix(const TQuat<T>& Q, const TVector<T>& Origin)
			: TMatrix<T>(Q.ToMatrix())
		{
			// Runs after the rotation block is in place, so the origin is written on top of the
			// quaternion's matrix.
			this->SetOrigin(Origin);
		}

		// Returns by value as TMatrix; the derived type adds no fields, so nothing is lost.
		static TMatrix<T> Make(const TQuat<T>& Q, const TVector<T>& Origin) { return TQuatRotationTranslationMatrix(Q, Origin); }
	};

	template <typename T>
	struct TQuatRotationMatrix : public TQuatRotationTranslationMatrix<T>
	{
		explicit TQuatRotationMatrix(const TQuat<T>& Q)
			: TQuatRotationTranslationMatrix<T>(Q, TVector<T>::ZeroVector)
		{
		}

		static TMatrix<T> Make(const TQuat<T>& Q) { return TQuatRotationMatrix(Q); }
	};
}

using FQuatRotationTranslationMatrix = UE::Math::TQuatRotationTranslationMatrix<double>;
using FQuatRotationTranslationMatrix44f = UE::Math::TQuatRotationTranslationMatrix<float>;
using FQuatRotationMatrix = UE::Math::TQuatRotationMatrix<double>;
using FQuatRotationMatrix44f = UE::Math::TQuatRotationMatrix<float>;

#ifdef UE_MATH_OPENED_BY_QUATROTATIONTRANSLATIONMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_QUATROTATIONTRANSLATIONMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
