#pragma once

#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_UNREALMATH
#endif

// Every math header, in dependency order. Headers that define members declared by earlier ones
// (TVector::Rotation in Rotator.h, TMatrix::ToQuat in Quat.h, ...) come after them, so including
// this file, or any single math header, leaves every declared member defined.
#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"
#include "Math/Vector.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"
#include "Math/IntVector.h"
#include "Math/Vector4.h"
#include "Math/Axis.h"
#include "Math/Rotator.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/TranslationMatrix.h"
#include "Math/ScaleMatrix.h"
#include "Math/RotationTranslationMatrix.h"
#include "Math/RotationMatrix.h"
#include "Math/QuatRotationTranslationMatrix.h"
#include "Math/ScaleRotationTranslationMatrix.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"

#ifdef UE_MATH_OPENED_BY_UNREALMATH
#undef UE_MATH_OPENED_BY_UNREALMATH
#undef UE_MATH_HEADER_OPEN
#endif
