#pragma once

#include <fbxsdk/fbxsdk_def.h>

namespace fbxsdk
{
	class FbxScene;

	/** A length unit as centimetres per unit (ScaleFactor) times a multiplier. */
	class FBXSDK_DLL FbxSystemUnit
	{
	public:
		struct ConversionOptions
		{
			bool mConvertRrsNodes;
			bool mConvertLimits;
			bool mConvertClusters;
			bool mConvertLightIntensity;
			bool mConvertPhotometricLProperties;
			bool mConvertCameraClipPlanes;
		};

		explicit FbxSystemUnit(double InScaleFactor = 1.0, double InMultiplier = 1.0);

		double GetScaleFactor() const { return ScaleFactor; }
		double GetMultiplier() const { return Multiplier; }
		/** How many of Target's units one of these is. */
		double GetConversionFactorTo(const FbxSystemUnit& Target) const;
		bool operator==(const FbxSystemUnit& Other) const;
		bool operator!=(const FbxSystemUnit& Other) const { return !(*this == Other); }

		/** Rescales the scene into this unit: every child of the root node is premultiplied by the factor. */
		void ConvertScene(FbxScene* Scene, const ConversionOptions& Options = DefaultConversionOptions) const;

		static const FbxSystemUnit mm;
		static const FbxSystemUnit cm;
		static const FbxSystemUnit dm;
		static const FbxSystemUnit m;
		static const FbxSystemUnit km;
		static const FbxSystemUnit Inch;
		static const FbxSystemUnit Foot;
		static const ConversionOptions DefaultConversionOptions;

	private:
		double ScaleFactor;
		double Multiplier;
	};
}
