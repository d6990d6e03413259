#pragma once

#include <fbxsdk/core/math/fbxvector4.h>

namespace fbxsdk
{
	/**
	 * An affine 4x4 matrix laid out as the SDK lays it out: row 3 holds the translation and a point
	 * is a row vector, so Get(r, c) reads row r. The product A * B transforms by B first, then A.
	 */
	class FBXSDK_DLL FbxAMatrix
	{
	public:
		/** Identity. */
		FbxAMatrix();
		FbxAMatrix(const FbxVector4& T, const FbxVector4& R, const FbxVector4& S);

		void SetIdentity();
		void SetT(const FbxVector4& T);
		/** Euler angles in degrees, X applied first, then Y, then Z. */
		void SetR(const FbxVector4& R);
		void SetS(const FbxVector4& S);
		void SetTRS(const FbxVector4& T, const FbxVector4& R, const FbxVector4& S);

		FbxVector4 GetT() const;
		/** The XYZ Euler angles (degrees) of the rotation part, scale and shear removed as far as possible. */
		FbxVector4 GetR() const;
		/** Column lengths of the linear part; X negative when the matrix mirrors. */
		FbxVector4 GetS() const;

		double Get(int Row, int Column) const { return mData[Row][Column]; }
		void Set(int Row, int Column, double Value) { mData[Row][Column] = Value; }
		FbxVector4 GetRow(int Row) const { return FbxVector4(mData[Row][0], mData[Row][1], mData[Row][2], mData[Row][3]); }

		FbxAMatrix operator*(const FbxAMatrix& Other) const;
		FbxAMatrix& operator*=(const FbxAMatrix& Other);
		bool operator==(const FbxAMatrix& Other) const;
		bool operator!=(const FbxAMatrix& Other) const { return !(*this == Other); }

		/** Transforms a point (W taken as 1); the returned W is 1. */
		FbxVector4 MultT(const FbxVector4& Point) const;
		FbxAMatrix Inverse() const;
		double Determinant() const;

		double mData[4][4];
	};
}
