/*
 * Builds a scale matrix by starting from identity and writing the three scale factors onto the
 * diagonal, so the translation stays zero. A single scalar scales all three axes equally through
 * the vector constructor.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_SCALEMATRIX
#endif

#include "Math/Matrix.h"

namespace UE::Math
{
	template <typename T>
	struct TScaleMatrix : public TMatrix<T>
	{
		explicit TScaleMatrix(T Scale)
			: TScaleMatrix(TVector<T>(Scale)) {}

		explicit TScaleMatrix(const TVector<T>& Scale)
		{
			this->SetIdentity();
			this->M[0][0] = Scale.X;
			this->M[1][1] = Scale.Y;
			this->M[2][2] = Scale.Z;
		}

		static TMatrix<T> Make(T Scale) { return TScaleMatrix(Scale); }
		static TMatrix<T> Make(const TVector<T>& Scale) { return TScaleMatrix(Scale); }
	};
}

using FScaleMatrix = UE::Math::TScaleMatrix<double>;
using FScaleMatrix44f = UE::Math::TScaleMatrix<float>;

#ifdef UE_MATH_OPENED_BY_SCALEMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_SCALEMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
