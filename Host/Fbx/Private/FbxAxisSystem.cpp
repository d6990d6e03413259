/*
 * Implements axis systems and unit systems and converts scenes between them. An axis system is a
 * signed up axis, a signed front parity and a handedness; a unit system is a length in
 * centimetres. Both ConvertScene methods read the scene's global settings, premultiply a
 * conversion transform into the scene, then store the new setting. VectorsOf turns an axis system
 * into three unit vectors, and GetConversionMatrix maps the source's vectors onto the target's.
 */
#include <fbxsdk/scene/fbxaxissystem.h>
#include <fbxsdk/scene/fbxscene.h>
#include <fbxsdk/scene/fbxsystemunit.h>

#include <cmath>
#include <cstdlib>

namespace fbxsdk
{
	namespace
	{
		struct FAxisVectors
		{
			double Up[3];
			double Front[3];
			double Coord[3];
		};

		void Cross(const double A[3], const double B[3], double Out[3])
		{
			Out[0] = A[1] * B[2] - A[2] * B[1];
			Out[1] = A[2] * B[0] - A[0] * B[2];
			Out[2] = A[0] * B[1] - A[1] * B[0];
		}
	}

	const FbxAxisSystem FbxAxisSystem::MayaYUp(eYAxis, eParityOdd, eRightHanded);
	const FbxAxisSystem FbxAxisSystem::MayaZUp(eZAxis, static_cast<EFrontVector>(-eParityOdd), eRightHanded);
	const FbxAxisSystem FbxAxisSystem::Max(eZAxis, static_cast<EFrontVector>(-eParityOdd), eRightHanded);

	FbxAxisSystem::FbxAxisSystem()
		: FbxAxisSystem(eYAxis, eParityOdd, eRightHanded)
	{
	}

	// The sign of each enum value is split off and kept apart. MayaZUp's front, passed as
	// -eParityOdd, is stored as eParityOdd with FrontSign -1.
	FbxAxisSystem::FbxAxisSystem(EUpVector InUp, EFrontVector InFront, ECoordSystem InCoord)
		: Up(static_cast<EUpVector>(std::abs(static_cast<int>(InUp))))
		, UpSign(static_cast<int>(InUp) < 0 ? -1 : 1)
		, Front(static_cast<EFrontVector>(std::abs(static_cast<int>(InFront))))
		, FrontSign(static_cast<int>(InFront) < 0 ? -1 : 1)
		, Coord(InCoord)
	{
	}

	bool FbxAxisSystem::operator==(const FbxAxisSystem& Other) const
	{
		return Up == Other.Up && UpSign == Other.UpSign && Front == Other.Front && FrontSign == Other.FrontSign
			&& Coord == Other.Coord;
	}

	FbxAxisSystem::EUpVector FbxAxisSystem::GetUpVector(int& OutSign) const
	{
		OutSign = UpSign;
		return Up;
	}

	FbxAxisSystem::EFrontVector FbxAxisSystem::GetFrontVector(int& OutSign) const
	{
		OutSign = FrontSign;
		return Front;
	}

	namespace
	{
		FAxisVectors VectorsOf(FbxAxisSystem::EUpVector Up, int UpSign, FbxAxisSystem::EFrontVector Front, int FrontSign,
			FbxAxisSystem::ECoordSystem Coord)
		{
			FAxisVectors Vectors{};
			// The up value minus 1 gives the axis index, 0 to 2.
			const int UpAxis = static_cast<int>(Up) - 1;
			// Parity picks between the two other axes: even the lower one, odd the higher one.
			const int Lower = UpAxis == 0 ? 1 : 0;
			const int Higher = UpAxis == 2 ? 1 : 2;
			// Example: Y up (index 1) has Lower 0 and Higher 2, so odd parity puts front on Z. Up
			// (0, 1, 0) cross front (0, 0, 1) then gives the third axis (1, 0, 0), which is
			// negated to (-1, 0, 0) when left-handed.
			const int FrontAxis = Front == FbxAxisSystem::eParityEven ? Lower : Higher;
			Vectors.Up[UpAxis] = UpSign;
			Vectors.Front[FrontAxis] = FrontSign;
			// Right-handed: third x up = front, so third = up x front.
			Cross(Vectors.Up, Vectors.Front, Vectors.Coord);
			if (Coord == FbxAxisSystem::eLeftHanded)
			{
				for (double& Component : Vectors.Coord)
				{
					Component = -Component;
				}
			}
			return Vectors;
		}
	}

