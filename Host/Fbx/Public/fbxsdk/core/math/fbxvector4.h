#pragma once

#include <fbxsdk/fbxsdk_def.h>

namespace fbxsdk
{
	/** Three doubles, as the SDK's typed properties (Lcl Translation, ...) hold them. */
	class FbxDouble3
	{
	public:
		FbxDouble3()
			: mData{0.0, 0.0, 0.0} {}
		FbxDouble3(double X, double Y, double Z)
			: mData{X, Y, Z} {}

		double& operator[](int Index) { return mData[Index]; }
		const double& operator[](int Index) const { return mData[Index]; }

		double mData[3];
	};

	/** A point or direction; W is 1 for points built from three values. */
	class FbxVector4
	{
	public:
		FbxVector4()
			: mData{0.0, 0.0, 0.0, 0.0} {}
		FbxVector4(double X, double Y, double Z, double W = 1.0)
			: mData{X, Y, Z, W} {}
		FbxVector4(const FbxDouble3& Value)
			: mData{Value[0], Value[1], Value[2], 1.0} {}

		double& operator[](int Index) { return mData[Index]; }
		const double& operator[](int Index) const { return mData[Index]; }
		bool operator==(const FbxVector4& Other) const
		{
			return mData[0] == Other.mData[0] && mData[1] == Other.mData[1] && mData[2] == Other.mData[2] && mData[3] == Other.mData[3];
		}
		bool operator!=(const FbxVector4& Other) const { return !(*this == Other); }

		double mData[4];
	};
}
