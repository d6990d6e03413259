/*
 * Defines the 4x4 floating-point transform used with row vectors. It covers construction from axis
 * rows, products, comparison, transforming points and directions, inversion, and reading or
 * editing the axis rows, origin and per-axis scale. Inverse and InverseFast share one private
 * cofactor routine and differ only in the singular-matrix check. Each scale helper measures an
 * axis as the length of the first three entries of its row and compares the squared length with
 * Tolerance. Rotator and ToQuat are declared here but defined in Quat.h, where they convert
 * through TQuat.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_MATRIX
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"
#include "Math/Axis.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/**
	 * 4x4 matrix stored row-major, M[Row][Column], acting on row vectors (V' = V * M): rows 0-2 are the
	 * images of the X, Y and Z axes and row 3 is the translation. So A * B applies A first, then B.
	 */
	template <typename T>
	struct alignas(16) TMatrix
	{
		static_assert(std::is_floating_point_v<T>, "TMatrix holds float or double components");

		using FReal = T;

		// Indexed M[Row][Column]; the alignas(16) on the struct keeps this 64- or 128-byte block
		// on a 16-byte boundary.
		T M[4][4];

		// Built by MakeIdentity at the bottom of the struct, because the constructors that take no
		// axes give the zero matrix.
		static const TMatrix Identity;

		/** The zero matrix. */
		constexpr TMatrix()
			: M{} {}
		explicit constexpr TMatrix(EForceInit)
			: M{} {}

		/** Rows InX, InY, InZ as axes with W 0 and InW as the origin with W 1. */
		TMatrix(const TVector<T>& InX, const TVector<T>& InY, const TVector<T>& InZ, const TVector<T>& InW)
		{
			M[0][0] = InX.X;
			M[0][1] = InX.Y;
			M[0][2] = InX.Z;
			M[0][3] = T(0);
			M[1][0] = InY.X;
			M[1][1] = InY.Y;
			M[1][2] = InY.Z;
			M[1][3] = T(0);
			M[2][0] = InZ.X;
			M[2][1] = InZ.Y;
			M[2][2] = InZ.Z;
			M[2][3] = T(0);
			M[3][0] = InW.X;
			M[3][1] = InW.Y;
			M[3][2] = InW.Z;
			M[3][3] = T(1);
		}

		TMatrix(const TVector4<T>& InX, const TVector4<T>& InY, const TVector4<T>& InZ, const TVector4<T>& InW)
		{
			// Row order follows argument order, and each TVector4 is read through its operator[],
			// so all four components, W included, are copied.
			const TVector4<T>* Rows[4] = {&InX, &InY, &InZ, &InW};
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					M[Row][Col] = (*Rows[Row])[Col];
				}
			}
		}

		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit TMatrix(const TMatrix<FArg>& From)
		{
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					M[Row][Col] = T(From.M[Row][Col]);
				}
			}
		}

		void SetIdentity()
		{
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					M[Row][Col] = (Row == Col) ? T(1) : T(0);
				}
			}
		}

		/** This transform followed by Other. */
		TMatrix operator*(const TMatrix& Other) const
		{
			TMatrix Result;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					// Multiplies a row of this by a column of Other. With row vectors, V * (A * B)
					// equals (V * A) * B, which is why A acts first.
					Result.M[Row][Col] = M[Row][0] * Other.M[0][Col] + M[Row][1] * Other.M[1][Col] + M[Row][2] * Other.M[2][Col] + M[Row][3] * Other.M[3][Col];
				}
			}
			return Result;
		}

		TMatrix& operator*=(const TMatrix& Other)
		{
			*this = *this * Other;
			return *this;
		}

		TMatrix operator+(const TMatrix& Other) const
		{
			TMatrix Result;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					Result.M[Row][Col] = M[Row][Col] + Other.M[Row][Col];
				}
			}
			return Result;
		}

		TMatrix& operator+=(const TMatrix& Other)
		{
			*this = *this + Other;
			return *this;
		}

		TMatrix operator*(T Scale) const
		{
			TMatrix Result;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					Result.M[Row][Col] = M[Row][Col] * Scale;
				}
			}
			return Result;
		}

		TMatrix& operator*=(T Scale)
		{
			*this = *this * Scale;
			return *this;
		}

		bool operator==(const TMatrix& Other) const
		{
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					if (M[Row][Col] != Other.M[Row][Col])
					{
						return false;
					}
				}
			}
			return true;
		}

		bool operator!=(const TMatrix& Other) const { return !(*this == Other); }

		// One absolute Tolerance serves all sixteen entries, the translation row included.
		bool Equals(const TMatrix& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					if (FMath::Abs(M[Row][Col] - Other.M[Row][Col]) > Tolerance)
					{
						return false;
					}
				}
			}
			return true;
		}

		TVector4<T> TransformFVector4(const TVector4<T>& P) const
		{
			TVector4<T> Result;
			for (int32 Col = 0; Col < 4; ++Col)
			{
				// Each output component is the dot product of P with one column, the row-vector
				// convention; for the identity matrix, P comes back unchanged.
				Result[Col] = P.X * M[0][Col] + P.Y * M[1][Col] + P.Z * M[2][Col] + P.W * M[3][Col];
			}
			return Result;
		}

		/** A point: rotated, scaled and translated (W = 1). */
		TVector4<T> TransformPosition(const TVector<T>& V) const
		{
			// W = 1 picks up row 3. With translation (10,0,0) in row 3 and identity axes, the
			// point (1,2,3) maps to (11,2,3,1).
			return TransformFVector4(TVector4<T>(V.X, V.Y, V.Z, T(1)));
		}

		/** A direction: rotated and scaled, not translated (W = 0). */
		TVector4<T> TransformVector(const TVector<T>& V) const
		{
			// W = 0 removes row 3's contribution, so the same matrix maps the direction (1,2,3) to
			// (1,2,3,0).
			return TransformFVector4(TVector4<T>(V.X, V.Y, V.Z, T(0)));
		}

		TVector<T> InverseTransformPosition(const TVector<T>& V) const
		{
			// Builds the full inverse on every call, then converts the four-component result back
			// to TVector. A singular matrix falls back to the identity, so V comes back unchanged.
			return TVector<T>(Inverse().TransformPosition(V));
		}

		TVector<T> InverseTransformVector(const TVector<T>& V) const
		{
			return TVector<T>(Inverse().TransformVector(V));
		}

		TMatrix GetTransposed() const
		{
			TMatrix Result;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					Result.M[Row][Col] = M[Col][Row];
				}
			}
			return Result;
		}

		T Determinant() const
		{
			// Laplace expansion down the first column, where each term is a 3x3 minor of the other
			// rows. The identity gives 1, and a matrix with an all-zero row gives 0.
			return M[0][0] * (M[1][1] * (M[2][2] * M[3][3] - M[2][3] * M[3][2]) - M[2][1] * (M[1][2] * M[3][3] - M[1][3] * M[3][2]) + M[3][1] * (M[1][2] * M[2][3] - M[1][3] * M[2][2]))
				- M[1][0] * (M[0][1] * (M[2][2] * M[3][3] - M[2][3] * M[3][2]) - M[2][1] * (M[0][2] * M[3][3] - M[0][3] * M[3][2]) + M[3][1] * (M[0][2] * M[2][3] - M[0][3] * M[2][2]))
				+ M[2][0] * (M[0][1] * (M[1][2] * M[3][3] - M[1][3] * M[3][2]) - M[1][1] * (M[0][2] * M[3][3] - M[0][3] * M[3][2]) + M[3][1] * (M[0][2] * M[1][3] - M[0][3] * M[1][2]))
				- M[3][0] * (M[0][1] * (M[1][2] * M[2][3] - M[1][3] * M[2][2]) - M[1][1] * (M[0][2] * M[2][3] - M[0][3] * M[2][2]) + M[2][1] * (M[0][2] * M[1][3] - M[0][3] * M[1][2]));
		}

		/** Determinant of the 3x3 rotation and scale part; negative for a mirroring transform. */
		T RotDeterminant() const
		{
			// Uses only the upper-left 3x3 block. A uniform scale of 2 gives 8, and mirroring one
			// axis of the identity gives -1.
			return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1])
				- M[1][0] * (M[0][1] * M[2][2] - M[0][2] * M[2][1])
				+ M[2][0] * (M[0][1] * M[1][2] - M[0][2] * M[1][1]);
		}

		/** The inverse; a singular matrix gives the identity, as the engine's does. */
		TMatrix Inverse() const
		{
			const T Det = Determinant();
			// Zero and non-finite determinants both return Identity instead of dividing. A tiny
			// but nonzero determinant still goes through, and its reciprocal can make the entries
			// very large.
			if (Det == T(0) || !FMath::IsFinite(Det))
			{
				return Identity;
			}
			return InverseWithDeterminant(Det);
		}

		/** The inverse of a matrix known to be invertible. */
		TMatrix InverseFast() const
		{
			// Has no determinant check, so the caller must ensure Det is nonzero; otherwise
			// InverseWithDeterminant multiplies by 1/0.
			return InverseWithDeterminant(Determinant());
		}

		TVector<T> GetOrigin() const { return TVector<T>(M[3][0], M[3][1], M[3][2]); }

		void SetOrigin(const TVector<T>& NewOrigin)
		{
			M[3][0] = NewOrigin.X;
			M[3][1] = NewOrigin.Y;
			M[3][2] = NewOrigin.Z;
		}

		TVector<T> GetScaledAxis(EAxis::Type Axis) const
		{
			switch (Axis)
			{
			case EAxis::X: return TVector<T>(M[0][0], M[0][1], M[0][2]);
			case EAxis::Y: return TVector<T>(M[1][0], M[1][1], M[1][2]);
			case EAxis::Z: return TVector<T>(M[2][0], M[2][1], M[2][2]);
			// Any axis value other than X, Y or Z yields the zero vector.
			default: return TVector<T>::ZeroVector;
			}
		}

		void GetScaledAxes(TVector<T>& X, TVector<T>& Y, TVector<T>& Z) const
		{
			X = GetScaledAxis(EAxis::X);
			Y = GetScaledAxis(EAxis::Y);
			Z = GetScaledAxis(EAxis::Z);
		}

		// Gives the row at length one, removing its scale but keeping its direction.
		TVector<T> GetUnitAxis(EAxis::Type Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }

		/** Sets row Index (0 = X, 1 = Y, 2 = Z) to Axis. */
		void SetAxis(int32 Index, const TVector<T>& Axis)
		{
			// Column 3 of the row is left untouched, so any W-column entry there survives.
			M[Index][0] = Axis.X;
			M[Index][1] = Axis.Y;
			M[Index][2] = Axis.Z;
		}

		// A null pointer skips its row, so SetAxes(nullptr, nullptr, nullptr, &Origin) moves only
		// the origin.
		void SetAxes(const TVector<T>* Axis0, const TVector<T>* Axis1 = nullptr, const TVector<T>* Axis2 = nullptr, const TVector<T>* Origin = nullptr)
		{
			if (Axis0)
			{
				SetAxis(0, *Axis0);
			}
			if (Axis1)
			{
				SetAxis(1, *Axis1);
			}
			if (Axis2)
			{
				SetAxis(2, *Axis2);
			}
			if (Origin)
			{
				SetOrigin(*Origin);
			}
		}

		// Reads only the first three rows of column Index, leaving out M[3][Index] from the
		// translation row.
		TVector<T> GetColumn(int32 Index) const { return TVector<T>(M[0][Index], M[1][Index], M[2][Index]); }

		void SetColumn(int32 Index, const TVector<T>& Value)
		{
			M[0][Index] = Value.X;
			M[1][Index] = Value.Y;
			M[2][Index] = Value.Z;
		}

		/** Length of each axis row; an axis shorter than sqrt(Tolerance) reports 0. */
		TVector<T> GetScaleVector(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			TVector<T> Scale(T(1), T(1), T(1));
			for (int32 Row = 0; Row < 3; ++Row)
			{
				const T SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
				// Compares the squared length with Tolerance. Row (3,4,0) has SquareSum 25 and
				// reports 5, while a row whose squared length is at or below Tolerance reports 0.
				Scale[Row] = (SquareSum > Tolerance) ? FMath::Sqrt(SquareSum) : T(0);
			}
			return Scale;
		}

		/** Normalises the axis rows in place; rows shorter than sqrt(Tolerance) are left as they are. */
		void RemoveScaling(T Tolerance = T(UE_SMALL_NUMBER))
		{
			for (int32 Row = 0; Row < 3; ++Row)
			{
				const T SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
				// Rows at or below Tolerance are left unscaled, so InvSqrt is never taken of a
				// squared length at or below Tolerance.
				if (SquareSum > Tolerance)
				{
					const T Scale = FMath::InvSqrt(SquareSum);
					M[Row][0] *= Scale;
					M[Row][1] *= Scale;
					M[Row][2] *= Scale;
				}
			}
		}

		TMatrix GetMatrixWithoutScale(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			TMatrix Result = *this;
			Result.RemoveScaling(Tolerance);
			return Result;
		}

		/** Removes the scaling from the axis rows and returns it. */
		TVector<T> ExtractScaling(T Tolerance = T(UE_SMALL_NUMBER))
		{
			const TVector<T> Scale = GetScaleVector(Tolerance);
			for (int32 Row = 0; Row < 3; ++Row)
			{
				// Rows reported as 0 by GetScaleVector keep their entries, which avoids dividing
				// by zero. Row (0,0,2) reports 2 and becomes (0,0,1).
				if (Scale[Row] != T(0))
				{
					const T Inv = T(1) / Scale[Row];
					M[Row][0] *= Inv;
					M[Row][1] *= Inv;
					M[Row][2] *= Inv;
				}
			}
			return Scale;
		}

		TMatrix RemoveTranslation() const
		{
			// Only the first three entries of row 3 are cleared; M[3][3] keeps its value.
			TMatrix Result = *this;
			Result.M[3][0] = T(0);
			Result.M[3][1] = T(0);
			Result.M[3][2] = T(0);
			return Result;
		}

		TMatrix ConcatTranslation(const TVector<T>& Translation) const
		{
			TMatrix Result = *this;
			// Adds to the existing translation instead of replacing it, and the axis rows are not
			// applied to Translation.
			Result.M[3][0] += Translation.X;
			Result.M[3][1] += Translation.Y;
			Result.M[3][2] += Translation.Z;
			return Result;
		}

		void ScaleTranslation(const TVector<T>& Scale3D)
		{
			// Multiplies each translation component by its own scale factor and leaves the axis
			// rows unchanged.
			M[3][0] *= Scale3D.X;
			M[3][1] *= Scale3D.Y;
			M[3][2] *= Scale3D.Z;
		}

		TMatrix ApplyScale(T Scale) const;

		bool ContainsNaN() const
		{
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					// IsFinite also fails for infinities, so an infinite entry makes this return
					// true just as a NaN does.
					if (!FMath::IsFinite(M[Row][Col]))
					{
						return true;
					}
				}
			}
			return false;
		}

		TRotator<T> Rotator() const;
		TQuat<T> ToQuat() const;

		FString ToString() const
		{
			FString Output;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				// Each row prints as [a b c d] followed by a space, in %g form after widening to
				// double.
				Output += FString::Printf(TEXT("[%g %g %g %g] "), double(M[Row][0]), double(M[Row][1]), double(M[Row][2]), double(M[Row][3]));
			}
			return Output;
		}

	private:
		TMatrix InverseWithDeterminant(T Det) const
		{
			// Cofactor expansion; every entry of the adjugate divided by the determinant.
			const T(&A)[4][4] = M;
			TMatrix R;
			R.M[0][0] = A[1][1] * (A[2][2] * A[3][3] - A[2][3] * A[3][2]) - A[2][1] * (A[1][2] * A[3][3] - A[1][3] * A[3][2]) + A[3][1] * (A[1][2] * A[2][3] - A[1][3] * A[2][2]);
			R.M[0][1] = -(A[0][1] * (A[2][2] * A[3][3] - A[2][3] * A[3][2]) - A[2][1] * (A[0][2] * A[3][3] - A[0][3] * A[3][2]) + A[3][1] * (A[0][2] * A[2][3] - A[0][3] * A[2][2]));
			R.M[0][2] = A[0][1] * (A[1][2] * A[3][3] - A[1][3] * A[3][2]) - A[1][1] * (A[0][2] * A[3][3] - A[0][3] * A[3][2]) + A[3][1] * (A[0][2] * A[1][3] - A[0][3] * A[1][2]);
			R.M[0][3] = -(A[0][1] * (A[1][2] * A[2][3] - A[1][3] * A[2][2]) - A[1][1] * (A[0][2] * A[2][3] - A[0][3] * A[2][2]) + A[2][1] * (A[0][2] * A[1][3] - A[0][3] * A[1][2]));

			R.M[1][0] = -(A[1][0] * (A[2][2] * A[3][3] - A[2][3] * A[3][2]) - A[2][0] * (A[1][2] * A[3][3] - A[1][3] * A[3][2]) + A[3][0] * (A[1][2] * A[2][3] - A[1][3] * A[2][2]));
			R.M[1][1] = A[0][0] * (A[2][2] * A[3][3] - A[2][3] * A[3][2]) - A[2][0] * (A[0][2] * A[3][3] - A[0][3] * A[3][2]) + A[3][0] * (A[0][2] * A[2][3] - A[0][3] * A[2][2]);
			R.M[1][2] = -(A[0][0] * (A[1][2] * A[3][3] - A[1][3] * A[3][2]) - A[1][0] * (A[0][2] * A[3][3] - A[0][3] * A[3][2]) + A[3][0] * (A[0][2] * A[1][3] - A[0][3] * A[1][2]));
			R.M[1][3] = A[0][0] * (A[1][2] * A[2][3] - A[1][3] * A[2][2]) - A[1][0] * (A[0][2] * A[2][3] - A[0][3] * A[2][2]) + A[2][0] * (A[0][2] * A[1][3] - A[0][3] * A[1][2]);

			R.M[2][0] = A[1][0] * (A[2][1] * A[3][3] - A[2][3] * A[3][1]) - A[2][0] * (A[1][1] * A[3][3] - A[1][3] * A[3][1]) + A[3][0] * (A[1][1] * A[2][3] - A[1][3] * A[2][1]);
			R.M[2][1] = -(A[0][0] * (A[2][1] * A[3][3] - A[2][3] * A[3][1]) - A[2][0] * (A[0][1] * A[3][3] - A[0][3] * A[3][1]) + A[3][0] * (A[0][1] * A[2][3] - A[0][3] * A[2][1]));
			R.M[2][2] = A[0][0] * (A[1][1] * A[3][3] - A[1][3] * A[3][1]) - A[1][0] * (A[0][1] * A[3][3] - A[0][3] * A[3][1]) + A[3][0] * (A[0][1] * A[1][3] - A[0][3] * A[1][1]);
			R.M[2][3] = -(A[0][0] * (A[1][1] * A[2][3] - A[1][3] * A[2][1]) - A[1][0] * (A[0][1] * A[2][3] - A[0][3] * A[2][1]) + A[2][0] * (A[0][1] * A[1][3] - A[0][3] * A[1][1]));

			R.M[3][0] = -(A[1][0] * (A[2][1] * A[3][2] - A[2][2] * A[3][1]) - A[2][0] * (A[1][1] * A[3][2] - A[1][2] * A[3][1]) + A[3][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]));
			R.M[3][1] = A[0][0] * (A[2][1] * A[3][2] - A[2][2] * A[3][1]) - A[2][0] * (A[0][1] * A[3][2] - A[0][2] * A[3][1]) + A[3][0] * (A[0][1] * A[2][2] - A[0][2] * A[2][1]);
			R.M[3][2] = -(A[0][0] * (A[1][1] * A[3][2] - A[1][2] * A[3][1]) - A[1][0] * (A[0][1] * A[3][2] - A[0][2] * A[3][1]) + A[3][0] * (A[0][1] * A[1][2] - A[0][2] * A[1][1]));
			R.M[3][3] = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[1][0] * (A[0][1] * A[2][2] - A[0][2] * A[2][1]) + A[2][0] * (A[0][1] * A[1][2] - A[0][2] * A[1][1]);

			// Takes one reciprocal and multiplies all sixteen adjugate entries by it; for the
			// identity, Det is 1 and R keeps its cofactor values.
			const T InvDet = T(1) / Det;
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					R.M[Row][Col] *= InvDet;
				}
			}
			return R;
		}

		static TMatrix MakeIdentity()
		{
			TMatrix Result;
			Result.SetIdentity();
			return Result;
		}
	};

	template <typename T> inline const TMatrix<T> TMatrix<T>::Identity = TMatrix<T>::MakeIdentity();

	template <typename T>
	TMatrix<T> TMatrix<T>::ApplyScale(T Scale) const
	{
		// ScaleMatrix starts as the zero matrix, so only the three scale entries and M[3][3] need
		// setting. Placing it on the left scales rows 0 to 2 of *this and leaves its translation
		// row unscaled.
		TMatrix ScaleMatrix;
		ScaleMatrix.M[0][0] = Scale;
		ScaleMatrix.M[1][1] = Scale;
		ScaleMatrix.M[2][2] = Scale;
		ScaleMatrix.M[3][3] = T(1);
		return ScaleMatrix * (*this);
	}

	template <typename T>
	inline uint32 GetTypeHash(const TMatrix<T>& Matrix)
	{
		// Starts from 0 and mixes the sixteen entries row by row, so entry order takes part in the
		// result. HashScalar folds -0 into +0, so matrices that are equal under operator== share a
		// hash.
		uint32 Hash = 0;
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Hash = Private::MixHash(Hash, Private::HashScalar(Matrix.M[Row][Col]));
			}
		}
		return Hash;
	}
}

#ifdef UE_MATH_OPENED_BY_MATRIX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_MATRIX
#undef UE_MATH_HEADER_OPEN
#endif
