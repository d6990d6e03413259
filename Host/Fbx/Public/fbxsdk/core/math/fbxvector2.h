/*
 * A pair of doubles used for UV coordinates, compared exactly component by component, so a NaN
 * component never compares equal.
 */
#pragma once

#include <fbxsdk/fbxsdk_def.h>

namespace fbxsdk
{
	class FbxVector2
	{
	public:
		FbxVector2()
			: mData{0.0, 0.0} {}
		FbxVector2(double X, double Y)
			: mData{X, Y} {}

		double& operator[](int Index) { return mData[Index]; }
		const double& operator[](int Index) const { return mData[Index]; }
		bool operator==(const FbxVector2& Other) const { return mData[0] == Other.mData[0] && mData[1] == Other.mData[1]; }
		bool operator!=(const FbxVector2& Other) const { return !(*this == Other); }

		double mData[2];
	};
}