	FbxAMatrix FbxAxisSystem::GetConversionMatrix(const FbxAxisSystem& Target) const
	{
		const FAxisVectors Source = VectorsOf(Up, UpSign, Front, FrontSign, Coord);
		FAxisVectors Destination = VectorsOf(Target.Up, Target.UpSign, Target.Front, Target.FrontSign, Target.Coord);
		// A rotation keeps handedness: the third axis follows up and front, on the source's side.
		Cross(Destination.Up, Destination.Front, Destination.Coord);
		if (Coord == eLeftHanded)
		{
			for (double& Component : Destination.Coord)
			{
				Component = -Component;
			}
		}
		// Row i of the result is the image of axis i: sum over the basis of source[k][i] * destination[k].
		FbxAMatrix Result;
		const double* Sources[3] = {Source.Up, Source.Front, Source.Coord};
		const double* Destinations[3] = {Destination.Up, Destination.Front, Destination.Coord};
		// The source vectors are orthonormal, so the result sends each source vector onto its
		// destination vector; row 3 keeps the identity's zero translation. Example: MayaYUp to
		// MayaZUp sends X to X, Y to Z and Z to -Y.
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				double Sum = 0.0;
				for (int Basis = 0; Basis < 3; ++Basis)
				{
					Sum += Sources[Basis][Row] * Destinations[Basis][Column];
				}
				Result.mData[Row][Column] = Sum;
			}
		}
		return Result;
	}

	void FbxAxisSystem::ConvertScene(FbxScene* Scene) const
	{
		if (!Scene)
		{
			return;
		}
		const FbxAxisSystem SceneSystem = Scene->GetGlobalSettings().GetAxisSystem();
		// The matrix goes from the scene's current system to this one, not the reverse.
		Scene->PremultiplyConversionTransform(SceneSystem.GetConversionMatrix(*this));
		// The handedness stays the scene's own; only up and front move.
		Scene->GetGlobalSettings().SetAxisSystem(FbxAxisSystem(static_cast<EUpVector>(Up * UpSign),
			static_cast<EFrontVector>(Front * FrontSign), SceneSystem.Coord));
	}

	const FbxSystemUnit FbxSystemUnit::mm(0.1);
	const FbxSystemUnit FbxSystemUnit::cm(1.0);
	const FbxSystemUnit FbxSystemUnit::dm(10.0);
	const FbxSystemUnit FbxSystemUnit::m(100.0);
	const FbxSystemUnit FbxSystemUnit::km(100000.0);
	const FbxSystemUnit FbxSystemUnit::Inch(2.54);
	const FbxSystemUnit FbxSystemUnit::Foot(30.48);
	// ConvertScene below does not read the conversion options.
	const FbxSystemUnit::ConversionOptions FbxSystemUnit::DefaultConversionOptions = {true, true, true, true, true, true};

	FbxSystemUnit::FbxSystemUnit(double InScaleFactor, double InMultiplier)
		: ScaleFactor(InScaleFactor), Multiplier(InMultiplier)
	{
	}

	double FbxSystemUnit::GetConversionFactorTo(const FbxSystemUnit& Target) const
	{
		// Each unit is its length in centimetres (scale factor times multiplier), so the factor is
		// the source length over the target length. Example: with multipliers of 1, m to cm is 100
		// / 1 = 100.
		return (ScaleFactor * Multiplier) / (Target.ScaleFactor * Target.Multiplier);
	}

	bool FbxSystemUnit::operator==(const FbxSystemUnit& Other) const
	{
		// Units compare by total length, so scale 1 with multiplier 100 equals scale 100 with
		// multiplier 1.
		return ScaleFactor * Multiplier == Other.ScaleFactor * Other.Multiplier;
	}

	void FbxSystemUnit::ConvertScene(FbxScene* Scene, const ConversionOptions&) const
	{
		if (!Scene)
		{
			return;
		}
		const FbxSystemUnit SceneUnit = Scene->GetGlobalSettings().GetSystemUnit();
		// Equal units need no transform and leave the settings unchanged.
		if (SceneUnit == *this)
		{
			return;
		}
		const double Factor = SceneUnit.GetConversionFactorTo(*this);
		FbxAMatrix Scale;
		// The scale is uniform on the identity. A scene in m converted to cm gets a factor of 100
		// on every axis.
		Scale.SetS(FbxVector4(Factor, Factor, Factor));
		Scene->PremultiplyConversionTransform(Scale);
		Scene->GetGlobalSettings().SetSystemUnit(*this);
	}
}
