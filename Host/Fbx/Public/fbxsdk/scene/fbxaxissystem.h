#pragma once

#include <fbxsdk/core/math/fbxaffinematrix.h>

namespace fbxsdk
{
	class FbxScene;

	/**
	 * Up, front and handedness of a scene. The front vector is the parity of the two axes other than
	 * up (even = the lower one); a negative enum value negates the vector; the third axis follows from
	 * the handedness.
	 */
	class FBXSDK_DLL FbxAxisSystem
	{
	public:
		// Signed underlying types: a negated enumerator, which the interface takes for a negated
		// vector, is then a value of the type rather than one outside its range.
		enum EUpVector : int
		{
			eXAxis = 1,
			eYAxis = 2,
			eZAxis = 3
		};
		enum EFrontVector : int
		{
			eParityEven = 1,
			eParityOdd = 2
		};
		enum ECoordSystem
		{
			eRightHanded,
			eLeftHanded
		};

		/** Y up, front +Z, right-handed. */
		FbxAxisSystem();
		FbxAxisSystem(EUpVector Up, EFrontVector Front, ECoordSystem Coord);

		bool operator==(const FbxAxisSystem& Other) const;
		bool operator!=(const FbxAxisSystem& Other) const { return !(*this == Other); }

		EUpVector GetUpVector(int& OutSign) const;
		EFrontVector GetFrontVector(int& OutSign) const;
		ECoordSystem GetCoorSystem() const { return Coord; }

		/**
		 * Rotates the scene into this system: every child of the root node is premultiplied by the
		 * rotation that takes the scene's up and front vectors onto these. The handedness is kept: a
		 * rotation cannot change it.
		 */
		void ConvertScene(FbxScene* Scene) const;
		/** The rotation that takes this system's up, front and third axes onto Target's. */
		FbxAMatrix GetConversionMatrix(const FbxAxisSystem& Target) const;

		static const FbxAxisSystem MayaYUp;
		static const FbxAxisSystem MayaZUp;
		static const FbxAxisSystem Max;

	private:
		EUpVector Up;
		int UpSign;
		EFrontVector Front;
		int FrontSign;
		ECoordSystem Coord;
	};
}
