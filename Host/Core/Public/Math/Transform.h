/*
 * Stores a transform as a separate quaternion rotation, translation and per-axis scale, applied to
 * points as scale, then rotate, then translate. Multiply and GetRelativeTransform work on these
 * components directly when no scale is negative. When any scale is negative, they multiply full
 * matrices and split the product back into components through ConstructFromMatrixWithDesiredScale,
 * which keeps the sign in Scale3D. The inverse operations divide by scale through
 * GetSafeScaleReciprocal, which maps near-zero scales to zero. Matrix and string output both go
 * through the rotation's matrix or rotator form.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_TRANSFORM
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Rotator.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Box.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/**
	 * Scale, then rotation, then translation. A * B applies A first, then B. A negative scale is kept
	 * as given; compositions that involve one go through matrices so that mirroring survives.
	 */
	template <typename T>
	struct alignas(16) TTransform
	{
		static_assert(std::is_floating_point_v<T>, "TTransform holds float or double components");

		using FReal = T;

		static const TTransform Identity;

		TTransform() = default;

		explicit TTransform(const TVector<T>& InTranslation)
			: Translation(InTranslation) {}
		explicit TTransform(const TQuat<T>& InRotation)
			: Rotation(InRotation) {}
		explicit TTransform(const TRotator<T>& InRotation)
			: Rotation(InRotation) {}

		TTransform(const TQuat<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>::OneVector)
			: Rotation(InRotation)
			, Translation(InTranslation)
			, Scale3D(InScale3D)
		{
		}

		TTransform(const TRotator<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>::OneVector)
			: Rotation(InRotation)
			, Translation(InTranslation)
			, Scale3D(InScale3D)
		{
		}

		explicit TTransform(const TMatrix<T>& InMatrix) { SetFromMatrix(InMatrix); }

		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit TTransform(const TTransform<FArg>& From)
			: Rotation(TQuat<T>(From.GetRotation()))
			, Translation(TVector<T>(From.GetTranslation()))
			, Scale3D(TVector<T>(From.GetScale3D()))
		{
		}

		/** Scale, rotation and translation of M. A mirroring M keeps its mirror as a negative X scale. */
		void SetFromMatrix(const TMatrix<T>& InMatrix)
		{
			// Works on a copy because the X axis may be flipped below; the determinant and origin
			// are still read from the untouched InMatrix.
			TMatrix<T> M = InMatrix;
			Scale3D = M.ExtractScaling();
			// A negative determinant means the matrix mirrors, which a rotation quaternion cannot
			// express. Negating the X scale and the X axis moves the mirror into Scale3D before
			// the quaternion is built. E.g. diag(-2,1,1) has determinant -2, so its X scale is
			// negated.
			if (InMatrix.Determinant() < T(0))
			{
				Scale3D.X *= T(-1);
				M.SetAxis(0, -M.GetScaledAxis(EAxis::X));
			}
			Rotation = TQuat<T>(M);
			Rotation.Normalize();
			Translation = InMatrix.GetOrigin();
		}

		TMatrix<T> ToMatrixWithScale() const
		{
			// Each row of the rotation matrix is an axis, and points are rows, so scaling row i by
			// Scale3D[i] applies scale before rotation.
			TMatrix<T> Result = Rotation.ToMatrix();
			for (int32 Row = 0; Row < 3; ++Row)
			{
				for (int32 Col = 0; Col < 3; ++Col)
				{
					Result.M[Row][Col] *= Scale3D[Row];
				}
			}
			Result.SetOrigin(Translation);
			return Result;
		}

		TMatrix<T> ToMatrixNoScale() const
		{
			TMatrix<T> Result = Rotation.ToMatrix();
			Result.SetOrigin(Translation);
			return Result;
		}

		// Inverts the full matrix, which also covers non-uniform scale with rotation, where
		// Inverse() cannot be exact.
		TMatrix<T> ToInverseMatrixWithScale() const { return ToMatrixWithScale().Inverse(); }

		/** This transform, then Other. */
		TTransform operator*(const TTransform& Other) const
		{
			TTransform Result;
			Multiply(&Result, this, &Other);
			return Result;
		}

		TTransform& operator*=(const TTransform& Other)
		{
			// Builds into a temporary because Multiply rereads B after writing the output; with x
			// *= x, writing into *this directly would corrupt the translation.
			TTransform Result;
			Multiply(&Result, this, &Other);
			*this = Result;
			return *this;
		}

		/** This transform with Other's rotation applied after its own. */
		TTransform operator*(const TQuat<T>& Other) const
		{
			// Other becomes a rotation-only transform, so the result's rotation is Other *
			// Rotation and its translation is also rotated by Other.
			return *this * TTransform(Other);
		}

		static void Multiply(TTransform* OutTransform, const TTransform* A, const TTransform* B)
		{
			// The desired scale is still the componentwise product, e.g. (-1,1,1) and (2,2,2) give
			// (-2,2,2). The matrix product supplies only the rotation and translation.
			if (AnyHasNegativeScale(A->Scale3D, B->Scale3D))
			{
				ConstructFromMatrixWithDesiredScale(A->ToMatrixWithScale() * B->ToMatrixWithScale(), A->Scale3D * B->Scale3D, *OutTransform);
				return;
			}
			// Quaternion products apply right to left, so A's rotation comes first. A's offset is
			// then scaled and rotated by B, and B's offset is added. E.g. A.T (1,0,0), B scale 2,
			// no rotation, B.T (0,0,5) gives (2,0,5).
			OutTransform->Rotation = B->Rotation * A->Rotation;
			OutTransform->Scale3D = A->Scale3D * B->Scale3D;
			OutTransform->Translation = B->Rotation.RotateVector(B->Scale3D * A->Translation) + B->Translation;
		}

		/** The transform R with R * Other == *this. */
		TTransform GetRelativeTransform(const TTransform& Other) const
		{
			TTransform Result;
			// Other's scale is inverted through the safe reciprocal, so a zero-scale axis on Other
			// gives 0 in the result rather than infinity.
			const TVector<T> SafeRecipScale3D = GetSafeScaleReciprocal(Other.Scale3D, T(UE_SMALL_NUMBER));
			if (AnyHasNegativeScale(Scale3D, Other.Scale3D))
			{
				const TVector<T> DesiredScale = Scale3D * SafeRecipScale3D;
				// Undoes Other by multiplying with its full inverse matrix, then splits the
				// product with the desired scale Scale3D / Other.Scale3D.
				ConstructFromMatrixWithDesiredScale(ToMatrixWithScale() * Other.ToMatrixWithScale().Inverse(), DesiredScale, Result);
				return Result;
			}
			Result.Scale3D = Scale3D * SafeRecipScale3D;
			const TQuat<T> InverseRot = Other.Rotation.Inverse();
			// Removes Other's rotation, so Other.Rotation * Result.Rotation gives back Rotation.
			Result.Rotation = InverseRot * Rotation;
			// Undoes Other's steps in reverse order: subtract its translation, unrotate, then
			// divide by its scale. E.g. this at (3,0,0) and Other at (1,0,0) with scale 2 and no
			// rotation gives (1,0,0).
			Result.Translation = InverseRot.RotateVector(Translation - Other.Translation) * SafeRecipScale3D;
			return Result;
		}

		/** The transform R with *this * R == Other. */
		TTransform GetRelativeTransformReverse(const TTransform& Other) const
		{
			// Relies on Inverse(), so it has the same limit for non-uniform scale.
			return Other.GetRelativeTransform(*this).Inverse();
		}

		/** Exact for uniform scale; for non-uniform scale with rotation no TTransform is an exact inverse. */
		TTransform Inverse() const
		{
			const TQuat<T> InvRotation = Rotation.Inverse();
			const TVector<T> InvScale3D = GetSafeScaleReciprocal(Scale3D, T(UE_SMALL_NUMBER));
			// For uniform scale this is the true inverse offset; e.g. scale 2, no rotation,
			// translation (4,0,0) gives inverse scale 0.5 and offset (-2,0,0), and p/2 - 2 undoes
			// 2p + 4.
			const TVector<T> InvTranslation = InvRotation.RotateVector(InvScale3D * -Translation);
			return TTransform(InvRotation, InvTranslation, InvScale3D);
		}

		// The Vector forms skip the translation, and the NoScale forms skip Scale3D.
		TVector<T> TransformPosition(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
		TVector<T> TransformPositionNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V) + Translation; }
		TVector<T> TransformVector(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V); }
		TVector<T> TransformVectorNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V); }
		TQuat<T> TransformRotation(const TQuat<T>& Q) const { return Rotation * Q; }

		TVector<T> InverseTransformPosition(const TVector<T>& V) const
		{
			// Exact reverse of TransformPosition: subtract, unrotate, then divide by scale, with
			// zero-size axes giving 0.
			return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D, T(UE_SMALL_NUMBER));
		}

		TVector<T> InverseTransformPositionNoScale(const TVector<T>& V) const { return Rotation.UnrotateVector(V - Translation); }

		TVector<T> InverseTransformVector(const TVector<T>& V) const
		{
			return Rotation.UnrotateVector(V) * GetSafeScaleReciprocal(Scale3D, T(UE_SMALL_NUMBER));
		}

		TVector<T> InverseTransformVectorNoScale(const TVector<T>& V) const { return Rotation.UnrotateVector(V); }
		TQuat<T> InverseTransformRotation(const TQuat<T>& Q) const { return Rotation.Inverse() * Q; }

		bool Equals(const TTransform& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) && Scale3D.Equals(Other.Scale3D, Tolerance);
		}

		bool EqualsNoScale(const TTransform& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance);
		}

		static bool AreRotationsEqual(const TTransform& A, const TTransform& B, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) { return A.Rotation.Equals(B.Rotation, Tolerance); }
		static bool AreTranslationsEqual(const TTransform& A, const TTransform& B, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) { return A.Translation.Equals(B.Translation, Tolerance); }
		static bool AreScale3DsEqual(const TTransform& A, const TTransform& B, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) { return A.Scale3D.Equals(B.Scale3D, Tolerance); }

		bool IsIdentity(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const { return Equals(Identity, Tolerance); }

		void SetIdentity()
		{
			Rotation = TQuat<T>::Identity;
			Translation = TVector<T>::ZeroVector;
			Scale3D = TVector<T>::OneVector;
		}

		void SetComponents(const TQuat<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D)
		{
			Rotation = InRotation;
			Translation = InTranslation;
			Scale3D = InScale3D;
		}

		/** Product of the scale components; negative when the transform mirrors. */
		T GetDeterminant() const { return Scale3D.X * Scale3D.Y * Scale3D.Z; }

		const TQuat<T>& GetRotation() const { return Rotation; }
		void SetRotation(const TQuat<T>& NewRotation) { Rotation = NewRotation; }
		TRotator<T> Rotator() const { return Rotation.Rotator(); }
		const TVector<T>& GetTranslation() const { return Translation; }
		void SetTranslation(const TVector<T>& NewTranslation) { Translation = NewTranslation; }
		TVector<T> GetLocation() const { return Translation; }
		void SetLocation(const TVector<T>& Origin) { Translation = Origin; }
		void AddToTranslation(const TVector<T>& Delta) { Translation += Delta; }
		const TVector<T>& GetScale3D() const { return Scale3D; }
		void SetScale3D(const TVector<T>& NewScale3D) { Scale3D = NewScale3D; }
		void NormalizeRotation() { Rotation.Normalize(); }
		bool IsRotationNormalized() const { return Rotation.IsNormalized(); }

		// The length of the result is that axis's scale; GetUnitAxis skips Scale3D instead. Any
		// value other than X, Y or Z gives the zero vector.
		TVector<T> GetScaledAxis(EAxis::Type InAxis) const
		{
			switch (InAxis)
			{
			case EAxis::X: return TransformVector(TVector<T>(T(1), T(0), T(0)));
			case EAxis::Y: return TransformVector(TVector<T>(T(0), T(1), T(0)));
			case EAxis::Z: return TransformVector(TVector<T>(T(0), T(0), T(1)));
			default: return TVector<T>::ZeroVector;
			}
		}

		TVector<T> GetUnitAxis(EAxis::Type InAxis) const
		{
			switch (InAxis)
			{
			case EAxis::X: return TransformVectorNoScale(TVector<T>(T(1), T(0), T(0)));
			case EAxis::Y: return TransformVectorNoScale(TVector<T>(T(0), T(1), T(0)));
			case EAxis::Z: return TransformVectorNoScale(TVector<T>(T(0), T(0), T(1)));
			default: return TVector<T>::ZeroVector;
			}
		}

		bool ContainsNaN() const { return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN(); }

		/** Reciprocal of each component; components at or below Tolerance in size give 0. */
		static TVector<T> GetSafeScaleReciprocal(const TVector<T>& InScale, T Tolerance = T(UE_SMALL_NUMBER))
		{
			TVector<T> SafeReciprocalScale;
			for (int32 Axis = 0; Axis < 3; ++Axis)
			{
				// E.g. (2, 0, -4) becomes (0.5, 0, -0.25): the zero gives 0, so inverse operations
				// collapse that axis instead of producing infinity.
				SafeReciprocalScale[Axis] = (FMath::Abs(InScale[Axis]) <= Tolerance) ? T(0) : T(1) / InScale[Axis];
			}
			return SafeReciprocalScale;
		}

		FString ToHumanReadableString() const
		{
			const TRotator<T> R = Rotator();
			return FString::Printf(TEXT("Rotation: Pitch %f Yaw %f Roll %f\nTranslation: %f %f %f\nScale3D: %f %f %f\n"),
				double(R.Pitch), double(R.Yaw), double(R.Roll),
				double(Translation.X), double(Translation.Y), double(Translation.Z),
				double(Scale3D.X), double(Scale3D.Y), double(Scale3D.Z));
		}

		// The order here is translation, rotator, scale, unlike ToHumanReadableString; groups are
		// split by '|'.
		FString ToString() const
		{
			const TRotator<T> R = Rotator();
			return FString::Printf(TEXT("%f,%f,%f|%f,%f,%f|%f,%f,%f"),
				double(Translation.X), double(Translation.Y), double(Translation.Z),
				double(R.Pitch), double(R.Yaw), double(R.Roll),
				double(Scale3D.X), double(Scale3D.Y), double(Scale3D.Z));
		}

		// The defaults form the identity. None of the setters renormalize Rotation;
		// NormalizeRotation does that when called.
		TQuat<T> Rotation = TQuat<T>::Identity;
		TVector<T> Translation = TVector<T>(T(0), T(0), T(0));
		TVector<T> Scale3D = TVector<T>(T(1), T(1), T(1));

	private:
		// True if any single component on either side is below zero; an exact zero does not count.
		static bool AnyHasNegativeScale(const TVector<T>& InScale3D, const TVector<T>& InOtherScale3D)
		{
			return InScale3D.X < T(0) || InScale3D.Y < T(0) || InScale3D.Z < T(0)
				|| InOtherScale3D.X < T(0) || InOtherScale3D.Y < T(0) || InOtherScale3D.Z < T(0);
		}

		// The rotation comes from the product with its axes re-signed by DesiredScale, so the mirror stays in
		// the scale rather than being folded into an improper rotation.
		static void ConstructFromMatrixWithDesiredScale(const TMatrix<T>& Product, const TVector<T>& DesiredScale, TTransform& OutTransform)
		{
			TMatrix<T> M = Product;
			// Removing the scaling leaves unit axes. Multiplying each axis by the sign of
			// DesiredScale puts back only the mirror. With DesiredScale (-2,2,2), the X axis is
			// negated and the magnitudes are left to Scale3D.
			M.RemoveScaling();
			const TVector<T> SignedScale = DesiredScale.GetSignVector();
			M.SetAxis(0, SignedScale.X * M.GetScaledAxis(EAxis::X));
			M.SetAxis(1, SignedScale.Y * M.GetScaledAxis(EAxis::Y));
			M.SetAxis(2, SignedScale.Z * M.GetScaledAxis(EAxis::Z));
			TQuat<T> NewRotation(M);
			NewRotation.Normalize();
			OutTransform.Scale3D = DesiredScale;
			OutTransform.Rotation = NewRotation;
			OutTransform.Translation = M.GetOrigin();
		}
	};

	template <typename T> inline const TTransform<T> TTransform<T>::Identity = TTransform<T>();

	template <typename T>
	TBox<T> TBox<T>::TransformBy(const TTransform<T>& M) const
	{
		// Boxes transform through the full matrix with scale, so mirrored and non-uniform scales
		// apply as in ToMatrixWithScale.
		return TransformBy(M.ToMatrixWithScale());
	}
}

#ifdef UE_MATH_OPENED_BY_TRANSFORM
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_TRANSFORM
#undef UE_MATH_HEADER_OPEN
#endif
