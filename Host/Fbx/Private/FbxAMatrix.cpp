/*
 * Implements an affine 4x4 matrix stored for row vectors. Rows 0 to 2 hold the X, Y and Z axes
 * scaled by their scale, row 3 holds the translation, and column 3 stays 0, 0, 0, 1 under the
 * setters. SetTRS builds a matrix from a translation, Euler angles in degrees and a scale, and
 * GetT, GetS and GetR take it apart again, with a mirror carried as a negative X scale. The
 * product composes so that the right operand applies first, MultT moves a point, and Inverse
 * undoes an affine transform.
 */
#include <fbxsdk/core/math/fbxaffinematrix.h>

#include <cmath>
#include <numbers>

namespace fbxsdk
{
	namespace
	{
		constexpr double RadiansPerDegree = std::numbers::pi / 180.0;
		constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;
	}

	FbxAMatrix::FbxAMatrix()
	{
		SetIdentity();
	}

	FbxAMatrix::FbxAMatrix(const FbxVector4& T, const FbxVector4& R, const FbxVector4& S)
	{
		SetTRS(T, R, S);
	}

	void FbxAMatrix::SetIdentity()
	{
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				mData[Row][Column] = Row == Column ? 1.0 : 0.0;
			}
		}
	}

	void FbxAMatrix::SetT(const FbxVector4& T)
	{
		mData[3][0] = T[0];
		mData[3][1] = T[1];
		mData[3][2] = T[2];
		mData[3][3] = 1.0;
	}

	void FbxAMatrix::SetR(const FbxVector4& R)
	{
		// Keep the scale of each row; replace its direction by the rotation's.
		const FbxVector4 Scale = GetS();
		const double Cx = std::cos(R[0] * RadiansPerDegree), Sx = std::sin(R[0] * RadiansPerDegree);
		const double Cy = std::cos(R[1] * RadiansPerDegree), Sy = std::sin(R[1] * RadiansPerDegree);
		const double Cz = std::cos(R[2] * RadiansPerDegree), Sz = std::sin(R[2] * RadiansPerDegree);
		// Rows are the images of the X, Y and Z axes under Rz * Ry * Rx.
		const double Rows[3][3] = {
			{Cy * Cz, Cy * Sz, -Sy},
			{Sx * Sy * Cz - Cx * Sz, Sx * Sy * Sz + Cx * Cz, Sx * Cy},
			{Cx * Sy * Cz + Sx * Sz, Cx * Sy * Sz - Sx * Cz, Cx * Cy},
		};
		// GetS was read before any row is overwritten. On a mirrored matrix its X entry is
		// negative, so row 0 of the result ends up flipped.
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				mData[Row][Column] = Rows[Row][Column] * Scale[Row];
			}
			mData[Row][3] = 0.0;
		}
	}

	void FbxAMatrix::SetS(const FbxVector4& S)
	{
		// Each row is divided by its current signed scale to get its direction, then multiplied by
		// the new scale. After this, a mirror lives only in the signs of S.
		const FbxVector4 Current = GetS();
		for (int Row = 0; Row < 3; ++Row)
		{
			const double Length = std::fabs(Current[Row]);
			for (int Column = 0; Column < 3; ++Column)
			{
				// A zero-length row has no direction to keep, so it takes its own axis, as the
				// identity does.
				const double Direction = Length > 0.0 ? mData[Row][Column] / Current[Row] : (Row == Column ? 1.0 : 0.0);
				mData[Row][Column] = Direction * S[Row];
			}
		}
	}

	void FbxAMatrix::SetTRS(const FbxVector4& T, const FbxVector4& R, const FbxVector4& S)
	{
		// Starting from the identity makes SetR read a scale of 1. SetS must come after SetR,
		// because SetR rebuilds the rows at the scale it read.
		SetIdentity();
		SetR(R);
		SetS(S);
		SetT(T);
	}

	FbxVector4 FbxAMatrix::GetT() const
	{
		return FbxVector4(mData[3][0], mData[3][1], mData[3][2], 1.0);
	}

	FbxVector4 FbxAMatrix::GetS() const
	{
		FbxVector4 Scale(0.0, 0.0, 0.0, 1.0);
		for (int Row = 0; Row < 3; ++Row)
		{
			Scale[Row] = std::sqrt(mData[Row][0] * mData[Row][0] + mData[Row][1] * mData[Row][1] + mData[Row][2] * mData[Row][2]);
		}
		// A negative determinant means the axes form a mirror, and the sign goes on X alone.
		// Example: diag(-1, 1, 1) has row lengths 1, 1, 1 and determinant -1, so GetS returns (-1,
		// 1, 1).
		if (Determinant() < 0.0)
		{
			Scale[0] = -Scale[0];
		}
		return Scale;
	}

	FbxVector4 FbxAMatrix::GetR() const
	{
		const FbxVector4 Scale = GetS();
		double Rows[3][3];
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				Rows[Row][Column] = Scale[Row] != 0.0 ? mData[Row][Column] / Scale[Row] : 0.0;
			}
		}
		// Row 0, column 2 of the rotation is -sin Y (see SetR), so asin gives Y in the range -90
		// to 90 degrees.
		const double SinY = -Rows[0][2];
		double X, Y, Z;
		if (std::fabs(SinY) < 0.9999999)
		{
			Y = std::asin(SinY);
			X = std::atan2(Rows[1][2], Rows[2][2]);
			Z = std::atan2(Rows[0][1], Rows[0][0]);
		}
		else
		{
			// Gimbal lock: put the whole remaining rotation on X.
			Y = SinY > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
			// At Y = 90 degrees, rows 1 and 2 hold only the angle X minus Z (X plus Z at -90).
			// Example: (30, 90, 10) comes back as (20, 90, 0).
			X = std::atan2(-Rows[2][1], Rows[1][1]);
			Z = 0.0;
		}
		return FbxVector4(X * DegreesPerRadian, Y * DegreesPerRadian, Z * DegreesPerRadian, 0.0);
	}

	FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& Other) const
	{
		// Row-vector storage: applying Other first, then this, is Other's rows times this.
		FbxAMatrix Result;
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				double Sum = 0.0;
				for (int Inner = 0; Inner < 4; ++Inner)
				{
					Sum += Other.mData[Row][Inner] * mData[Inner][Column];
				}
				Result.mData[Row][Column] = Sum;
			}
		}
		return Result;
	}

	// a *= b makes b apply before the old a.
	FbxAMatrix& FbxAMatrix::operator*=(const FbxAMatrix& Other)
	{
		*this = *this * Other;
		return *this;
	}

	bool FbxAMatrix::operator==(const FbxAMatrix& Other) const
	{
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				if (mData[Row][Column] != Other.mData[Row][Column])
				{
					return false;
				}
			}
		}
		return true;
	}

	FbxVector4 FbxAMatrix::MultT(const FbxVector4& Point) const
	{
		FbxVector4 Result(0.0, 0.0, 0.0, 1.0);
		for (int Column = 0; Column < 3; ++Column)
		{
			// Point's w is ignored and taken as 1. Example: a translation of (5, 0, 0) with
			// identity rows moves (1, 2, 3) to (6, 2, 3).
			Result[Column] = Point[0] * mData[0][Column] + Point[1] * mData[1][Column] + Point[2] * mData[2][Column] + mData[3][Column];
		}
		return Result;
	}

	double FbxAMatrix::Determinant() const
	{
		const auto& M = mData;
		// Only the 3x3 block is used. This equals the full 4x4 determinant while column 3 is 0, 0,
		// 0, 1.
		return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0])
			+ M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
	}

	FbxAMatrix FbxAMatrix::Inverse() const
	{
		FbxAMatrix Result;
		const double Det = Determinant();
		// Only an exactly zero determinant is caught; a nearly singular matrix yields very large
		// entries.
		if (Det == 0.0)
		{
			// A singular matrix has no inverse; the identity keeps products finite.
			return Result;
		}
		const auto& M = mData;
		const double InvDet = 1.0 / Det;
		Result.mData[0][0] = (M[1][1] * M[2][2] - M[1][2] * M[2][1]) * InvDet;
		Result.mData[0][1] = (M[0][2] * M[2][1] - M[0][1] * M[2][2]) * InvDet;
		Result.mData[0][2] = (M[0][1] * M[1][2] - M[0][2] * M[1][1]) * InvDet;
		Result.mData[1][0] = (M[1][2] * M[2][0] - M[1][0] * M[2][2]) * InvDet;
		Result.mData[1][1] = (M[0][0] * M[2][2] - M[0][2] * M[2][0]) * InvDet;
		Result.mData[1][2] = (M[0][2] * M[1][0] - M[0][0] * M[1][2]) * InvDet;
		Result.mData[2][0] = (M[1][0] * M[2][1] - M[1][1] * M[2][0]) * InvDet;
		Result.mData[2][1] = (M[0][1] * M[2][0] - M[0][0] * M[2][1]) * InvDet;
		Result.mData[2][2] = (M[0][0] * M[1][1] - M[0][1] * M[1][0]) * InvDet;
		for (int Column = 0; Column < 3; ++Column)
		{
			// The inverse translation is minus the old translation taken through the inverted
			// block. Example: a pure translation of (5, 0, 0) inverts to (-5, 0, 0).
			Result.mData[3][Column] = -(M[3][0] * Result.mData[0][Column] + M[3][1] * Result.mData[1][Column] + M[3][2] * Result.mData[2][Column]);
		}
		return Result;
	}
}
