/*
 * Builds the demo's cage by appending to flat arrays. Each face adds its corner count to
 * VertsPerFace and a material index, plus one position index and one UV index per corner. Those
 * indices are offset by the positions and UVs already present. The cube comes first with material
 * 0, then the crown with material 1, and MaterialNames lists them in that order.
 */
#include "SampleCage.h"

#include <cmath>

namespace
{
	// Cube [-1,1]^3; each face gets its own four UV values, so every cube edge is a UV seam.
	void AddCube(FSubdivCage& Cage, int32 Material)
	{
		const int32 Base = Cage.Positions.Num();
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			// Bits 0, 1 and 2 of Corner pick the sign of X, Y and Z: corner 5 (binary 101) is (1,
			// -1, 1).
			Cage.Positions.Add(FVector3f((Corner & 1) ? 1.0f : -1.0f, (Corner & 2) ? 1.0f : -1.0f, (Corner & 4) ? 1.0f : -1.0f));
		}
		const int32 Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
		const FVector2f FaceUVs[4] = {FVector2f(0.0f, 0.0f), FVector2f(1.0f, 0.0f), FVector2f(1.0f, 1.0f), FVector2f(0.0f, 1.0f)};
		for (int32 Face = 0; Face < 6; ++Face)
		{
			Cage.VertsPerFace.Add(4);
			Cage.FaceMaterialIndices.Add(Material);
			// The faces tile the unit UV square in three columns and two rows. Face 4 gets tile
			// (1/3, 0.5), and its corners span a third of the width and half the height from
			// there.
			const FVector2f Tile(static_cast<float>(Face % 3) / 3.0f, static_cast<float>(Face / 3) / 2.0f);
			for (int32 Corner = 0; Corner < 4; ++Corner)
			{
				Cage.FaceVertexIndices.Add(Base + Faces[Face][Corner]);
				Cage.FaceVertexUVIndices.Add(Cage.UVValues.Add(Tile + FaceUVs[Corner] * FVector2f(1.0f / 3.0f, 0.5f)));
			}
		}
	}

	// An open pentagon above the cube, ringed by five triangles; UVs shared per vertex.
	void AddCrown(FSubdivCage& Cage, int32 Material)
	{
		const int32 Base = Cage.Positions.Num();
		const int32 UVBase = Cage.UVValues.Num();
		constexpr float TwoPi = 6.28318530718f;
		for (int32 Ring = 0; Ring < 2; ++Ring)
		{
			const float Radius = Ring == 0 ? 1.0f : 2.0f;
			for (int32 Index = 0; Index < 5; ++Index)
			{
				const float Angle = TwoPi * static_cast<float>(Index) / 5.0f;
				const FVector3f Point(Radius * std::cos(Angle), Radius * std::sin(Angle), Ring == 0 ? 2.0f : 1.5f);
				Cage.Positions.Add(Point);
				Cage.UVValues.Add(FVector2f(0.5f + Point.X * 0.25f, 0.5f + Point.Y * 0.25f));
			}
		}
		Cage.VertsPerFace.Add(5);
		Cage.FaceMaterialIndices.Add(Material);
		for (int32 Index = 0; Index < 5; ++Index)
		{
			Cage.FaceVertexIndices.Add(Base + Index);
			Cage.FaceVertexUVIndices.Add(UVBase + Index);
		}
		for (int32 Index = 0; Index < 5; ++Index)
		{
			const int32 Next = (Index + 1) % 5;
			// Each triangle joins two neighbouring inner-ring vertices to the outer vertex at the
			// first one's angle; for index 4, Next wraps to 0.
			const int32 Corners[3] = {Index, 5 + Index, Next};
			Cage.VertsPerFace.Add(3);
			Cage.FaceMaterialIndices.Add(Material);
			for (int32 Corner : Corners)
			{
				Cage.FaceVertexIndices.Add(Base + Corner);
				Cage.FaceVertexUVIndices.Add(UVBase + Corner);
			}
		}
	}
}

FSubdivCage MakeDemoCage()
{
	FSubdivCage Cage;
	AddCube(Cage, 0);
	AddCrown(Cage, 1);
	Cage.MaterialNames = {TEXT("Body"), TEXT("Crown")};
	return Cage;
}
