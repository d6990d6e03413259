#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_SCALEROTATIONTRANSLATIONMATRIX
#endif

#include "Math/Matrix.h"
#include "Math/RotationTranslationMatrix.h"

namespace UE::Math
{
	/** Scale, then rotation by a rotator, then translation. */
	template <typename T>
	struct TScaleRotationTranslationMatrix : public TMatrix<T>
	{
		TScaleRotationTranslationMatrix(const TVector<T>& Scale, const TRotator<T>& Rot, const TVector<T>& Origin)
			: TMatrix<T>(TRotationTranslationMatrix<T>(Rot, Origin))
		{
			for (int32 Row = 0; Row < 3; ++Row)
			{
				for (int32 Col = 0; Col < 3; ++Col)
				{
					this->M[Row][Col] *= Scale[Row];
				}
			}
		}
	};
}

using FScaleRotationTranslationMatrix = UE::Math::TScaleRotationTranslationMatrix<double>;
using FScaleRotationTranslationMatrix44f = UE::Math::TScaleRotationTranslationMatrix<float>;

#ifdef UE_MATH_OPENED_BY_SCALEROTATIONTRANSLATIONMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_SCALEROTATIONTRANSLATIONMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
