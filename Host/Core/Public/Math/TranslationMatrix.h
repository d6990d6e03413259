#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_TRANSLATIONMATRIX
#endif

#include "Math/Matrix.h"

namespace UE::Math
{
	template <typename T>
	struct TTranslationMatrix : public TMatrix<T>
	{
		explicit TTranslationMatrix(const TVector<T>& Delta)
		{
			this->SetIdentity();
			this->SetOrigin(Delta);
		}

		static TMatrix<T> Make(const TVector<T>& Delta) { return TTranslationMatrix(Delta); }
	};
}

using FTranslationMatrix = UE::Math::TTranslationMatrix<double>;
using FTranslationMatrix44f = UE::Math::TTranslationMatrix<float>;

#ifdef UE_MATH_OPENED_BY_TRANSLATIONMATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_TRANSLATIONMATRIX
#undef UE_MATH_HEADER_OPEN
#endif
