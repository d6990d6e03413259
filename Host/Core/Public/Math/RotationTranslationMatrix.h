/*
 * Builds a 4x4 matrix from a rotator in degrees and an origin by writing every element directly.
 * The sines and cosines of pitch, yaw and roll fill the upper 3x3 block and the fourth column is
 * zeroed. The origin goes in the bottom row with 1 in the corner.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_ROTATIONTRANSLATIONMATRIX
#endif

#include "Math/Matrix.h"
#include "Math/Rotator.h"

namespace UE::Math
{
	/** Rotation by a rotator followed by a translation. */
	template <typename T>
	struct TRotationTranslationMatrix : public TMatrix<T>
	{
		TRotationTranslationMatrix(const TRotator<T>& Rot, const TVector<T>& Origin)
		{
			T SP, SY, SR;
			T CP, CY, CR;
			FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(Rot.Pitch));
			FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(Rot.Yaw));
			FMath::SinCos(&SR, &CR, FMath::DegreesToRadians(Rot.Roll));

			// Alias to the inherited array for compact writes; all 16 entries are set below, so no
			// earlier contents matter.
			T(&M)
			[4][4] = this->M;
			// Row 0 is the rotated X axis and matches TRotator::Vector(); e.g. pitch 0, yaw 90
			// gives (0, 1, 0).
			M[0][0] = CP * CY;
			M[0][1] = CP * SY;
			M[0][2] = SP;
			M[0][3] = T(0);
			M[1][0] = SR * SP * CY - CR * SY;
			M[1][1] = SR * SP * SY + CR * CY;
			M[1][2] = -SR * CP;
			M[1][3] = T(0);
			M[2][0] = -(CR * SP * CY + SR * SY);
			M[2][1] = CY * SR - CR * SP * SY;
			M[2][2] = CR * CP;
			M[2][3] = T(0);
			M[3][0] = Origin.X;
			M[3][1] = Origin.Y;
			M[3][2] = Origin.Z;
			M[3][3] = T(1);
		}

		static TMatrix<T> Make(const TRotator<T>& Rot, const TVector<T>& Origin) { return TRotationTranslationMatrix(Rot, Origin); }
	};
}

using FRotationTranslationMatrix = UE::Math::TRotationTranslationMatrix<double>;
using FRotationTranslationMatrix44f = UE::Math::TRotationTranslationMatrix<float>;

#ifdef UE_MATH_OPENED_BY_ROTATIONTRANSLATIONMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_ROTATIONTRANSLATIONMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
